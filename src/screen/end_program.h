// The end of a program start: closes the log, shows the closing box (under
// Windows, waits for a key first so the DOS box does not vanish) and ends.
//
// EndProgram never returns: it throws `platform::ProgramEnd`, which only the
// program loader catches. This is the one place where an exception steers the
// program's flow.
#pragma once

#include "platform/pc.h"
#include "run/run_log.h"
#include "run_data/run_options.h"

namespace horvil {

// `exitCode` is the program's exit status: 0 for a run whose finish flag
// says "Complete"; a run that ended incomplete, was terminated or could not
// save its results passes 1 (see the exit codes of the program), a
// command-line error 2. It must never report 0 for a run that did not
// complete.
[[noreturn]] void EndProgram(platform::Pc& pc, const RunOptions& options, RunLog& log,
                             int exitCode = 0);

}  // namespace horvil
