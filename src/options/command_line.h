// The command line in force: scanning it into the run's records, and the
// messages with which a command line that cannot be used ends the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_data/report_file_names.h"
#include "run_data/run_locations.h"
#include "run_data/run_options.h"
#include "platform/pc.h"
#include "run/run_log.h"

namespace horvil {

// The program's exit status after a command line it cannot use.
inline constexpr int kCommandLineErrorExit = 2;

// The lines shown for a malformed command line.
std::vector<std::string> SyntaxErrorLines();
// The lines shown for options that exclude each other or no disk option;
// they echo the command line in force.
std::vector<std::string> CombinationErrorLines(std::string_view commandLine);

// Prints the lines at the cursor, each line ended, and ends the program with
// kCommandLineErrorExit.
[[noreturn]] void EndWithCommandLineError(platform::Pc& pc, const RunOptions& options, RunLog& log,
                                          const std::vector<std::string>& lines);

// Scans locations.commandLine: writes workDir and mappedPath when the line
// gives them and the report-file names from entry 1 on, and returns the
// option characters in order, repeats included. Flags are not touched. A
// syntax error ends the program with the syntax-error lines.
std::string ScanCommandLine(platform::Pc& pc, const RunOptions& options, RunLog& log,
                            RunLocations& locations, ReportFileNames& reportNames);

}  // namespace horvil
