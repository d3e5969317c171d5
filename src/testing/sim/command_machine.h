// For the tests of COMMAND and batch files: a machine for the command
// interpreter made of the one fake of each service it uses (files, DOS and
// BIOS interrupts, the screen with its transcript, the keyboard, memory and
// ports for the x86 core),
// COMMAND's environment, and a program loader that records each start.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/command/command_interpreter.h"
#include "platform/sim/cpu/x86_core.h"
#include "platform/sim/dos/sim_environment.h"
#include "platform/sim/time/time_base.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_memory.h"
#include "testing/fakes/fake_ports.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/in_memory_files.h"
#include "testing/fakes/queued_keyboard.h"
#include "testing/fakes/recording_interrupts.h"

namespace horvil::sim::testing {

// The restart program: AX = 0040h, DS = AX, AX = 1234h, [0072h] = AX,
// JMP FAR FFFF:0000.
inline const std::string kRestartProgram(
    "\xB8\x40\x00\x8E\xD8\xB8\x34\x12\xA3\x72\x00\xEA\x00\x00\xFF\xFF", 16);

// The machine: drives A: and C:, C: holding \Y2K with the program marker and
// the restart program; the loader records each start, then does
// `whileRunning`.
struct CommandMachine {
    CommandMachine() {
        files.AddDrive('A');
        files.AddDirectory("C:\\Y2K");
        files.Put("C:\\Y2K\\HORVIL.EXE", "marker");
        files.Put("C:\\Y2K\\~Y2KBOOT.COM", kRestartProgram);
        InstallServiceVectors(bus);
    }

    horvil::testing::FakeGate gate;
    horvil::testing::InMemoryFiles files{gate.gate};
    horvil::testing::RecordingInterrupts interrupts{gate.gate};
    horvil::testing::FakeScreen screen{gate.gate};
    horvil::testing::QueuedKeyboard keyboard{gate.gate};
    horvil::testing::FakeMemory memory{gate.gate};
    horvil::testing::FakePorts ports{gate.gate};
    VirtualTimeBase clock{MachineTime{0}};
    PlatformMemoryBus bus{memory};
    ComHardware hardware{bus, ports, clock, {}};
    EnvironmentBlock environment{{"COMSPEC", "C:\\COMMAND.COM"}};
    std::vector<ProgramStart> started;
    std::function<void()> whileRunning;
    int programErrorLevel = 0;
    SimCommandInterpreter commands{gate.gate,
                                   {files, interrupts, screen, keyboard, memory, hardware},
                                   environment,
                                   [this](const ProgramStart& start) {
                                       started.push_back(start);
                                       if (whileRunning) {
                                           whileRunning();
                                       }
                                       return programErrorLevel;
                                   }};
};

}  // namespace horvil::sim::testing
