// The product's name, built into the texts that name the program and its
// files ("Horvil : Command line error", "Horvil.Doc", "Horvil.Log").
#pragma once

#include <string_view>

namespace horvil {

inline constexpr std::string_view kProductName = "Horvil";

}  // namespace horvil
