/*
 * Serves each read and write by linear address from one of four places: the BIOS data area object,
 * which is given the machine's time, a flat RAM array, a private copy of the mapped ROM, or the
 * model byte. Accesses by segment and offset are turned into linear ones and take the same path.
 * `romBase_` divides RAM from ROM and moves when MapRom is called. `written_` marks the RAM bytes
 * to save, and `romWritable_` marks the bytes inside the ROM that accept writes.
 */
#include "platform/sim/bios/machine_memory.h"

#include <algorithm>
#include <cstring>

namespace horvil::sim {
namespace {

constexpr std::uint32_t kBiosDataStart = std::uint32_t{kBiosDataSegment} * 16;
constexpr std::uint32_t kModelByteLinear = LinearAddress(platform::kModelByteAddress);

bool InBiosData(std::uint32_t linear) {
    return linear >= kBiosDataStart && linear < kBiosDataStart + kBiosDataAreaSize;
}
// `linear` must have passed InBiosData; below the area the subtraction would wrap.
std::uint16_t BiosDataOffset(std::uint32_t linear) {
    return static_cast<std::uint16_t>(linear - kBiosDataStart);
}

}  // namespace

MachineMemory::MachineMemory(platform::CallGate& gate, BiosDataArea& biosData,
                             const MachineClock& clock, std::uint8_t modelByte,
                             const std::map<std::uint32_t, std::uint8_t>& ram)
    : Memory(gate),
      biosData_(biosData),
      clock_(clock),
      modelByte_(modelByte),
      ram_(kBiosRomStart),
      written_(kBiosRomStart) {
    // Restored bytes are marked as written too, so the next ram() returns them again. Entries at
    // F0000h or above are dropped.
    for (const auto& [linear, value] : ram) {
        if (linear < kBiosRomStart) {
            ram_[linear] = value;
            written_[linear] = 1;
        }
    }
}

std::map<std::uint32_t, std::uint8_t> MachineMemory::ram() const {
    std::map<std::uint32_t, std::uint8_t> written;
    for (std::uint32_t linear = 0; linear < kBiosRomStart; ++linear) {
        // Goes by the mark, not the value, so a byte on which 0 was written is saved as well.
        if (written_[linear] != 0) {
            written.emplace(linear, ram_[linear]);
        }
    }
    return written;
}

std::uint8_t MachineMemory::DoReadByte(platform::FarAddress address) {
    return ReadPhysical(LinearAddress(address));
}

void MachineMemory::DoWriteByte(platform::FarAddress address, std::uint8_t value) {
    WritePhysical(LinearAddress(address), value);
}

// `rom` must not be null. The image is copied because the shared one is const, while the RAM bytes
// in it change; a second call starts again from the new image's bytes.
void MachineMemory::MapRom(std::shared_ptr<const BiosRom> rom,
                           std::vector<std::uint32_t> ramBytes) {
    rom_ = std::move(rom);
    romBase_ = rom_->base;
    romBytes_.assign(kBiosRomEnd - romBase_, 0);
    std::copy(rom_->image.begin(),
              rom_->image.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                        rom_->image.size(), romBytes_.size())),
              romBytes_.begin());
    romWritable_.assign(romBytes_.size(), 0);
    for (const std::uint32_t linear : ramBytes) {
        // Addresses outside the mapped range are ignored.
        if (linear >= romBase_ && linear < kBiosRomEnd) {
            romWritable_[RomIndex(linear)] = 1;
        }
    }
}

bool MachineMemory::Writable(std::uint32_t linear) const {
    return linear < romBase_ || InRomRam(linear);
}

std::uint8_t MachineMemory::ReadPhysical(std::uint32_t linear) {
    // Ordinary RAM comes first, as the x86 core reads it at every instruction.
    if (linear < romBase_ && linear < kBiosRomStart && !InBiosData(linear)) {
        return ram_[linear];  // the model byte stands above the RAM
    }
    if (InBiosData(linear)) {
        return biosData_.ReadByte(BiosDataOffset(linear), clock_.Now());
    }
    // Stands before the model byte, so a mapped image answers at F000:FFFE with its own byte.
    // Addresses from 1 MB up read 0 instead of wrapping to the bottom.
    if (rom_ && linear >= romBase_) {
        return linear < kBiosRomEnd ? romBytes_[RomIndex(linear)] : 0;
    }
    if (linear == kModelByteLinear) {
        return modelByte_;
    }
    return linear < kBiosRomStart ? ram_[linear] : 0;
}

void MachineMemory::WritePhysical(std::uint32_t linear, std::uint8_t value) {
    if (InBiosData(linear)) {
        biosData_.WriteByte(BiosDataOffset(linear), value, clock_.Now());
    } else if (linear < romBase_) {
        // The index stays inside `ram_` as long as the ROM's base is no higher than F0000h.
        ram_[linear] = value;
        written_[linear] = 1;
    } else if (InRomRam(linear)) {
        romBytes_[RomIndex(linear)] = value;
    }
}

}  // namespace horvil::sim

namespace horvil::sim {

MemoryKind MachineMemory::KindAt(std::uint32_t linear) const {
    if (InBiosData(linear)) {
        return MemoryKind::live;
    }
    if (linear < romBase_ && linear < kBiosRomStart) {
        return MemoryKind::plain;
    }
    if (InRomRam(linear)) {
        return MemoryKind::plain;
    }
    return MemoryKind::fixed;
}

std::uint8_t MachineMemory::ReadUnlessLive(std::uint32_t linear, MemoryKind& kind) {
    if (InBiosData(linear)) {
        kind = MemoryKind::live;
        // The 0 is a placeholder: neither the data area nor the clock is asked, so callers must
        // look at `kind` before using the value.
        return 0;
    }
    kind = KindAt(linear);
    return ReadPhysical(linear);
}

void MachineMemory::WriteBytes(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count) {
    // 64 bits, so that an address near the top of the 32-bit range plus `count` can't wrap and
    // look low.
    const std::uint64_t end = std::uint64_t{linear} + count;
    const bool belowBiosData = end <= kBiosDataStart;
    const bool aboveBiosData = linear >= kBiosDataStart + kBiosDataAreaSize;
    // A block may be copied whole only if it misses the data area and the ROM. Four bytes at 03FEh
    // end at 0402h, inside the data area, and go to the base class's version at the end.
    if ((belowBiosData || aboveBiosData) && end <= romBase_ && end <= kBiosRomStart) {
        std::memcpy(ram_.data() + linear, bytes, count);
        // Keeps the marks in step with the bytes, as WritePhysical does; without it ram() would
        // leave these bytes out.
        std::memset(written_.data() + linear, 1, count);
        return;
    }
    if (rom_ && linear >= romBase_ && end <= kBiosRomEnd) {
        // In the ROM: only its RAM bytes take the writes.
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = RomIndex(linear) + i;
            if (romWritable_[at] != 0) {
                romBytes_[at] = bytes[i];
            }
        }
        return;
    }
    CoreMemory::WriteBytes(linear, bytes, count);
}

}  // namespace horvil::sim
