#include "options/parse_run_options.h"

#include <optional>

#include "options/command_file.h"
#include "options/command_line.h"
#include "options/command_line_scan.h"
#include "options/option_flags.h"
#include "options/quick_help.h"
#include "options/working_location.h"
#include "run/run_log.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kBlank = ' ';
constexpr std::string_view kCommandFileUnreadable = "Could not open command file";

// A command file the start cannot look at or read: its options are not
// known, so the start cannot go on as if there were none.
[[noreturn]] void EndWithUnreadableCommandFile(platform::Pc& pc, const RunOptions& options,
                                               RunLog& log, const platform::ErrorText& failure) {
    pc.screen.Clear();
    pc.screen.Print(kCommandFileUnreadable, true);
    pc.screen.Print("Error : " + failure.text(), true);
    EndProgram(pc, options, log, kCommandLineErrorExit);
}

bool Contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

// Whether this start comes from the generated Autoexec.bat of a restart that
// is still in progress: the restart marker is set, and the restart's
// transfer file is in the current directory or the generated file is on
// the run drive.
bool RestartInProgress(platform::Pc& pc) {
    if (pc.environment.Get(kRestartMarkerName).value_or("") != "TRUE") {
        return false;
    }
    if (FileExists(pc, kTransferFileName)) {
        return true;
    }
    const std::string runDrive(CurrentDriveName(pc) == kDisketteRunDrive ? kDisketteRunDrive
                                                                         : kFixedDiskRunDrive);
    RunLocations names;
    names.runDrive = runDrive;
    SetAutoexecNames(names);
    return FileExists(pc, names.autoexecPath) && IsOwnTempFile(pc, names.autoexecPath);
}

}  // namespace

// Without a carriage return, find gives npos and substr keeps the whole tail. " /cq rep\r" becomes
// "/CQ REP"; a tail of blanks becomes an empty string.
std::string CommandLineFromTail(std::string_view tail) {
    tail = tail.substr(0, tail.find(kCarriageReturn));
    const std::size_t start = tail.find_first_not_of(kBlank);
    return UpperCaseLetters(start == std::string_view::npos ? std::string_view()
                                                            : tail.substr(start));
}

void ParseRunOptions(platform::Pc& pc, RunOptions& options, RunLocations& locations,
                     ReportFileNames& reportNames) {
    // No log is open while the options are read.
    RunLog log;
    const platform::TextResult<bool> lookedFor = LookForCommandFile(pc);

    locations.commandLine = CommandLineFromTail(pc.environment.CommandTail());
    const std::string lineOptions = ScanCommandLine(pc, options, log, locations, reportNames);
    // Only the command line's own letters lift the command file and the
    // disk-option requirement, and only its own K forces clean-up mode.
    const bool lineHasHelpOrForce = Contains(lineOptions, 'H') || Contains(lineOptions, 'F');
    const bool lineHasCleanUp = Contains(lineOptions, 'K');
    // A look that failed is no "there is none": unless the command line's
    // own H or F sets the file aside, the start does not know its options.
    if (!lookedFor && !lineHasHelpOrForce) {
        EndWithUnreadableCommandFile(pc, options, log, lookedFor.error());
    }
    const bool commandFileExists = lookedFor && lookedFor.value();

    const bool noOptions = locations.commandLine.empty() && !commandFileExists;
    // A generated Autoexec.bat that starts the program without options
    // (one written before it carried the run's options, or a command file
    // gone since) would show the quick help at every boot: the start puts
    // the machine back as a clean-up start does instead.
    if (noOptions && RestartInProgress(pc)) {
        options.cleanUpMode = true;
        return;
    }
    const bool helpAsked =
        noOptions || Contains(lineOptions, '?') || (lineOptions == "F" && reportNames.Count() == 0);
    if (helpAsked) {
        options.helpOnly = true;
        ResetScreen(pc);
        ShowQuickHelp(pc);
        EndProgram(pc, options, log, 0);
    }

    std::string optionsInForce = lineOptions;
    if (!lineHasHelpOrForce && commandFileExists) {
        const platform::TextResult<std::string> fileLine = ReadCommandFile(pc);
        if (!fileLine) {
            EndWithUnreadableCommandFile(pc, options, log, fileLine.error());
        }
        locations.commandLine = fileLine.value();
        optionsInForce = ScanCommandLine(pc, options, log, locations, reportNames);
    }

    SetOptionFlags(optionsInForce, options);
    if (lineHasCleanUp) {
        options.cleanUpMode = true;
        options.quickMode = false;
        options.zoomMode = false;
    }

    if (!options.helpOnly && IsRefusedCombination(options, !lineHasHelpOrForce)) {
        EndWithCommandLineError(pc, options, log, CombinationErrorLines(locations.commandLine));
    }
}

}  // namespace horvil
