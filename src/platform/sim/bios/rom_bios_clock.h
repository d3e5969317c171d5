// The INT 1Ah services of a machine with a BIOS ROM image: each call runs
// the ROM's own handler, entered at F000:FE6E on an x86 core, over the
// machine's memory (the image mapped at the top of the first megabyte),
// ports 70h/71h to the chip and the BIOS data area.
//
// The ROM's POST does not run. What its handlers need from it is set before
// each call, as the image's family needs it (bios_rom.h):
//   privateStack  the stack pointer variable the entry code reads points at
//                 a private stack in free RAM below the image; the RAM copy
//                 of the century that its 04h answers and its 05h sets is
//                 found when the machine opens (the byte a 05h call on a
//                 scratch machine writes with the century it is given, and
//                 that 04h then returns) and is kept in the BIOS data area's
//                 century copy, which this machine's POST fills from 32h.
//                 The bytes of the image its 02h writes while it waits out an
//                 update in progress on the scratch machine (the ROM's timer
//                 keeps its last reading there: RAM once its POST has run)
//                 are RAM too, starting from the image's bytes.
//   callerStack, unknown  nothing.
// The caller's frame stands on a stack of its own below that one, with a
// return address at a service entry that ends the run.
//
// A handler that faults, halts, runs past the instruction limit, calls a
// software interrupt, or writes into the ROM area throws `BiosRomFailure`
// naming the ROM and the address (CS:IP): the call has no result.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "platform/registers.h"
#include "platform/result.h"
#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/bios/bios_rom.h"
#include "platform/sim/bios/machine_memory.h"
#include "platform/sim/cpu/x86_core.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

class BiosRomFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The instructions one ROM call may run (about 0.13 s of machine time: a
// handler waits out an update in progress, a few hundred microseconds).
inline constexpr std::uint64_t kRomCallInstructionLimit = 1'000'000;

// Where the RAM variables of a privateStack image are; found by `Prepare`.
struct RomVariables {
    std::uint32_t stackPointer = 0;  // 0: none
    std::uint32_t stackPointerValue = 0;
    std::uint32_t centuryCopy = 0;          // 0: none
    std::vector<std::uint32_t> handlerRam;  // other bytes of the image the handlers write
};

// Finds the RAM variables the image's handlers need, running its 05h and
// 04h on a scratch machine; the error names the ROM.
platform::TextResult<RomVariables> FindRomVariables(const BiosRom& rom);

class RomBiosClock {
public:
    // Maps the image into `memory` with its variables as RAM.
    RomBiosClock(std::shared_ptr<const BiosRom> rom, RomVariables variables, MachineMemory& memory,
                 platform::Ports& ports, BiosDataArea& biosData, MachineClock& clock);
    ~RomBiosClock();
    RomBiosClock(const RomBiosClock&) = delete;
    RomBiosClock& operator=(const RomBiosClock&) = delete;

    // The INT 1Ah handler of the ROM; throws BiosRomFailure.
    platform::Registers Call(const platform::Registers& in);

    std::uint64_t instructions() const { return core_.instructions(); }

private:
    class RomCallMemory;

    std::shared_ptr<const BiosRom> rom_;
    RomVariables variables_;
    MachineMemory& memory_;
    BiosDataArea& biosData_;
    std::unique_ptr<RomCallMemory> callMemory_;
    X86Core core_;
};

}  // namespace horvil::sim
