// The run of a machine as `horvil-pc run` and `boot` carry it out, in one
// procedure for the command and for the scenarios: the key script read, the
// front end chosen (the terminal, or headless with the script), the machine
// opened on its time base, the program started from the prompt with its
// command line and environment (or the machine booted), its restarts
// followed up to the start limit, and the exit status taken from the way the
// run ended. `command` runs a DOS command line through the machine's COMMAND
// the same way, and exits with the error level that line left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/pc_command_line.h"
#include "app/run_summary.h"
#include "platform/headless/tone_log.h"

namespace horvil::app {

// What a run left behind.
struct MachineRun {
    int exitStatus = 0;  // as `horvil-pc run` exits
    // The text for standard error: why the run was refused, the failed key
    // script with the screen, or the start limit, after what the x86 core
    // logged (a port no part of the machine answers); empty when there is
    // none.
    std::string errors;
    // Every tone of a headless run, its restarts included; none in the
    // terminal.
    std::vector<headless::Tone> tones;
    // The screen as the run left it, for a headless `command` (its rows
    // without trailing blanks, up to the last row that is not blank).
    std::string screenText;
    // The summary of a headless run: always for `run` and `boot`, for
    // `command` when the line started the program; none in the terminal.
    std::optional<RunSummary> summary;
    bool headless = false;  // the run had no terminal
};

// Carries out `command` (`run`, `boot` or `command`) on its machine.
MachineRun RunOnMachine(const PcCommand& command);

}  // namespace horvil::app
