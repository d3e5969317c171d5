// Writing a file of the host (not of the simulated machine) whole, so that a
// reader sees the old content or the new one, never a part.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace horvil::headless {

// Writes `content` to a temporary file beside `path` and renames it over
// `path`; the error says what went wrong in words.
platform::TextStatus WriteHostFileWhole(const std::filesystem::path& path,
                                        std::string_view content);

}  // namespace horvil::headless
