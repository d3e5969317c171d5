#include "platform/sim/time/time_base.h"

#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace horvil::sim {

using platform::CallKind;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

using Count = MachineTime::rep;

// A count of a double, stopped at the ends of the 64-bit range (the cast
// alone is undefined past them); NaN counts as 0.
Count SaturatedCount(double value) {
    constexpr double kLimit = 9.2233720368547758e18;  // 2^63
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<Count>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<Count>::min();
    }
    return static_cast<Count>(value);
}

}  // namespace

void VirtualTimeBase::LetPass(MachineTime duration) {
    if (duration > MachineTime::zero()) {
        countedNow_ = SaturatingAdd(countedNow_, duration);
    }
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

MachineTime HostTimeBase::DoNow() const {
    const auto hostElapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(host_.now() - hostStart_);
    const Count machineElapsed =
        SaturatedCount(std::floor(static_cast<double>(hostElapsed.count()) * speed_ / 1000.0));
    return SaturatingAdd(start_, microseconds(machineElapsed));
}

std::chrono::nanoseconds HostTimeBase::HostTimeUntil(MachineTime when) const {
    const MachineTime left = SaturatingSubtract(when, Now());
    if (left <= MachineTime::zero()) {
        return std::chrono::nanoseconds::zero();
    }
    return std::chrono::nanoseconds(
        SaturatedCount(std::ceil(static_cast<double>(left.count()) * 1000.0 / speed_)));
}

void HostTimeBase::LetPass(MachineTime duration) {
    if (duration > MachineTime::zero()) {
        BeforeWait();
    }
    SleepFor(duration);
}

void HostTimeBase::SleepFor(MachineTime duration) {
    const MachineTime deadline = SaturatingAdd(Now(), duration);
    // The host moment at which the machine reaches the deadline, rounded up;
    // a rounding error in the scale costs another nanosecond per round. A
    // deadline past the host clock's range is waited for in its last moment.
    const Count hostDeadline = SaturatedCount(std::ceil(
        static_cast<double>(SaturatingSubtract(deadline, start_).count()) * 1000.0 / speed_));
    using HostTicks = HostClock::TimePoint::duration;
    const Count hostStart = hostStart_.time_since_epoch().count();
    for (Count extra = 0; Now() < deadline; ++extra) {
        const Count offset =
            std::chrono::duration_cast<HostTicks>(std::chrono::nanoseconds(hostDeadline)).count();
        Count when = 0;
        if (__builtin_add_overflow(hostStart, offset, &when) ||
            __builtin_add_overflow(when, extra, &when)) {
            when = std::numeric_limits<Count>::max();
        }
        host_.sleepUntil(HostClock::TimePoint(HostTicks(when)));
    }
}

}  // namespace horvil::sim
