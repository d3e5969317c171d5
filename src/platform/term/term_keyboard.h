// The keyboard of the terminal: curses keys as the BIOS delivers them.
//
// A poll first brings the screen up to date, takes a key that is waiting,
// and otherwise blocks until a key comes, the terminal is resized, or the
// wait is over, so that the system's polling loops leave the processor idle.
// How long it waits depends on what the program did since its previous poll:
// - it read a clock (it made a call to the machine's ports, interrupts or
//   memory): its loop waits for a clock, and nothing it shows can change
//   before the next moment one of the machine's clocks moves on, which the
//   front end's `untilClockChange` gives in host time (at most
//   `kLongestWait`, so that the screen is brought up to date at least four
//   times a second whatever the clocks do);
// - it read none: its loop is paced by its own polls (the line editor's
//   cursor blinks once per 1000 polls), and the wait is 1 ms, as it is
//   without `untilClockChange`.
// When the terminal has gone (its input hangs up or keeps reporting end of
// file), the keyboard says so once through a callback and a flag and from
// then on only lets the millisecond pass. It is made after the terminal has
// started and goes before it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/keyboard.h"
#include "platform/term/renderer.h"

namespace horvil::term {

// The key that curses reports as `key`: a key code (KEY_F(1), KEY_UP, ...)
// when `isKeyCode`, else a Unicode character. Nothing for keys the PC has no
// code for.
std::optional<platform::KeyPress> KeyPressOf(int key, bool isKeyCode);

class TermKeyboard final : public platform::Keyboard {
public:
    // Failures in a row after which the terminal counts as gone.
    static constexpr int kFailuresUntilGone = 3;
    // The wait of a poll in a loop paced by its polls.
    static constexpr std::chrono::milliseconds kPollPace{1};
    // The longest wait of a poll in a loop that waits for a clock.
    static constexpr std::chrono::milliseconds kLongestWait{250};
    // The host time until the next moment a clock of the machine moves on.
    using UntilClockChange = std::function<std::chrono::nanoseconds()>;

    TermKeyboard(platform::CallGate& gate, Renderer& renderer,
                 std::function<void()> onTerminalGone = {}, UntilClockChange untilClockChange = {});
    bool terminalGone() const { return gone_; }

protected:
    std::optional<platform::KeyPress> DoPoll(platform::KeyRead read) override;

private:
    struct Read {
        bool arrived = false;
        std::optional<platform::KeyPress> key;
    };
    Read ReadWaiting();
    void NoteFailure();
    // How long a poll may wait for a key (see the top of this file).
    std::chrono::nanoseconds WaitTime(bool readClock) const;

    Renderer& renderer_;
    std::function<void()> onTerminalGone_;
    UntilClockChange untilClockChange_;
    int failures_ = 0;
    bool mayHoldKeys_ = true;
    unsigned pollsSinceRead_ = 0;
    bool gone_ = false;
};

}  // namespace horvil::term
