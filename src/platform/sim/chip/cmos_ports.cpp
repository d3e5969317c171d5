#include "platform/sim/chip/cmos_ports.h"

namespace horvil::sim {
namespace {

bool IsTimerPort(std::uint16_t port) {
    return port == kTimerChannel2Port || port == kTimerControlPort || port == kSystemControlPort;
}

}  // namespace

bool CmosPorts::Answers(std::uint16_t port) {
    return port == platform::kCmosIndexPort || port == platform::kCmosDataPort ||
           IsTimerPort(port);
}

std::uint8_t CmosPorts::DoIn(std::uint16_t port) {
    if (port == platform::kCmosDataPort) {
        return chip_.Read(chip_.Selected(), clock_.Now());
    }
    if (IsTimerPort(port)) {
        return timer_.In(port, clock_.Now());
    }
    return kOpenBusByte;
}

void CmosPorts::DoOut(std::uint16_t port, std::uint8_t value) {
    if (port == platform::kCmosIndexPort) {
        chip_.Select(value);
    } else if (port == platform::kCmosDataPort) {
        chip_.Write(chip_.Selected(), value, clock_.Now());
    } else if (IsTimerPort(port)) {
        timer_.Out(port, value, clock_.Now());
    }
}

}  // namespace horvil::sim
