// Machine time: the one monotonic count of microseconds that drives the
// simulated PC's real-time clock chip, the BIOS tick count and the program's
// timer tick.
//
// A machine runs on one of two time bases. Virtual time moves only when a
// platform call is made (each call kind has a fixed small cost) or when the
// machine lets time pass, so a scripted run is exact and repeatable and a
// wait costs no host time. Host time follows the host's steady clock, `speed`
// times faster. Both start at a given machine time, so a machine resumes
// where its saved state left it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/call_gate.h"

namespace horvil::sim {

// Microseconds of machine time since the machine was made.
using MachineTime = std::chrono::microseconds;

// The latest machine time a saved machine may hold: 2^62 us, about 146,000
// years. From there a machine runs on for longer than any host keeps it
// before its time could leave the 64-bit range.
inline constexpr MachineTime kLatestMachineTime{std::int64_t{1} << 62};

// Sums and differences of machine times that stop at the ends of the 64-bit
// range instead of overflowing: times that come from outside (a machine
// file, a key script's wait) may lie anywhere in it.
// (Inline: every platform call and every access of the clock chip takes them.)
inline MachineTime SaturatingAdd(MachineTime a, MachineTime b) {
    MachineTime::rep sum = 0;
    if (__builtin_add_overflow(a.count(), b.count(), &sum)) {
        return b.count() > 0 ? MachineTime::max() : MachineTime::min();
    }
    return MachineTime(sum);
}
inline MachineTime SaturatingSubtract(MachineTime a, MachineTime b) {
    MachineTime::rep difference = 0;
    if (__builtin_sub_overflow(a.count(), b.count(), &difference)) {
        return b.count() < 0 ? MachineTime::max() : MachineTime::min();
    }
    return MachineTime(difference);
}

// What one platform call costs on virtual time. A keyboard poll that finds
// no key is the slowest thing a program's wait loop does (1 ms); a port or
// memory access is one bus cycle's order (1 us); an interrupt call 5 us; a
// screen call 2 us; a file operation 50 us (a diskette or network drive is
// slower, but no caller depends on it); starting a command 1 ms; anything
// else 10 us.
namespace detail {
// CallCost's prices, by kind in the order of CallKind.
inline constexpr platform::RealTime::CallCosts kCallCosts = {
    std::chrono::milliseconds(1),   // keyboardPoll
    std::chrono::microseconds(1),   // portAccess
    std::chrono::microseconds(5),   // interrupt
    std::chrono::microseconds(1),   // memoryAccess
    std::chrono::microseconds(2),   // screenWrite
    std::chrono::microseconds(50),  // fileOperation
    std::chrono::milliseconds(1),   // commandRun
    std::chrono::microseconds(10),  // other
};
static_assert(static_cast<std::size_t>(platform::CallKind::other) + 1 == kCallCosts.size(),
              "a price for every kind of call");
}  // namespace detail
constexpr MachineTime CallCost(platform::CallKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < detail::kCallCosts.size() ? detail::kCallCosts[index]
                                             : std::chrono::microseconds(10);
}

// Between two program starts on virtual time, a warm boot takes this long.
inline constexpr MachineTime kVirtualBootTime = std::chrono::seconds(3);

// The machine's clock, whichever base runs it.
class MachineClock {
public:
    virtual ~MachineClock() = default;
    MachineClock() = default;
    MachineClock(const MachineClock&) = delete;
    MachineClock& operator=(const MachineClock&) = delete;

    // (Inline on virtual time: nearly every part of the machine asks at
    // each of its calls.)
    MachineTime Now() const { return callsCounted_ ? countedNow_ : DoNow(); }
    // Returns when `duration` of machine time has passed.
    virtual void LetPass(MachineTime duration) = 0;
    // Lets the cost of one platform call pass: its cost on virtual time,
    // nothing on host time (the call takes what it takes).
    virtual void Spend(platform::CallKind kind) = 0;
    // The count of a clock whose time is the sum of the calls' costs (and
    // what it lets pass), for the program time to move at each call; nothing
    // for a clock that follows the host.
    MachineTime* CallCount() { return callsCounted_ ? &countedNow_ : nullptr; }
    const MachineTime* CallCount() const { return callsCounted_ ? &countedNow_ : nullptr; }
    // Lets `duration` of the machine's own computing pass (the instructions
    // of the x86 core): on virtual time the clock moves by it, on host time
    // nothing (the host's computing takes what it takes).
    virtual void Compute(MachineTime duration) = 0;
    // A keyboard poll found nothing: on host time the machine rests
    // `duration` (the program waits without spinning); on virtual time
    // nothing, the poll's own cost being its time.
    virtual void Idle(MachineTime duration) = 0;
    // The host's calendar time, which a machine's saved state is stamped
    // with so that the chip can run on by the host time that passes until
    // the machine is opened again.
    virtual std::chrono::system_clock::time_point CalendarNow() const = 0;
    // The host time from now until machine time `when`: how long a wait for
    // it lasts. Zero once it has come, and always on virtual time.
    virtual std::chrono::nanoseconds HostTimeUntil(MachineTime when) const = 0;

