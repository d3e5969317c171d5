// The table of locations from which every file name of a run is built.
//
// A file name is always a plain concatenation of drive, directory, separator
// and name. A directory is held without its trailing backslash, except the
// root, which is a lone backslash with an empty separator, so the home and
// working locations below both end in a backslash once they are set.
// The fields keep the order of the table's elements 1 to 14 (element 0 of
// the table is never used).
#pragma once

#include <string>
#include <string_view>

namespace horvil {

// The two drives a run is started from: the diskette and the fixed disk.
inline constexpr std::string_view kDisketteRunDrive = "A:";
inline constexpr std::string_view kFixedDiskRunDrive = "C:";

struct RunLocations {
    std::string homeDrive;             // 1: drive current at start, "C:"
    std::string homeDir;               // 2: directory current at start, "\Y2K" or "\"
    std::string homeSep;               // 3: empty for the root, else "\"
    std::string workDrive;             // 4: drive of the working location
    std::string workDir;               // 5: its directory; the raw T value until split
    std::string workSep;               // 6: empty for the root, else "\"
    std::string mappedPath;            // 7: where results are saved, ends in "\"
    std::string autoexecPath;          // 8: runDrive + "\Autoexec.Bat"
    std::string autoexecBackupPath;    // 9: runDrive + "\~Autoexe.Y2k"
    std::string noAutoexecMarkerPath;  // 10: runDrive + "\~Y2KGone.Tmp"
    std::string runDrive;              // 11: "A:" for a diskette start, else "C:"
    std::string logPath;               // 12: working location + "Horvil.Log"
    std::string commandLine;           // 13: the command line in force
    std::string categoryName;          // 14: "One" to "Six"

    // Where the program's own files are: homeDrive + homeDir + homeSep.
    std::string HomeLocation() const { return homeDrive + homeDir + homeSep; }
    // Where the run writes its files: workDrive + workDir + workSep.
    std::string WorkLocation() const { return workDrive + workDir + workSep; }

    friend bool operator==(const RunLocations&, const RunLocations&) = default;
};

}  // namespace horvil
