// The .Com program runner: loads a DOS .COM file into a program segment and
// runs it on the machine's x86 core.
//
// The file's bytes go to offset 100h of segment 1000h, after its program
// segment prefix (INT 20h at offset 0, the top of memory at 2, the command
// tail at 80h: its length, its characters, a CR). The program starts with
// CS = DS = ES = SS = 1000h, IP = 100h, SP = FFFEh and a zero word on the
// stack, so a near RET ends it through the INT 20h at offset 0. Its software
// interrupts reach the services of `ProgramServices`; its ports and memory
// are the machine's.
//
// A jump to the reset entry FFFF:0000 restarts the machine: the call throws
// `platform::MachineRestart` and never returns (this is how "~Y2KBoot.Com"
// restarts the machine after setting the warm-start flag). Otherwise the
// program's error level comes back: the one it ended with (INT 20h: 0,
// INT 21h 4Ch: AL), 255 for a service the machine does not offer, 1 for a
// processor fault, HLT or the instruction limit; the screen then says why
// ("Unsupported DOS service 21h/AH=xxh at ssss:oooo", "Program ended:
// divide error at ssss:oooo"). A file over 65,280 bytes is not run: "Program
// too big to fit in memory", error level 1, the machine unchanged. Files the
// program left open are closed, and the interrupt vectors it changed are put
// back when it ends: no program stays resident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ports.h"
#include "platform/sim/command/program_services.h"
#include "platform/sim/cpu/x86_core.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

// The segment a .Com program is loaded into, and its first instruction.
inline constexpr std::uint16_t kComProgramSegment = 0x1000;
inline constexpr std::uint16_t kComEntryOffset = 0x0100;
// The largest .Com file: one segment less the program segment prefix.
inline constexpr std::size_t kComMaxSize = 0x10000 - kComEntryOffset;

// The error level of a program stopped by the machine (fault, HLT, limit)
// or not run.
inline constexpr int kComEndedAbnormally = 1;

// The processor side of the machine a program runs on.
struct ComHardware {
    CoreMemory& memory;
    platform::Ports& ports;
    MachineClock& clock;
    CoreSettings core;
};

// Runs the program `bytes` with the command tail `tail` (as DOS passes it:
// from the blank after the name); the error level it leaves, or
// MachineRestart.
int RunComProgram(std::string_view bytes, std::string_view tail, ComHardware& hardware,
                  ProgramMachine machine);

}  // namespace horvil::sim
