// The product's name, built into the texts that name the program and its
// files ("Horvil : Command line error", "Horvil.Doc", "Horvil.Log").
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace horvil {

inline constexpr std::string_view kProductName = "Horvil";

// A file named after the product: "Horvil" and the extension (".Log").
inline std::string ProductFileName(std::string_view extension) {
    std::string name(kProductName);
    name += extension;
    return name;
}

// Constant texts joined when the program is built, for a constant that holds
// the product's name: JoinedText<kHead, kProductName, kTail>::value.
template <const std::string_view&... parts>
struct JoinedText {
    static constexpr std::array<char, (parts.size() + ... + 0)> chars = [] {
        std::array<char, (parts.size() + ... + 0)> joined{};
        std::size_t at = 0;
        ((std::copy(parts.begin(), parts.end(), joined.begin() + at), at += parts.size()), ...);
        return joined;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};

}  // namespace horvil
