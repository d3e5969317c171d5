// Bytes of the machine's memory by segment and offset: the model byte at
// F000:FFFE and the BIOS data area.
#pragma once

#include <cstdint>

#include "platform/call_gate.h"

namespace horvil::platform {

struct FarAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

inline constexpr FarAddress kModelByteAddress{0xF000, 0xFFFE};
inline constexpr FarAddress kWarmStartFlagAddress{0x0040, 0x0072};

class Memory {
public:
    explicit Memory(CallGate& gate) : gate_(gate) {}
    virtual ~Memory() = default;
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    std::uint8_t ReadByte(FarAddress address) {
        gate_.Enter(CallKind::memoryAccess);
        return DoReadByte(address);
    }
    void WriteByte(FarAddress address, std::uint8_t value) {
        gate_.Enter(CallKind::memoryAccess);
        DoWriteByte(address, value);
    }

protected:
    virtual std::uint8_t DoReadByte(FarAddress address) = 0;
    virtual void DoWriteByte(FarAddress address, std::uint8_t value) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
