// The simulated PC's I/O ports: the real-time clock chip behind the index
// port 70h and the data port 71h, and channel 2 of the interval timer on
// ports 42h, 43h and 61h.
//
// A write to 70h selects the chip register (bit 7, the NMI mask on a real
// machine, is ignored); 71h then reads or writes the selected register at the
// machine time of the access. The timer's ports count on the same machine
// time. Every other port reads FFh and ignores writes, and so does a read of
// 70h.
#pragma once

#include <cstdint>

#include "platform/ports.h"
#include "platform/sim/chip/interval_timer.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

inline constexpr std::uint8_t kOpenBusByte = 0xFF;

class CmosPorts final : public platform::Ports {
public:
    CmosPorts(platform::CallGate& gate, RtcChip& chip, const MachineClock& clock)
        : Ports(gate), chip_(chip), clock_(clock), countedNow_(clock.CallCount()) {}

    // Whether a part of the machine stands behind `port` (the others read
    // the open bus).
    static bool Answers(std::uint16_t port);

protected:
    std::uint8_t DoIn(std::uint16_t port) override;
    void DoOut(std::uint16_t port, std::uint8_t value) override;
    // A register selected at 70h and read at 71h is read here without a
    // dispatch of either access.
    std::uint8_t DoOutThenIn(std::uint16_t outPort, std::uint8_t value,
                             std::uint16_t inPort) override;

private:
    // DoIn of every access but a read of 71h on virtual time. (Out of line,
    // so that the read of 71h sets up no frame of its own.)
    [[gnu::noinline]] std::uint8_t InAtClock(std::uint16_t port);
    // DoOut of every access but a select at 70h, out of line for the same
    // reason.
    [[gnu::noinline]] void OutAtClock(std::uint16_t port, std::uint8_t value);
    // The machine time of an access: on virtual time the count, read in
    // place.
    MachineTime Now() const { return countedNow_ != nullptr ? *countedNow_ : clock_.Now(); }

    RtcChip& chip_;
    const MachineClock& clock_;
    const MachineTime* countedNow_;
    IntervalTimer timer_;
};

}  // namespace horvil::sim
