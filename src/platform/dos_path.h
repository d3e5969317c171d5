// DOS path names as a program writes them ("C:\Y2K\Horvil.Log", "A:Report.Rpt",
// "..\Data\~Y2KDat.Tmp"), taken apart and checked before any host folder is
// touched.
//
// A path is an optional drive letter and colon, then components separated by
// "\" or "/"; a leading separator starts at the drive's root, otherwise at the
// drive's current directory. "." and ".." are worked out here, at the DOS
// level, and ".." never climbs above the root. Names are not held to 8.3, but
// what DOS cannot hold is refused: control characters (NUL included), the
// characters " * ? < > | + , ; = [ ] :, empty components, names that begin
// with a dot, and network names ("\\server\share"). Trailing dots and spaces
// of a name are dropped, as DOS drops them.
//
// The device names CON, NUL, AUX, PRN, COM1-COM4 and LPT1-LPT3 name devices
// in every directory and with every extension ("NUL.TXT", "C:\Y2K\Con"); they
// never name a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace horvil::platform {

enum class DosDevice : std::uint8_t {
    none,
    con,
    nul,
    aux,
    prn,
    com1,
    com2,
    com3,
    com4,
    lpt1,
    lpt2,
    lpt3,
};

// The device a name stands for (its part before the first dot, without regard
// to case), or DosDevice::none.
DosDevice DeviceOf(std::string_view name);

// A path as written, checked but not yet placed in a directory.
struct ParsedDosPath {
    std::optional<char> drive;            // 'A' to 'Z' when the path names one
    bool rooted = false;                  // starts at the drive's root
    std::vector<std::string> components;  // as written, "." and ".." kept
    bool trailingSeparator = false;       // "C:\Y2K\": names a directory
    DosDevice device = DosDevice::none;   // the last component names a device
};

// Takes a DOS path apart. Errors: pathNotFound for an empty path or a
// network name, invalidName for a name DOS cannot hold, invalidDrive for a
// drive that is not a letter.
platform::FileResult<ParsedDosPath> ParseDosPath(std::string_view text);

// The components from the drive's root that a parsed path names, starting
// from the drive's current directory `current` unless it is rooted; "." and
// ".." are gone and ".." at the root stays at the root.
std::vector<std::string> ResolveComponents(const std::vector<std::string>& current,
                                           const ParsedDosPath& path);

// Whether two names are the same name to DOS: letters compare without regard
// to case (a-z, as the DOS upper-case table of code page 437 does for them);
// every other byte compares as it is.
bool SameDosName(std::string_view a, std::string_view b);

// A name as DOS shows it: a-z in upper case.
std::string DosUpperCase(std::string_view name);

// Whether a host file name could be reached by a DOS name. Names that begin
// with a dot (the temporaries of files being replaced among them), names with
// a character DOS refuses and names ending in a dot or a space are invisible.
bool IsDosVisibleName(std::string_view hostName);

}  // namespace horvil::platform
