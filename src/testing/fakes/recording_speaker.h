// The PC speaker for unit tests: it records every note. What it leaves out:
// no sound, and no time passes for a note (the machine's headless speaker
// lets the note's ticks pass on machine time).
#pragma once

#include <vector>

#include "platform/speaker.h"

namespace horvil::testing {

struct Note {
    int frequencyHz = 0;
    int ticks = 0;
    friend bool operator==(const Note&, const Note&) = default;
};

class RecordingSpeaker final : public platform::Speaker {
public:
    explicit RecordingSpeaker(platform::CallGate& gate) : Speaker(gate) {}
    const std::vector<Note>& notes() const { return notes_; }
    void ClearNotes() { notes_.clear(); }

protected:
    void DoPlay(int frequencyHz, int ticks) override { notes_.push_back({frequencyHz, ticks}); }

private:
    std::vector<Note> notes_;
};

}  // namespace horvil::testing
