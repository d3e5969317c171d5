// The headless front end of a machine: the screen stays in memory, the keys
// come from a key script, every tone is recorded, and the screen is written
// to a file when a program start ends or restarts.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/headless/script_keyboard.h"
#include "platform/headless/tone_log.h"
#include "platform/sim/machine/machine.h"

namespace horvil::app {

class HeadlessFrontEnd final : public sim::FrontEnd {
public:
    // `player` outlives the front end; it carries the script across restarts.
    HeadlessFrontEnd(sim::Machine& machine, headless::ScriptPlayer& player,
                     std::optional<std::filesystem::path> screenFile);
    platform::Keyboard& keyboard() override { return keyboard_; }
    platform::Speaker& speaker() override { return speaker_; }
    void ProgramStartBegan() override { player_.BeginProgramStart(); }
    void ProgramStartEnded() override;
    const headless::ToneLog& tones() const { return tones_; }

private:
    sim::Machine& machine_;
    headless::ScriptPlayer& player_;
    std::optional<std::filesystem::path> screenFile_;
    headless::ToneLog tones_;
    headless::ScriptKeyboard keyboard_;
    headless::RecordingSpeaker speaker_;
};

}  // namespace horvil::app
