// DOS paths as COMMAND works with them: a path typed on a command line made
// absolute against the machine's current drive and directories, so that two
// spellings of one file compare equal and a directory can be told from a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/files.h"

namespace horvil::sim {

// A path from its drive's root: "C:" and the components "Y2K", "Horvil.exe".
struct AbsolutePath {
    char drive = 'C';
    std::vector<std::string> components;
    bool trailingSeparator = false;  // written with a closing "\"
    platform::DosDevice device = platform::DosDevice::none;

    // "C:\Y2K\Horvil.exe"; the root is "C:\".
    std::string Text() const;
    // The path with one more component.
    AbsolutePath Child(std::string_view name) const;
    // The last component, or an empty text for the root.
    std::string_view Name() const;
};

// The path `text` made absolute. Errors: those of taking the path apart, and
// invalidDrive for a drive without a current directory.
platform::FileResult<AbsolutePath> MakeAbsolute(platform::Files& files, std::string_view text);

// Whether both name the same file (DOS compares names without regard to case).
bool SamePath(const AbsolutePath& a, const AbsolutePath& b);

// Whether the path names an existing directory. The drive's current directory
// is the same afterwards; the error is why it could not be put back.
platform::FileResult<bool> IsDirectory(platform::Files& files, const AbsolutePath& path);

}  // namespace horvil::sim
