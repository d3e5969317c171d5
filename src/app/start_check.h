// Why a run on a machine never started the program, told after the machine
// came back to its prompt without a program start: one line for standard
// error and the exit status. Exit status 1 when the start asked for was
// wrong (a start directory or drive the machine does not have), 4 when the
// machine is (no drive C:, no program file where the run starts, a host
// symbolic link or special file where the machine's own directory or
// AUTOEXEC.BAT should be). A run that did start the program is judged by the
// program's own end, never here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/machine/machine.h"

namespace horvil::app {

struct StartFault {
    int exitStatus = 0;
    std::string line;  // without "horvil-pc: " and the line end
};

// For `run`: why the program did not start in `startDirectory`.
StartFault FindStartFault(sim::Machine& machine, std::string_view startDirectory);
// For `run` and `boot`: the boot drive's AUTOEXEC.BAT that the machine cannot
// read as a file; none when it is a file or absent.
std::optional<StartFault> FindAutoexecFault(sim::Machine& machine);

}  // namespace horvil::app
