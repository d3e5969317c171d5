#include "platform/sim/bios/machine_memory.h"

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
      ram_(kBiosRomStart, 0),
      written_(kBiosRomStart, false) {
    for (const auto& [linear, value] : ram) {
        WritePhysical(linear, value);
    }
}

std::map<std::uint32_t, std::uint8_t> MachineMemory::ram() const {
    std::map<std::uint32_t, std::uint8_t> bytes;
    for (std::uint32_t linear = 0; linear < kBiosRomStart; ++linear) {
        if (written_[linear]) {
            bytes.emplace(linear, ram_[linear]);
        }
    }
    return bytes;
}

std::uint8_t MachineMemory::DoReadByte(platform::FarAddress address) {
    return ReadPhysical(LinearAddress(address));
}

void MachineMemory::DoWriteByte(platform::FarAddress address, std::uint8_t value) {
    WritePhysical(LinearAddress(address), value);
}

std::uint8_t MachineMemory::ReadPhysical(std::uint32_t linear) {
    if (InBiosData(linear)) {
        return biosData_.ReadByte(BiosDataOffset(linear), clock_.Now());
    }
    if (linear == kModelByteLinear) {
        return modelByte_;
    }
    return linear < kBiosRomStart ? ram_[linear] : 0;
}

void MachineMemory::WritePhysical(std::uint32_t linear, std::uint8_t value) {
    if (InBiosData(linear)) {
        biosData_.WriteByte(BiosDataOffset(linear), value, clock_.Now());
    } else if (linear < kBiosRomStart) {
        ram_[linear] = value;
        written_[linear] = true;
    }
}

}  // namespace horvil::sim
