// The software interrupts of the simulated PC: INT 1Ah goes to the BIOS
// clock services, INT 21h to DOS. Any other vector does nothing and returns
// the registers as they came with the carry flag set.
#pragma once

#include <cstdint>

#include "platform/interrupts.h"
#include "platform/sim/dos/dos_clock.h"
#include "platform/sim/dos/dos_services.h"

namespace horvil::sim {

class SimInterrupts final : public platform::Interrupts {
public:
    SimInterrupts(platform::CallGate& gate, BiosClockCall biosClock, DosServices& dos);

protected:
    platform::Registers DoCall(std::uint8_t vector, const platform::Registers& in) override;

private:
    BiosClockCall biosClock_;
    DosServices& dos_;
};

}  // namespace horvil::sim
