// The command file "Y2Kmd.Dat": a line in the current directory that takes
// the place of the command line, so that one set of options serves every
// machine started from that directory.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc.h"
#include "platform/result.h"

namespace horvil {

inline constexpr std::string_view kCommandFileName = "Y2Kmd.Dat";

// The first item of a line: leading blanks skipped, up to a comma or the end
// of the line; an item that begins with a double quote runs to the closing
// quote (or the end of the line) and loses its quotes.
std::string FirstItemOfLine(std::string_view line);

// Whether the command file is in the current directory. It is not only when
// the look finds no such file, directory or drive; any other failure of the
// look is no answer, and its error names it ("cannot open Y2Kmd.Dat
// (General failure)").
platform::TextResult<bool> LookForCommandFile(platform::Pc& pc);
// The first item of the command file's first line, as written (an empty file
// gives an empty item); the failure named when the file cannot be opened or
// read.
platform::TextResult<std::string> ReadCommandFile(platform::Pc& pc);

}  // namespace horvil
