// Scanning a command line into its option characters, the values of the
// options M and T, and the report-file names.
//
// The scan is pure: it reads the text and says what it found, or that the
// line has a syntax error. `ScanCommandLine` (command_line.h) applies the
// values to the run's records and ends the program on a syntax error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_data/report_file_names.h"
#include "run_data/run_locations.h"

namespace horvil {

// Every character that may stand in an option group.
inline constexpr std::string_view kOptionCharacters = "3ABCDEFGHIJKLMNOPQRSTUVWXYZ?";

struct CommandLineScan {
    // An unknown character in an option group, a second "-" or "/" inside a
    // group, an M or T as the last character of the line, or a 51st name.
    bool syntaxError = false;
    // The option characters in the order they occur, repeats included.
    std::string optionCharacters;
    // The last value of T, as typed.
    std::optional<std::string> workDir;
    // The last value of M, a backslash appended unless it ends in one.
    std::optional<std::string> mappedPath;
    // Report-file names, upper-cased, for entries 1, 2, ... in order.
    std::vector<std::string> reportNames;

    friend bool operator==(const CommandLineScan&, const CommandLineScan&) = default;
};

// Scans `commandLine` up to its end or up to the first syntax error; what was
// found before an error is kept in the result.
CommandLineScan ScanCommandLineText(std::string_view commandLine);

// Writes the values a scan found into the records: `workDir` and
// `mappedPath` when the line gave them, report names from entry 1 on.
void ApplyCommandLineScan(const CommandLineScan& scan, RunLocations& locations,
                          ReportFileNames& reportNames);

// The text with the letters a to z turned into capitals; every other byte
// stays as it is.
std::string UpperCaseLetters(std::string_view text);

}  // namespace horvil
