// Software interrupts with a full register record: INT 1Ah (BIOS real-time
// clock) and INT 21h (DOS).
#pragma once

#include <cstdint>

#include "platform/call_gate.h"
#include "platform/registers.h"

namespace horvil::platform {

inline constexpr std::uint8_t kBiosClockInterrupt = 0x1A;
inline constexpr std::uint8_t kDosInterrupt = 0x21;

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
