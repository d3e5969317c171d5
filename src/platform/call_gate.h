// The entry every platform service passes through before it does its work.
//
// A platform call first lets machine time pass by the call's cost (on virtual
// time; real time passes by itself) and then delivers the timer ticks that are
// due: one call of the registered handler per whole second of the program
// start's real time since the handler was registered. The handler is never
// re-entered: calls it makes itself deliver nothing. So a tick always falls
// between two steps of the program, without threads or locks.
//
// The gate also counts the calls that reach the machine's own parts (ports,
// interrupts, memory), the only ways a program reads the machine's clocks: a
// keyboard can tell from the count whether the program looked at a clock
// between two polls, and so whether its wait loop waits for a clock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace horvil::platform {

// What kind of call is being made; the time base prices each kind.
enum class CallKind : std::uint8_t {
    keyboardPoll,
    portAccess,
    interrupt,
    memoryAccess,
    screenWrite,
    fileOperation,
    commandRun,
    other,
};

// Seconds since the program start as a monotonic count of microseconds,
// independent of every clock of the machine.
class RealTime {
public:
    // The price of each kind of call, in the order of CallKind.
    using CallCosts = std::array<std::chrono::microseconds, 8>;

    // A count that each call moves by its price (the sum stops at the ends
    // of the count's range); empty for a time that is not such a count.
    struct CallCounter {
        std::chrono::microseconds* count = nullptr;
        CallCosts costs{};

        // Moves the count by the price of `kind` and gives its new value.
        std::chrono::microseconds Move(CallKind kind) const {
            const std::chrono::microseconds cost = costs[static_cast<std::size_t>(kind)];
            std::chrono::microseconds::rep sum = 0;
            if (__builtin_add_overflow(count->count(), cost.count(), &sum)) {
                *count = cost.count() > 0 ? std::chrono::microseconds::max()
                                          : std::chrono::microseconds::min();
            } else {
                *count = std::chrono::microseconds(sum);
            }
            return *count;
        }
    };

    virtual ~RealTime() = default;
    // Microseconds of real time since the program start.
    virtual std::chrono::microseconds Elapsed() const = 0;
    // Lets the cost of one call of this kind pass (virtual time), or nothing.
    virtual void Spend(CallKind kind) = 0;
    // Spend, then Elapsed: what the gate does for every call. A time that is
    // a plain count moved by each call's cost does it here, inline.
    std::chrono::microseconds SpendThenElapsed(CallKind kind) {
        if (counter_.count != nullptr) {
            return counter_.Move(kind) - origin_;
        }
        Spend(kind);
        return Elapsed();
    }

    // The count of a time that is one, and the program start's moment on it.
    const CallCounter& Counter() const { return counter_; }
    std::chrono::microseconds Origin() const { return origin_; }

protected:
    // From now on the time is `*count` less `origin`, and each call moves the
    // count by its price in `costs`; `count` outlives this time. (Made when
    // the time is made: a gate takes the counter once, when it is made over
    // the time.)
    void CountCalls(std::chrono::microseconds* count, const CallCosts& costs,
                    std::chrono::microseconds origin) {
        counter_ = CallCounter{.count = count, .costs = costs};
        origin_ = origin;
    }
    // The program start's moment on the count, when it moves.
    void SetOrigin(std::chrono::microseconds origin) { origin_ = origin; }

private:
    CallCounter counter_;
    std::chrono::microseconds origin_{0};
};

// Registration and delivery of the once-a-second tick.
class TickDelivery {
public:
    using Handler = std::function<void()>;

    // Starts the ticks: the first is due one whole second after `now`.
    // A second registration replaces the handler and restarts the count.
    void Register(Handler handler, std::chrono::microseconds now);
    // Stops the ticks.
    void Unregister();
    bool Registered() const { return static_cast<bool>(handler_); }
    // Calls the handler once for every whole second due by `now` that has not
    // been delivered, unless the handler is running already.
    void DeliverDue(std::chrono::microseconds now) {
        // Nearly every call comes between two seconds: nothing is due.
        if (now < nextDue_) {
            return;
        }
        DeliverSeconds(now);
    }
    // When the next tick not yet delivered falls due; nothing without a
    // handler. (Inline: a keyboard asks at every poll.)
    std::optional<std::chrono::microseconds> NextDue() const {
        if (!handler_) {
            return std::nullopt;
        }
        return start_ + std::chrono::seconds(delivered_ + 1);
    }

private:
    // The calls due by `now`, made one after another.
    void DeliverSeconds(std::chrono::microseconds now);
    // The moment the next undelivered second is due; the latest moment there
    // is while no handler is registered.
    void ScheduleNext();

    Handler handler_;
    std::chrono::microseconds start_{0};
    std::int64_t delivered_ = 0;
    std::chrono::microseconds nextDue_ = std::chrono::microseconds::max();
    bool running_ = false;
};

// The gate itself: one per program start, shared by all its services.
class CallGate {
public:
    CallGate(RealTime& realTime, TickDelivery& ticks)
        : realTime_(realTime), ticks_(ticks), counter_(realTime.Counter()) {}
    void Enter(CallKind kind) {
        if (kind == CallKind::portAccess || kind == CallKind::interrupt ||
            kind == CallKind::memoryAccess) {
            ++machineCalls_;
        }
        // A counted time moves here, by the gate's own copy of its counter:
        // the call follows one pointer less.
        if (counter_.count != nullptr) {
            ticks_.DeliverDue(counter_.Move(kind) - realTime_.Origin());
            return;
        }
        ticks_.DeliverDue(realTime_.SpendThenElapsed(kind));
    }
    RealTime& realTime() { return realTime_; }
    TickDelivery& ticks() { return ticks_; }
    // The calls so far that reached the machine's ports, interrupts or memory.
    std::uint64_t machineCalls() const { return machineCalls_; }

private:
    RealTime& realTime_;
    TickDelivery& ticks_;
    const RealTime::CallCounter counter_;
    std::uint64_t machineCalls_ = 0;
};

}  // namespace horvil::platform
