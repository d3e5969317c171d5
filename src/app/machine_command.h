// Carrying out a horvil-pc command (and the run of `horvil`) on a machine.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pc_command_line.h"
#include "platform/result.h"
#include "platform/sim/dos/sim_environment.h"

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

// The line typed at the prompt to start the program: "Horvil.exe" and the
// command tail, if there is one.
std::string ProgramCommandLine(std::string_view tail);
// The variables of NAME=VALUE entries, added to the environment of a run.
sim::EnvironmentBlock EnvironmentOf(const std::vector<std::string>& entries);

// Makes a new machine as `create` does; the exit status. `finishing` adds
// to the new directory before it is put in place (NewMachine::finishing).
int CreateMachineCommand(
    const PcCommand& command,
    const std::function<platform::TextStatus(const std::filesystem::path&)>& finishing = {});

// Runs the command line `Horvil.exe` + tail on a machine and follows its
// restarts (`run`), or boots it (`boot`); the exit status.
int RunMachineCommand(const PcCommand& command);

}  // namespace horvil::app
