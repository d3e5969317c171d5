/*
 * Routes port accesses to the clock chip and the interval timer, giving each timed access the
 * current machine time, with a short path for reads of the chip's data port when that time is a
 * counter readable in place.
 */
#include "platform/sim/chip/cmos_ports.h"

namespace horvil::sim {
namespace {

bool IsTimerPort(std::uint16_t port) {
    return port == kTimerChannel2Port || port == kTimerControlPort || port == kSystemControlPort;
}

}  // namespace

bool CmosPorts::Answers(std::uint16_t port) {
    // The index port counts as answered because writes to it select a register, though reading it
    // gives the open bus byte.
    return port == platform::kCmosIndexPort || port == platform::kCmosDataPort || IsTimerPort(port);
}

std::uint8_t CmosPorts::DoIn(std::uint16_t port) {
    // The chip's data port on virtual time, nearly every read, needs no call
    // of the clock.
    if (port == platform::kCmosDataPort && countedNow_ != nullptr) {
        return chip_.Read(chip_.Selected(), *countedNow_);
    }
    return InAtClock(port);
}

std::uint8_t CmosPorts::InAtClock(std::uint16_t port) {
    if (port == platform::kCmosDataPort) {
        return chip_.Read(chip_.Selected(), Now());
    }
    if (IsTimerPort(port)) {
        return timer_.In(port, Now());
    }
    return kOpenBusByte;
}

void CmosPorts::DoOut(std::uint16_t port, std::uint8_t value) {
    if (port == platform::kCmosIndexPort) {
        chip_.Select(value);
        return;
    }
    OutAtClock(port, value);
}

void CmosPorts::OutAtClock(std::uint16_t port, std::uint8_t value) {
    if (port == platform::kCmosDataPort) {
        chip_.Write(chip_.Selected(), value, Now());
    } else if (IsTimerPort(port)) {
        timer_.Out(port, value, Now());
    }
}

// The select-and-read pair takes the short way; other pairs run as two ordinary accesses. Either
// way the gate is entered before the read takes its time, so any time that passes there counts.
std::uint8_t CmosPorts::DoOutThenIn(std::uint16_t outPort, std::uint8_t value,
                                    std::uint16_t inPort) {
    if (outPort == platform::kCmosIndexPort && inPort == platform::kCmosDataPort) {
        chip_.Select(value);
        EnterGate();
        return chip_.Read(chip_.Selected(), Now());
    }
    DoOut(outPort, value);
    EnterGate();
    return DoIn(inPort);
}

}  // namespace horvil::sim
