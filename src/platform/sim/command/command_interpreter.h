// The simulated PC's COMMAND: runs a command line or a batch file line inside
// the simulation. No command ever reaches a host shell or starts a host
// process.
//
// It knows Copy, Date, Time, Cd (Chdir), a drive change ("C:"), Set, Echo,
// Rem, Call, label lines (":") and program files. A program file is found by
// its name, with or without its extension (.COM, then .EXE, then .BAT), in
// the directory the name gives (the current one when it gives none), then in
// the directories of PATH. A .COM runs on the machine's x86 core; a .EXE is
// started by the program loader with the command tail and a copy of the
// environment; a .BAT runs as a batch file. Anything else prints "Bad command
// or file name". Command names are case-insensitive.
//
// A program that restarts the machine does not come back: MachineRestart
// passes through every call here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/command_interpreter.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/sim/command/com_program.h"
#include "platform/sim/dos/sim_environment.h"

namespace horvil::sim {

// The machine services the commands use.
struct CommandServices {
    platform::Files& files;
    platform::Interrupts& interrupts;
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    platform::Memory& memory;
    ComHardware& hardware;  // what a .COM program runs on
};

// A .EXE program to start: the DOS path of its file ("C:\Y2K\Horvil.exe"),
// the command tail as DOS passes it (from the blank after the name on), and
// the environment it receives.
struct ProgramStart {
    std::string programPath;
    std::string commandTail;
    EnvironmentBlock environment;
};

// Starts a .EXE program and returns the error level it leaves.
using ProgramLoader = std::function<int(const ProgramStart&)>;

// Error levels of the interpreter's own failures.
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed = 1;

struct BatchState;

class SimCommandInterpreter final : public platform::CommandInterpreter {
public:
    // `environment` is COMMAND's own: Set changes it, programs get a copy.
    SimCommandInterpreter(platform::CallGate& gate, CommandServices services,
                          EnvironmentBlock& environment, ProgramLoader loader);

    // Runs one line; `batch` is the batch file it comes from, or null for a
    // line typed or given by a program.
    int ExecuteLine(std::string_view line, BatchState* batch);
    // The DOS prompt: the current drive and directory and ">" ("C:\Y2K>").
    std::string PromptText();

    CommandServices& services() { return services_; }
    EnvironmentBlock& environment() { return environment_; }

protected:
    int DoRun(std::string_view commandLine) override { return ExecuteLine(commandLine, nullptr); }

private:
    int ChangeDrive(char drive);
    int ChangeDirectory(std::string_view arguments);
    int RunSet(std::string_view arguments);
    int RunEcho(std::string_view rest, BatchState* batch);
    int RunProgram(std::string_view line, BatchState* batch);

    CommandServices services_;
    EnvironmentBlock& environment_;
    ProgramLoader loader_;
    bool echoOn_ = true;  // Echo's state outside batch files
};

}  // namespace horvil::sim
