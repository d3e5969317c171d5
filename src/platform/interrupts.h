// Software interrupts with a full register record: INT 1Ah (BIOS real-time
// clock) and INT 21h (DOS).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/call_gate.h"
#include "platform/registers.h"

namespace horvil::platform {

inline constexpr std::uint8_t kBiosClockInterrupt = 0x1A;
inline constexpr std::uint8_t kDosInterrupt = 0x21;

// The registers of a service call: AX, CX and DX as given, every other one
// 0. The record is made whole, a machine word at a time, so that a service
// that copies it whole reads it at once (a record written a field at a time
// makes that copy wait until each field has reached memory).
inline Registers ServiceCallRegisters(std::uint16_t ax, std::uint16_t cx, std::uint16_t dx) {
    static_assert(std::endian::native == std::endian::little && sizeof(Registers) == 16 &&
                      offsetof(Registers, cx) == 4 && offsetof(Registers, dx) == 6,
                  "AX, BX, CX and DX make the first word");
    const std::uint64_t first =
        std::uint64_t{ax} | std::uint64_t{cx} << 32 | std::uint64_t{dx} << 48;
    return std::bit_cast<Registers>(std::array<std::uint64_t, 2>{first, 0});
}

class Interrupts {
public:
    explicit Interrupts(CallGate& gate) : gate_(gate) {}
    virtual ~Interrupts() = default;
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    // Calls interrupt `vector` with `in` and returns the registers it leaves.
    Registers Call(std::uint8_t vector, const Registers& in) {
        gate_.Enter(CallKind::interrupt);
        return DoCall(vector, in);
    }

protected:
    virtual Registers DoCall(std::uint8_t vector, const Registers& in) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
