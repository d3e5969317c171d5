/*
 * Keeps machine time in two ways: a counter that grows by fixed call costs and requested waits, or
 * a scaled reading of the host's steady clock. The host variant keeps no running total, since
 * every reading is worked out afresh from the start pair, so rounding does not build up. Its wait
 * converts a machine deadline back to a host moment and sleeps until a reading confirms it.
 */
#include "platform/sim/time/time_base.h"

#include <cmath>
#include <thread>
#include <utility>

namespace horvil::sim {

using platform::CallKind;
using std::chrono::microseconds;
using std::chrono::milliseconds;

MachineTime CallCost(CallKind kind) {
    switch (kind) {
        case CallKind::keyboardPoll:
            return milliseconds(1);
        case CallKind::portAccess:
            return microseconds(1);
        case CallKind::interrupt:
            return microseconds(5);
        case CallKind::memoryAccess:
            return microseconds(1);
        case CallKind::screenWrite:
            return microseconds(2);
        case CallKind::fileOperation:
            return microseconds(50);
        case CallKind::commandRun:
            return milliseconds(1);
        case CallKind::other:
            break;
    }
    return microseconds(10);
}

void VirtualTimeBase::LetPass(MachineTime duration) {
    if (duration > MachineTime::zero()) {
        now_ += duration;
    }
}

void VirtualTimeBase::Spend(CallKind kind) {
    now_ += CallCost(kind);
}

HostClock SteadyHostClock() {
    return HostClock{
        .now = [] { return std::chrono::steady_clock::now(); },
        .sleepUntil = [](HostClock::TimePoint when) { std::this_thread::sleep_until(when); },
        .calendarNow = [] { return std::chrono::system_clock::now(); },
    };
}

// Members are initialised in declaration order, so the clock functions are in place before the
// first reading is taken from them.
HostTimeBase::HostTimeBase(MachineTime start, double speed, HostClock host)
    : host_(std::move(host)),
      hostStart_(host_.now()),
      start_(start),
      speed_(speed > 0.0 ? speed : 1.0) {}

MachineTime HostTimeBase::Now() const {
    const auto hostElapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(host_.now() - hostStart_);
    // Rounding down shows only complete microseconds: at speed 4, 250 host ns give 1 us and 249 ns
    // still give 0.
    const auto machineElapsed = static_cast<std::int64_t>(
        std::floor(static_cast<double>(hostElapsed.count()) * speed_ / 1000.0));
    return start_ + microseconds(machineElapsed);
}

void HostTimeBase::LetPass(MachineTime duration) {
    const MachineTime deadline = Now() + duration;
    // The host moment at which the machine reaches the deadline, rounded up;
    // a rounding error in the scale costs another nanosecond per round.
    const auto hostDeadline = static_cast<std::int64_t>(
        std::ceil(static_cast<double>((deadline - start_).count()) * 1000.0 / speed_));
    // The clock is read before each sleep, so a zero or negative duration returns without
    // sleeping.
    for (std::int64_t extra = 0; Now() < deadline; ++extra) {
        host_.sleepUntil(hostStart_ + std::chrono::nanoseconds(hostDeadline + extra));
    }
}

}  // namespace horvil::sim
