// COMMAND's Copy: one file to a file or into a directory, byte for byte,
// through the machine's DOS files. No host program is involved.
//
// "Copy SOURCE [DEST]": DEST is a directory when it ends in "\", is a drive
// alone ("C:") or names an existing directory, and the copy then takes the
// source's name; a missing DEST is the current directory. Switches /A /B /V
// /Y and /-Y are accepted and change nothing. The result lines are DOS's:
// "        1 file(s) copied", or a reason and "        0 file(s) copied".
// Names that DOS cannot hold (";", "|", ">", "+" and the like) are refused
// before anything is created; wildcards and "+" concatenation are not known.
#pragma once

#include <string_view>

#include "platform/files.h"
#include "platform/screen.h"

namespace horvil::sim {

// Error levels of the command.
inline constexpr int kCopyDone = 0;
inline constexpr int kCopyFailed = 1;

// Runs the command with its `arguments` (the text after "Copy").
int RunCopyCommand(platform::Files& files, platform::Screen& screen, std::string_view arguments);

}  // namespace horvil::sim