    // `hook` runs before LetPass stands still on the host (a front end
    // shows its screen first); Idle, a keyboard's own rest, does not run it.
    void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

protected:
    void BeforeWait() const {
        if (beforeWait_) {
            beforeWait_();
        }
    }

    // The time of a clock that does not count the calls' costs.
    virtual MachineTime DoNow() const = 0;

    // A clock whose time is the sum of the calls' costs (and what it lets
    // pass) keeps that time in countedNow_.
    explicit MachineClock(MachineTime countedStart)
        : callsCounted_(true), countedNow_(countedStart) {}

    bool callsCounted_ = false;
    MachineTime countedNow_{0};

private:
    std::function<void()> beforeWait_;
};

// The host's clocks as the time bases see them; tests replace them.
struct HostClock {
    using TimePoint = std::chrono::steady_clock::time_point;
    std::function<TimePoint()> now;
    std::function<void(TimePoint)> sleepUntil;
    std::function<std::chrono::system_clock::time_point()> calendarNow;
};
// The host's own steady clock, sleep and calendar clock.
HostClock SteadyHostClock();

// The real time of one program start: elapsed machine time since the start,
// and the call costs of its platform calls.
class ProgramTime final : public platform::RealTime {
public:
    explicit ProgramTime(MachineClock& clock) : clock_(&clock), start_(clock.Now()) {
        // On virtual time the gate moves the clock's count itself.
        if (MachineTime* count = clock.CallCount()) {
            CountCalls(count, detail::kCallCosts, start_);
        }
    }
    std::chrono::microseconds Elapsed() const override { return clock_->Now() - start_; }
    void Spend(platform::CallKind kind) override { clock_->Spend(kind); }
    MachineTime start() const { return start_; }
    // A new program start begins now.
    void Restart() {
        start_ = clock_->Now();
        SetOrigin(start_);
    }

private:
    MachineClock* clock_;
    MachineTime start_;
};

class VirtualTimeBase final : public MachineClock {
public:
    explicit VirtualTimeBase(MachineTime start, HostClock host = SteadyHostClock())
        : MachineClock(start), host_(std::move(host)) {}
    void LetPass(MachineTime duration) override;
    void Spend(platform::CallKind kind) override {
        countedNow_ = SaturatingAdd(countedNow_, CallCost(kind));
    }
    void Compute(MachineTime duration) override { LetPass(duration); }
    void Idle(MachineTime) override {}
    std::chrono::system_clock::time_point CalendarNow() const override {
        return host_.calendarNow();
    }
    std::chrono::nanoseconds HostTimeUntil(MachineTime) const override {
        return std::chrono::nanoseconds::zero();
    }

private:
    MachineTime DoNow() const override { return countedNow_; }

    HostClock host_;
};

class HostTimeBase final : public MachineClock {
public:
    // Machine time `start` now, running `speed` times as fast as the host's
    // clock (a speed of 0 or below counts as 1).
    explicit HostTimeBase(MachineTime start, double speed = 1.0,
                          HostClock host = SteadyHostClock());
    // Sleeps until the host moment at which the machine time reaches the
    // deadline, so that short waits do not add up their oversleeping.
    void LetPass(MachineTime duration) override;
    void Spend(platform::CallKind) override {}
    void Compute(MachineTime) override {}
    void Idle(MachineTime duration) override { SleepFor(duration); }
    std::chrono::system_clock::time_point CalendarNow() const override {
        return host_.calendarNow();
    }
    // Rounded up to the nanosecond, so that a wait of it never ends early.
    std::chrono::nanoseconds HostTimeUntil(MachineTime when) const override;
    double speed() const { return speed_; }

private:
    MachineTime DoNow() const override;
    void SleepFor(MachineTime duration);

    HostClock host_;
    HostClock::TimePoint hostStart_;
    MachineTime start_;
    double speed_;
};

}  // namespace horvil::sim
