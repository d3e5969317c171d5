// Whole-file reads and byte-exact copies through the machine's DOS files, for
// the commands that load or copy a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace horvil::sim {

// The bytes of the file, at most `maxBytes` + 1 of them (so that a caller
// sees a file that is too long).
platform::FileResult<std::string> ReadFileBytes(platform::Files& files, std::string_view path,
                                                std::size_t maxBytes);

// Copies the bytes of `from` exactly into `to` (created or truncated). A copy
// that fails part way leaves no `to` behind, unless that cannot be deleted
// either. An error of opening `from` comes back as it is; `fromOpened` tells
// it apart from the errors on `to`.
platform::FileStatus CopyFileBytes(platform::Files& files, std::string_view from,
                                   std::string_view to, bool& fromOpened);

}  // namespace horvil::sim
