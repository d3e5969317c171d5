// Reading the run's options at start-up: the command line or the command
// file that replaces it, the quick help screen on request, and the refusal of
// malformed or contradictory options before anything else happens.
#pragma once

#include <string>
#include <string_view>

#include "run_data/report_file_names.h"
#include "run_data/run_locations.h"
#include "run_data/run_options.h"
#include "platform/pc.h"

namespace horvil {

// The command tail as the command line: up to a carriage return, leading
// blanks removed, the letters a to z in capitals.
std::string CommandLineFromTail(std::string_view tail);

// Fills the flags, commandLine, workDir and mappedPath (values of T and M)
// and the report-file names, from records that are still empty. Returns only
// when the options can be used: a help request (an empty command line
// without a command file, "?" in an option group, or "/F" alone) shows the
// quick help screen and ends the program with 0; a command line that cannot
// be used ends it with its message and kCommandLineErrorExit. With H set the
// combination is not checked: the caller shows the documentation. An empty
// command line without a command file that finds a restart in progress (the
// restart marker set, and the transfer file in the current directory or a
// generated Autoexec.bat on the run drive) sets clean-up mode alone: the
// start puts the machine back instead of showing the quick help.
void ParseRunOptions(platform::Pc& pc, RunOptions& options, RunLocations& locations,
                     ReportFileNames& reportNames);

}  // namespace horvil
