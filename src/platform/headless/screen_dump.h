// The screen of a headless run written to a host file (`--screen FILE`): 25
// lines of UTF-8 text, each code page 437 byte as the character it shows.
// The file is replaced whole each time a program start ends or restarts, so
// a reader always finds one complete screen. A run that stops because it has
// no key script adds one line below the screen that says so.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/headless/host_file.h"
#include "platform/text_buffer.h"

namespace horvil::headless {

// `lineBelow`, when not empty, follows the 25 lines as a 26th.
platform::TextStatus WriteScreenDump(const platform::TextBuffer& screen,
                                     const std::filesystem::path& path,
                                     std::string_view lineBelow = {});

}  // namespace horvil::headless
