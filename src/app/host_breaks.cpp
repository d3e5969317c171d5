#include "app/host_breaks.h"

#include <signal.h>
#include <time.h>

#include <array>
#include <atomic>

#include "platform/term/terminal_restore.h"

namespace horvil::app {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr long long kNanosecondsPerSecond = 1'000'000'000;
constexpr long long kStuckAfterNanoseconds = 2 * kNanosecondsPerSecond;

// What the signal handler sets; see the header for why it is static.
struct SignalState {
    std::atomic<int> interrupts{0};
    std::atomic<int> endRequests{0};
    // When the oldest signal that no poll has taken yet came; 0 when none.
    std::atomic<long long> waitingSince{0};
    std::array<struct sigaction, kSignals.size()> previous{};
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

SignalState& Signals() {
    static SignalState state;
    return state;
}

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

extern "C" void NoteBreakSignal(int signalNumber) {
    SignalState& state = Signals();
    const long long now = MonotonicNanoseconds();
    long long expected = 0;
    if (!state.waitingSince.compare_exchange_strong(expected, now) &&
        now - expected >= kStuckAfterNanoseconds) {
        // Nothing has polled for a while: the process ends by the signal.
        term::RestoreTerminalNow();
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    if (signalNumber == SIGINT) {
        state.interrupts.fetch_add(1);
    } else {
        state.endRequests.fetch_add(1);
    }
}

}  // namespace

HostBreakWatch::HostBreakWatch(Clock now) : now_(std::move(now)) {
    SignalState& state = Signals();
    state.interrupts = 0;
    state.endRequests = 0;
    state.waitingSince = 0;
    struct sigaction action {};
    action.sa_handler = NoteBreakSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &state.previous[i]);
        // A signal the process was started to ignore (nohup) stays ignored.
        if (state.previous[i].sa_handler != SIG_IGN ||
            (state.previous[i].sa_flags & SA_SIGINFO) != 0) {
            sigaction(kSignals[i], &action, nullptr);
        }
    }
}

HostBreakWatch::~HostBreakWatch() {
    SignalState& state = Signals();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &state.previous[i], nullptr);
    }
}

platform::BreakKind HostBreakWatch::Check(bool breakKey) {
    SignalState& state = Signals();
    const int interrupts = state.interrupts.exchange(0);
    if (state.endRequests.exchange(0) > 0) {
        hostEnding_ = true;
    }
    state.waitingSince = 0;
    int controlC = interrupts + (breakKey ? 1 : 0);
    if (controlC > 0) {
        const auto now = now_();
        // Two that arrived together are a repeat as well.
        if (controlC > 1 || (lastInterrupt_ && now - *lastInterrupt_ < kRepeatWindow)) {
            return platform::BreakKind::repeated;
        }
        lastInterrupt_ = now;
        return platform::BreakKind::once;
    }
    return hostEnding_ ? platform::BreakKind::once : platform::BreakKind::none;
}

}  // namespace horvil::app
