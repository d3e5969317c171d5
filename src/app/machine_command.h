// Carrying out a horvil-pc command (and the run of `horvil`) on a machine.
#pragma once

#include <filesystem>

#include "app/pc_command_line.h"

namespace horvil::app {

// Exit status of horvil-pc and horvil.
namespace exitcode {
inline constexpr int normal = 0;
inline constexpr int incomplete = 1;
inline constexpr int commandLine = 2;
inline constexpr int scriptFailed = 3;
inline constexpr int machineUnusable = 4;
}  // namespace exitcode

int CarryOutPcCommand(const PcCommand& command);

// Makes a new machine as `create` does; the exit status.
int CreateMachineCommand(const PcCommand& command);

// Runs the command line `Horvil.exe` + tail on a machine and follows its
// restarts (`run`), or boots it (`boot`); the exit status.
int RunMachineCommand(const PcCommand& command);

}  // namespace horvil::app
