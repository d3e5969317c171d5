/*
 * Turns port accesses into chip accesses: the index port leaves a selection in the chip, and data
 * port accesses use it until another replaces it.
 */
#include "platform/sim/chip/cmos_ports.h"

namespace horvil::sim {

std::uint8_t CmosPorts::DoIn(std::uint16_t port) {
    if (port == platform::kCmosDataPort) {
        return chip_.Read(chip_.Selected(), clock_.Now());
    }
    return kOpenBusByte;
}

void CmosPorts::DoOut(std::uint16_t port, std::uint8_t value) {
    if (port == platform::kCmosIndexPort) {
        chip_.Select(value);
    } else if (port == platform::kCmosDataPort) {
        chip_.Write(chip_.Selected(), value, clock_.Now());
    }
}

}  // namespace horvil::sim
