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
    const auto found = ram_.find(linear);
    return found == ram_.end() ? 0 : found->second;
}

void MachineMemory::WritePhysical(std::uint32_t linear, std::uint8_t value) {
    if (InBiosData(linear)) {
        biosData_.WriteByte(BiosDataOffset(linear), value, clock_.Now());
    } else if (linear < kBiosRomStart) {
        ram_[linear] = value;
    }
}

}  // namespace horvil::sim
