// The two ways a program start ends without returning.
//
// `EndProgram`, `EndRunIncomplete`, `TerminateRun` and a `RestartMachine`
// that takes place end the program start by throwing one of these. This is
// the one place where exceptions steer control flow: the system never catches
// them; the program loader (app/) and the machine's restart handling do.
#pragma once

namespace horvil::platform {

// The program start has ended with this exit code.
struct ProgramEnd {
    int exitCode = 0;
};

// The machine is restarting: the program start is over, the machine runs its
// power-on self test and boots again.
struct MachineRestart {};

}  // namespace horvil::platform
