// Writing a file of the host (not of the simulated machine) whole, so that a
// reader sees the old content or the new one, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace horvil::headless {

// Success, or what went wrong in words.
struct HostWriteResult {
    bool ok = true;
    std::string error;
    explicit operator bool() const { return ok; }
};

// Writes `content` to a temporary file beside `path` and renames it over
// `path`.
HostWriteResult WriteHostFileWhole(const std::filesystem::path& path, std::string_view content);

}  // namespace horvil::headless
