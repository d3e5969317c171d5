// The terminal front end of a machine: the screen shown through curses, the
// keys read from the terminal, the tones as the sound mode says. The screen
// is brought up to date before every tone and every wait of the machine, so
// that it never stands behind what the program has drawn; a poll waits for
// the machine's next clock change (term_keyboard.h). The screen
// each program start ends with is the one the terminal keeps when it goes,
// so a run that restarts the machine leaves the last program start's screen
// (its final screen), not the DOS screen of the boot that followed it.
#pragma once

#include <memory>
#include <string>

#include "platform/sim/machine/machine.h"
#include "platform/term/renderer.h"
#include "platform/term/term_keyboard.h"
#include "platform/term/term_speaker.h"
#include "platform/term/terminal.h"

namespace horvil::app {

class TerminalFrontEnd final : public sim::FrontEnd {
public:
    // The terminal must have started; `sound` as the --sound option gives it
    // (empty: the bell for the outcome tones only); `onTerminalGone` is
    // called once when the terminal's input has gone.
    TerminalFrontEnd(sim::Machine& machine, term::Terminal& terminal, const std::string& sound,
                     std::function<void()> onTerminalGone = {});
    platform::Keyboard& keyboard() override { return keyboard_; }
    platform::Speaker& speaker() override { return speaker_; }
    void ProgramStartEnded() override;
    // The screen is shown before the machine stands still (a tone, a wait
    // for the chip), as before every tone.
    void BeforeWait() override;
    bool terminalGone() const { return keyboard_.terminalGone(); }

private:
    sim::Machine& machine_;
    term::Terminal& terminal_;
    term::Renderer renderer_;
    term::TermKeyboard keyboard_;
    term::TermSpeaker speaker_;
};

// Which tones ring the terminal bell by default: the outcome tones (pass,
// fail, skip), once each. Pass and fail are a note, a 37 Hz pause and a note;
// skip is 150 Hz for 4 ticks. The printing pace (37 Hz alone) stays quiet.
class OutcomeToneBell {
public:
    bool operator()(int frequencyHz, int ticks);

private:
    int previousFrequency_ = 0;
    int previousTicks_ = 0;
};

}  // namespace horvil::app
