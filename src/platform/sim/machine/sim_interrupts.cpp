/*
 * Routes each software interrupt by its vector to one of two handlers given at construction.
 */
#include "platform/sim/machine/sim_interrupts.h"

#include <utility>

namespace horvil::sim {

// Keeps dos by reference, so it must outlive this object.
SimInterrupts::SimInterrupts(platform::CallGate& gate, BiosClockCall biosClock, DosServices& dos)
    : platform::Interrupts(gate), biosClock_(std::move(biosClock)), dos_(dos) {}

platform::Registers SimInterrupts::DoCall(std::uint8_t vector, const platform::Registers& in) {
    switch (vector) {
        case platform::kBiosClockInterrupt:
            return biosClock_(in);
        case platform::kDosInterrupt:
            return dos_.Call(in);
        default: {
            platform::Registers out = in;
            // Sets carry on top of whatever flags the caller passed in.
            out.flags |= platform::kCarryFlag;
            return out;
        }
    }
}

}  // namespace horvil::sim
