// The machine's command interpreter: runs one command line as COMMAND does
// ("Copy A B", "Date", "Time", a program file such as "~Y2KBoot.Com").
//
// Its output goes to the screen and it reads the keyboard itself (the Date
// and Time commands ask for a new value). A program that restarts the machine
// does not come back: the call throws `MachineRestart`.
#pragma once

#include <string_view>

#include "platform/call_gate.h"

namespace horvil::platform {

class CommandInterpreter {
public:
    explicit CommandInterpreter(CallGate& gate) : gate_(gate) {}
    virtual ~CommandInterpreter() = default;
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // Runs the command; the result is the DOS error level it leaves (0 when
    // it did its work).
    int Run(std::string_view commandLine) {
        gate_.Enter(CallKind::commandRun);
        return DoRun(commandLine);
    }

protected:
    virtual int DoRun(std::string_view commandLine) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
