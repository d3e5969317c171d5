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

#include <chrono>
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
    virtual ~RealTime() = default;
    // Microseconds of real time since the program start.
    virtual std::chrono::microseconds Elapsed() const = 0;
    // Lets the cost of one call of this kind pass (virtual time), or nothing.
    virtual void Spend(CallKind kind) = 0;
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
    void DeliverDue(std::chrono::microseconds now);
    // When the next tick not yet delivered falls due; nothing without a
    // handler.
    std::optional<std::chrono::microseconds> NextDue() const;

private:
    Handler handler_;
    std::chrono::microseconds start_{0};
    std::int64_t delivered_ = 0;
    bool running_ = false;
};

// The gate itself: one per program start, shared by all its services.
class CallGate {
public:
    CallGate(RealTime& realTime, TickDelivery& ticks) : realTime_(realTime), ticks_(ticks) {}
    void Enter(CallKind kind) {
        if (kind == CallKind::portAccess || kind == CallKind::interrupt ||
            kind == CallKind::memoryAccess) {
            ++machineCalls_;
        }
        realTime_.Spend(kind);
        ticks_.DeliverDue(realTime_.Elapsed());
    }
    RealTime& realTime() { return realTime_; }
    TickDelivery& ticks() { return ticks_; }
    // The calls so far that reached the machine's ports, interrupts or memory.
    std::uint64_t machineCalls() const { return machineCalls_; }

private:
    RealTime& realTime_;
    TickDelivery& ticks_;
    std::uint64_t machineCalls_ = 0;
};

}  // namespace horvil::platform
