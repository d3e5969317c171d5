// The screen of a headless run written to a host file (`--screen FILE`): 25
// lines of UTF-8 text, each code page 437 byte as the character it shows.
// The file is replaced whole each time a program start ends or restarts, so
// a reader always finds one complete screen.
#pragma once

#include <filesystem>

#include "platform/headless/host_file.h"
#include "platform/text_buffer.h"

namespace horvil::headless {

platform::TextStatus WriteScreenDump(const platform::TextBuffer& screen,
                                     const std::filesystem::path& path);

}  // namespace horvil::headless
