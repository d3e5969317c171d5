// A file written whole in one step (OpenMode::replace): the new content takes
// the old file's place when it is closed, so a write that fails on the way
// leaves the old file as it was, or no file where there was none.
#pragma once

#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace horvil {

// Writes `content` as the whole new content of `path`; the failure names the
// operation and the path.
platform::TextStatus WriteWholeFile(platform::Files& files, std::string_view path,
                                    std::string_view content);

}  // namespace horvil
