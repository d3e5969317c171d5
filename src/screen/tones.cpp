/*
 * Turns a tone number into a fixed table of speaker notes and plays them in order on the PC's
 * speaker, or returns before the first note in silent mode.
 */
#include "screen/tones.h"

#include <array>
#include <span>

namespace horvil {

namespace {

struct ToneNote {
    int frequencyHz;
    int ticks;
};

// 37 Hz is the lowest the speaker takes: a short pause between notes.
constexpr std::array<ToneNote, 3> kPass{{{1000, 1}, {37, 1}, {1500, 1}}};
constexpr std::array<ToneNote, 3> kFail{{{1500, 1}, {37, 1}, {1000, 1}}};
constexpr std::array<ToneNote, 1> kRefused{{{150, 4}}};
constexpr std::array<ToneNote, 6> kTooLong{
    {{500, 1}, {1000, 1}, {1500, 1}, {2000, 1}, {2500, 1}, {3000, 1}}};
constexpr std::array<ToneNote, 1> kAttention{{{600, 1}}};
constexpr std::array<ToneNote, 1> kPacing{{{37, 1}}};

// The returned span points into the constexpr arrays above, which last as long as the program, so
// no notes are copied. A number without a case, such as 0 or 7, gets an empty span, and the loop
// in PlayTone then plays nothing.
std::span<const ToneNote> NotesOf(int number) {
    switch (number) {
        case tone::pass:
            return kPass;
        case tone::fail:
            return kFail;
        case tone::refused:
            return kRefused;
        case tone::tooLong:
            return kTooLong;
        case tone::attention:
            return kAttention;
        case tone::pacing:
            return kPacing;
        default:
            return {};
    }
}

}  // namespace

void PlayTone(platform::Pc& pc, int tone, const RunOptions& options) {
    if (options.silentMode) {
        return;
    }
    for (const ToneNote& note : NotesOf(tone)) {
        pc.speaker.Play(note.frequencyHz, note.ticks);
    }
}

}  // namespace horvil
