// For the front end's tests and measurements: the program a pty child runs.
// It starts the terminal, shows a cell buffer and hands every key to the
// test's code until that code says stop.
#pragma once

#include <cstdio>
#include <functional>

#include "platform/term/renderer.h"
#include "platform/term/term_keyboard.h"
#include "platform/term/terminal.h"
#include "platform/text_buffer.h"
#include "testing/fakes/fake_gate.h"
#include "testing/term/pty_harness.h"

namespace horvil::term::testing {

// Exit codes of the probe.
inline constexpr int kProbeDone = 0;
inline constexpr int kProbeNoTerminal = 2;
inline constexpr int kProbeTerminalGone = 3;

struct ProbeMachine {
    horvil::testing::FakeGate gate;
    platform::TextBuffer buffer{gate.gate};
};

// A probe that waits for a clock, as the system's wait loops do: before each
// idle pass it makes a call to the machine (it reads its clock), and a poll
// waits until `untilClockChange`.
struct ProbeClock {
    TermKeyboard::UntilClockChange untilClockChange;
};

// `paint` fills the buffer before the terminal starts; `onKey` sees every key
// and returns false to end; `idle` runs on every poll that found no key.
inline int RunProbe(const std::function<void(platform::TextBuffer&)>& paint,
                    const std::function<bool(platform::TextBuffer&, platform::KeyPress)>& onKey,
                    const std::function<void(platform::TextBuffer&)>& idle = {},
                    const ProbeClock& clock = {}) {
    ProbeMachine machine;
    paint(machine.buffer);
    TerminalStart start = Terminal::Start(ReadTerminalSettings());
    if (!start) {
        std::fprintf(stderr, "no terminal: %s\n", start.error().text().c_str());
        return kProbeNoTerminal;
    }
    Renderer renderer(*start.value(), machine.buffer);
    TermKeyboard keyboard(machine.gate.gate, renderer, {}, clock.untilClockChange);
    for (;;) {
        const std::optional<platform::KeyPress> key = keyboard.Poll();
        if (keyboard.terminalGone()) {
            return kProbeTerminalGone;
        }
        if (key) {
            if (!onKey(machine.buffer, *key)) {
                return kProbeDone;
            }
        } else if (idle) {
            if (clock.untilClockChange) {
                machine.gate.gate.Enter(platform::CallKind::portAccess);
            }
            idle(machine.buffer);
        }
        renderer.Update();
    }
}

}  // namespace horvil::term::testing
