// Two checks made before a file is opened: whether a file can be read, and
// whether it is one of the batch files the system wrote itself.
#pragma once

#include <string_view>

#include "options/product_name.h"
#include "platform/pc.h"

namespace horvil {

namespace marker_parts {
inline constexpr std::string_view head = "@Rem ";
inline constexpr std::string_view tail = " created this temporary file.";
}  // namespace marker_parts

// The first line of every batch file the system writes:
// "@Rem Horvil created this temporary file.".
inline constexpr std::string_view kOwnFileMarker =
    JoinedText<marker_parts::head, kProductName, marker_parts::tail>::value;

// True when the file can be opened for reading; any failure (no such file,
// directory or drive) gives false without a message.
bool FileExists(platform::Pc& pc, std::string_view name);
// True when the file's first line is exactly the marker line. The caller
// makes sure the file exists; a file that cannot be read is not ours.
bool IsOwnTempFile(platform::Pc& pc, std::string_view name);

}  // namespace horvil
