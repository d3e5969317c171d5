// For tests: setting the locations of a run and splitting a file into lines.
#pragma once

#include <string>
#include <vector>

#include "run_data/run_locations.h"

namespace horvil::testing {

// A drive and a directory ("\" for the root) as the home location.
inline void SetHomeLocation(RunLocations& locations, const std::string& drive,
                            const std::string& dir) {
    locations.homeDrive = drive;
    locations.homeDir = dir;
    locations.homeSep = dir == "\\" ? "" : "\\";
}

inline void SetWorkLocation(RunLocations& locations, const std::string& drive,
                            const std::string& dir) {
    locations.workDrive = drive;
    locations.workDir = dir;
    locations.workSep = dir == "\\" ? "" : "\\";
}

// The lines of a text whose every line ends in CR LF.
inline std::vector<std::string> LinesOf(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace horvil::testing
