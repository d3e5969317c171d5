// The .Com program runner: a tiny x86 interpreter for the few instructions a
// small DOS command program such as the restart program "~Y2KBoot.Com" uses.
//
// The program's bytes stand at offset 100h of its segment, with DS = CS. It
// knows MOV AX,imm16 (B8 iw), MOV DS,AX (8E D8), MOV [imm16],AX (A3 iw; the
// word goes to DS:imm16 through the machine's memory, low byte first) and
// JMP FAR ptr16:16 (EA iw iw). A far jump to FFFF:0000, the processor's reset
// entry, restarts the machine: the call throws `platform::MachineRestart` and
// never returns. Every other end (another far jump target, an instruction it
// does not know, an instruction cut short by the end of the file, running
// past the last byte, too many instructions) prints why on the screen and
// returns a non-zero error level to the command that ran the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory.h"
#include "platform/screen.h"

namespace horvil::sim {

// The segment a .Com program is loaded into, and its first instruction.
inline constexpr std::uint16_t kComProgramSegment = 0x1000;
inline constexpr std::uint16_t kComEntryOffset = 0x0100;
// The largest .Com file: one segment less the program segment prefix.
inline constexpr std::size_t kComMaxSize = 0x10000 - kComEntryOffset;
// No program this runner knows needs more; a loop ends here.
inline constexpr int kComInstructionLimit = 10000;

// Error levels of a program that ended without restarting the machine.
inline constexpr int kComEndedAbnormally = 1;

// Runs the program `bytes`; the error level it leaves, or MachineRestart.
int RunComProgram(std::string_view bytes, platform::Memory& memory, platform::Screen& screen);

}  // namespace horvil::sim
