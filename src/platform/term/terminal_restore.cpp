/*
 * Keeps one process-wide record of how to put a terminal back and uses it from signal handlers and
 * at exit. ArmTerminalRestore fills the record and installs the handlers, SetTerminalResetBytes
 * adds the screen bytes later, and DisarmTerminalRestore hands the signals back. Both endings go
 * through RestoreTerminalNow, where the armed flag lets the work happen once per arming. Changes
 * from ordinary code are made under a SignalBlock, so a handler does not see them half done.
 */
#include "platform/term/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace horvil::term {

namespace {

constexpr std::array<int, 9> kSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                         SIGABRT, SIGBUS,  SIGFPE, SIGILL};
constexpr std::size_t kResetCapacity = 255;

// What the handlers need; see the header for why this is static.
struct RestoreState {
    // Read and cleared inside handlers, hence the type that is accessed in one piece.
    volatile sig_atomic_t armed = 0;
    int fd = -1;
    termios saved{};
    std::array<char, kResetCapacity> reset{};
    volatile std::size_t resetLength = 0;
    // This and `installed` run parallel to kSignals: entry i belongs to kSignals[i].
    std::array<struct sigaction, kSignals.size()> previous{};
    std::array<bool, kSignals.size()> installed{};
    bool exitHandlerRegistered = false;
};

RestoreState& State() {
    // ArmTerminalRestore calls this before it installs a handler, so the first construction does
    // not happen inside one.
    static RestoreState state;
    return state;
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        // A short write continues with the rest; an error or a zero ends the attempt, so the loop
        // cannot hang a dying process.
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

extern "C" void RestoreAndDeliverAgain(int signalNumber) {
    RestoreTerminalNow();
    RestoreState& state = State();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == signalNumber && state.installed[i]) {
            sigaction(signalNumber, &state.previous[i], nullptr);
            state.installed[i] = false;
        }
    }
    // Blocked until the handler returns; then the previous action takes it.
    raise(signalNumber);
}

extern "C" void RestoreAtExit() {
    RestoreTerminalNow();
}

// Blocks the handled signals for the life of the object.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signalNumber : kSignals) {
            sigaddset(&blocked, signalNumber);
        }
        // The old mask is saved and put back, so signals the caller had blocked already stay
        // blocked.
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

bool IsBreakSignal(int signalNumber) {
    return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
}

void ArmTerminalRestore(int fd, const termios& saved, EndingSignals ending) {
    RestoreState& state = State();
    const SignalBlock block;
    state.fd = fd;
    state.saved = saved;
    state.resetLength = 0;
    state.armed = 1;
    if (!state.exitHandlerRegistered) {
        // atexit gives 0 on success; after a failure the next arming tries again.
        state.exitHandlerRegistered = std::atexit(RestoreAtExit) == 0;
    }
    struct sigaction action {};
    action.sa_handler = RestoreAndDeliverAgain;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // A second arming must skip signals already taken, or our own handler would be saved as
        // the previous action and raise would come back to it.
        if (state.installed[i] ||
            (ending == EndingSignals::breaksLeftToFrontEnd && IsBreakSignal(kSignals[i]))) {
            continue;
        }
        struct sigaction current {};
        sigaction(kSignals[i], nullptr, &current);
        // sa_handler is meaningful only without SA_SIGINFO, so the flag is checked too.
        if (current.sa_handler == SIG_IGN && (current.sa_flags & SA_SIGINFO) == 0) {
            continue;
        }
        state.previous[i] = current;
        state.installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void SetTerminalResetBytes(std::string_view bytes) {
    RestoreState& state = State();
    const SignalBlock block;
    // Longer input is cut: of 300 bytes the first 255 are kept.
    const std::size_t length = std::min(bytes.size(), kResetCapacity);
    std::copy_n(bytes.data(), length, state.reset.data());
    state.resetLength = length;
}

void DisarmTerminalRestore() {
    RestoreState& state = State();
    const SignalBlock block;
    // The exit handler stays registered for good; with this at 0 it does nothing.
    state.armed = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (state.installed[i]) {
            sigaction(kSignals[i], &state.previous[i], nullptr);
            state.installed[i] = false;
        }
    }
}

void RestoreTerminalNow() {
    RestoreState& state = State();
    if (state.armed == 0) {
        return;
    }
    // Cleared before the work, so a second signal arriving during the write does not start it
    // again.
    state.armed = 0;
    WriteAll(state.fd, state.reset.data(), state.resetLength);
    // TCSADRAIN lets the reset bytes go out before the settings change.
    tcsetattr(state.fd, TCSADRAIN, &state.saved);
}

}  // namespace horvil::term
