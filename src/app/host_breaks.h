// The operator's breaks as the host delivers them, for the keyboard of either
// front end (see platform/keyboard.h):
// - Ctrl-C: the byte 03h from a terminal in raw mode, or SIGINT (a terminal
//   that is not in raw mode, or `kill -INT`). Ctrl-Break: a terminal emulator
//   sends nothing of its own for it; a break condition on the line reads as
//   the byte 00h in raw mode, as Ctrl-@ and Ctrl-Space do, and 00h is taken
//   as Ctrl-Break. A Ctrl-C (either kind) within 2 s of host time of the one
//   before is the repeated break that stops the program start at once.
// - SIGTERM and SIGHUP, and a terminal whose input has gone, ask the program
//   to end with nobody at the keyboard: every poll from then on is a break,
//   so the run ends its own way and each of its waits for a key ends.
//
// The signals are caught for the life of the watch, the actions before it put
// back after. The signal handler's state is the one piece of mutable state of
// static duration here (a handler can reach nothing else): counters it sets
// and polls take, lock-free atomics, so the handler is async-signal-safe. A
// signal that comes while an earlier one has waited 2 s for a poll finds a
// program that no longer reads its keyboard: the handler puts the terminal
// back and lets the signal end the process.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/keyboard.h"

namespace horvil::app {

class HostBreakWatch final : public platform::BreakWatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // How close a second Ctrl-C must follow the first to stop at once.
    static constexpr std::chrono::seconds kRepeatWindow{2};

    explicit HostBreakWatch(Clock now = &std::chrono::steady_clock::now);
    ~HostBreakWatch() override;
    HostBreakWatch(const HostBreakWatch&) = delete;
    HostBreakWatch& operator=(const HostBreakWatch&) = delete;

    platform::BreakKind Check(bool breakKey) override;
    // The host asks the program to end (the terminal has gone).
    void HostEnds() { hostEnding_ = true; }
    // Whether the host has asked the program to end.
    bool hostEnding() const { return hostEnding_; }

private:
    Clock now_;
    std::optional<std::chrono::steady_clock::time_point> lastInterrupt_;
    bool hostEnding_ = false;
};

}  // namespace horvil::app
