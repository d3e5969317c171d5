// The keyboard of the terminal: curses keys as the BIOS delivers them.
//
// A poll first brings the screen up to date, takes a key that is waiting,
// and otherwise waits up to 1 ms for one, so that the system's tight polling
// loops leave the processor nearly idle. When the terminal has gone (its
// input hangs up or keeps reporting end of file), the keyboard says so once
// through a callback and a flag and from then on only lets the millisecond
// pass. It is made after the terminal has started and goes before it.
#pragma once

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

    TermKeyboard(platform::CallGate& gate, Renderer& renderer,
                 std::function<void()> onTerminalGone = {});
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

    Renderer& renderer_;
    std::function<void()> onTerminalGone_;
    int failures_ = 0;
    bool mayHoldKeys_ = true;
    unsigned pollsSinceRead_ = 0;
    bool gone_ = false;
};

}  // namespace horvil::term
