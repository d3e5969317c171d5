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
    for (const auto& [linear, value] : ram) {
        if (linear < kBiosRomStart) {
            ram_[linear] = value;
            written_[linear] = true;
        }
    }
}

std::map<std::uint32_t, std::uint8_t> MachineMemory::ram() const {
    std::map<std::uint32_t, std::uint8_t> written;
    for (std::uint32_t linear = 0; linear < kBiosRomStart; ++linear) {
        if (written_[linear]) {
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

void MachineMemory::MapRom(std::shared_ptr<const BiosRom> rom,
                           std::vector<std::uint32_t> ramBytes) {
    rom_ = std::move(rom);
    romBase_ = rom_->base;
    romRam_.clear();
    romRamFirst_ = kBiosRomEnd;
    romRamLast_ = 0;
    std::sort(ramBytes.begin(), ramBytes.end());
    ramBytes.erase(std::unique(ramBytes.begin(), ramBytes.end()), ramBytes.end());
    for (const std::uint32_t linear : ramBytes) {
        romRam_.emplace_back(linear, linear < kBiosRomEnd ? rom_->At(linear) : 0);
        romRamFirst_ = std::min(romRamFirst_, linear);
        romRamLast_ = std::max(romRamLast_, linear);
    }
}

std::size_t MachineMemory::RomRamIndex(std::uint32_t linear) const {
    if (linear < romRamFirst_ || linear > romRamLast_) {
        return kNoRomRam;
    }
    for (std::size_t i = 0; i < romRam_.size(); ++i) {
        if (romRam_[i].first == linear) {
            return i;
        }
    }
    return kNoRomRam;
}

bool MachineMemory::Writable(std::uint32_t linear) const {
    return linear < romBase_ || InRomRam(linear);
}

std::uint8_t MachineMemory::ReadPhysical(std::uint32_t linear) {
    if (InBiosData(linear)) {
        return biosData_.ReadByte(BiosDataOffset(linear), clock_.Now());
    }
    if (rom_ && linear >= romBase_) {
        if (const std::size_t i = RomRamIndex(linear); i != kNoRomRam) {
            return romRam_[i].second;
        }
        return linear < kBiosRomEnd ? rom_->At(linear) : 0;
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
        ram_[linear] = value;
        written_[linear] = true;
    } else if (const std::size_t i = RomRamIndex(linear); i != kNoRomRam) {
        romRam_[i].second = value;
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
    if (rom_ && linear >= romBase_ && InRomRam(linear)) {
        return MemoryKind::plain;
    }
    return MemoryKind::fixed;
}

void MachineMemory::WriteBytes(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count) {
    const std::uint64_t end = std::uint64_t{linear} + count;
    const bool belowBiosData = end <= kBiosDataStart;
    const bool aboveBiosData = linear >= kBiosDataStart + kBiosDataAreaSize;
    if ((belowBiosData || aboveBiosData) && end <= romBase_ && end <= kBiosRomStart) {
        std::memcpy(ram_.data() + linear, bytes, count);
        std::fill(written_.begin() + linear, written_.begin() + static_cast<std::ptrdiff_t>(end),
                  true);
        return;
    }
    CoreMemory::WriteBytes(linear, bytes, count);
}

}  // namespace horvil::sim
