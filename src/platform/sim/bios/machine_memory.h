// The simulated PC's memory as a program reads and writes it by segment and
// offset: the model byte in the BIOS ROM at F000:FFFE, the BIOS data area at
// 0040:0000-00FF (the tick count and the midnight count there run on machine
// time), and plain RAM everywhere else.
//
// Addresses are linear (segment x 16 + offset), so 0000:0472 is 0040:0072.
// The ROM ignores writes; RAM never written reads 0. A machine with a BIOS
// ROM image has it mapped at the top of the first megabyte instead. The x86 core reads and
// writes the same bytes by linear address, without the call gate (its
// accesses are part of its instructions' time).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/bios/bios_rom.h"
#include "platform/sim/bios/zeroed_bytes.h"
#include "platform/sim/cpu/x86_core.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

inline constexpr std::uint32_t kBiosRomStart = 0xF0000;

// Linear address of a segment and offset.
constexpr std::uint32_t LinearAddress(platform::FarAddress address) {
    return std::uint32_t{address.segment} * 16 + address.offset;
}

class MachineMemory final : public platform::Memory, public CoreMemory {
public:
    MachineMemory(platform::CallGate& gate, BiosDataArea& biosData, const MachineClock& clock,
                  std::uint8_t modelByte, const std::map<std::uint32_t, std::uint8_t>& ram = {});

    // The RAM bytes that were written, by linear address, to save them.
    std::map<std::uint32_t, std::uint8_t> ram() const;

    // Maps a BIOS ROM image at its base (below it the RAM ends): it is read
    // from there up to 1 MB, and writes there are ignored, except at the
    // bytes given (RAM the ROM's code keeps its variables in, holding the
    // image's bytes until written).
    void MapRom(std::shared_ptr<const BiosRom> rom, std::vector<std::uint32_t> ramBytes = {});
    // Whether a write at `linear` lands in RAM.
    bool Writable(std::uint32_t linear) const;

    std::uint8_t ReadPhysical(std::uint32_t linear) override;
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override;
    // The BIOS data area is live, the ROM fixed (its RAM bytes plain), the
    // RAM below it plain.
    MemoryKind KindAt(std::uint32_t linear) const override;
    std::uint8_t ReadUnlessLive(std::uint32_t linear, MemoryKind& kind) override;
    // The RAM below the ROM and the ROM with its RAM bytes, read in place.
    DirectBytes Direct() const override {
        constexpr std::uint32_t kBiosData = std::uint32_t{kBiosDataSegment} * 16;
        return {.low = ram_.data(),
                .lowEnd = std::min(romBase_, kBiosRomStart),
                .high = rom_ ? romBytes_.data() : nullptr,
                .highStart = rom_ ? romBase_ : kMegabyte,
                .kinds = true,
                .liveStart = kBiosData,
                .liveEnd = kBiosData + static_cast<std::uint32_t>(kBiosDataAreaSize),
                .highPlain = rom_ ? romWritable_.data() : nullptr};
    }
    void WriteBytes(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count) override;

protected:
    std::uint8_t DoReadByte(platform::FarAddress address) override;
    void DoWriteByte(platform::FarAddress address, std::uint8_t value) override;

private:
    // The place of `linear` (at or above the ROM's base) in `romBytes_`.
    std::size_t RomIndex(std::uint32_t linear) const { return linear - romBase_; }
    bool InRomRam(std::uint32_t linear) const {
        return rom_ && linear >= romBase_ && linear < kBiosRomEnd &&
               romWritable_[RomIndex(linear)] != 0;
    }

    BiosDataArea& biosData_;
    const MachineClock& clock_;
    std::uint8_t modelByte_;
    // The RAM below the ROM, flat (the x86 core reads it at every
    // instruction), and which of its bytes were ever written.
    ZeroedBytes ram_;
    ZeroedBytes written_;  // 1: written
    std::shared_ptr<const BiosRom> rom_;
    std::uint32_t romBase_ = kBiosRomStart;
    // The mapped ROM from its base to 1 MB: the image's bytes, its RAM bytes
    // as last written; and which bytes are RAM (1).
    std::vector<std::uint8_t> romBytes_;
    std::vector<std::uint8_t> romWritable_;
};

}  // namespace horvil::sim
