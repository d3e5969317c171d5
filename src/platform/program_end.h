// The ways a program start ends without returning.
//
// `EndProgram`, `EndRunIncomplete`, `TerminateRun` and a `RestartMachine`
// that takes place end the program start by throwing one of the first two;
// a keyboard poll throws `ProgramStop` (see keyboard.h). This is the one
// place where exceptions steer control flow: the system never stops them
// (`RestartMachine` only adds the run's exit status to a restart that
// passes); the program loader (app/) and the machine's restart handling
// catch them.
#pragma once

namespace horvil::platform {

// The program start has ended with this exit code.
struct ProgramEnd {
    int exitCode = 0;
};

// The machine is restarting: the program start is over, the machine runs its
// power-on self test and boots again. A restart that ends the run (the one
// that brings the machine back to its own configuration) carries the run's
// exit status, which stands when the machine boots to its DOS prompt; a
// restart in the middle of the run leaves 0, and the start after it decides.
struct MachineRestart {
    int exitCode = 0;
};

// The operator pressed Ctrl-C again soon after the first: the program start
// stops where it stands, none of the run's own end is done, and the machine
// is saved as it is.
struct ProgramStop {};

}  // namespace horvil::platform
