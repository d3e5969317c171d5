/*
 * Turns played tones into log entries and the log into text. Each tone is stamped and recorded
 * first, and only then does machine time move on by its length.
 */
#include "platform/headless/tone_log.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace horvil::headless {

std::string ToneLog::Text() const {
    std::string out;
    for (const Tone& tone : tones_) {
        const auto micros = tone.start.count();
        char line[96];
        // Whole-number division and remainder keep every microsecond; the zero padding matters, as
        // 5 us must print as 0.000005.
        std::snprintf(line, sizeof line, "%lld.%06lld s %d Hz %d ticks\n",
                      static_cast<long long>(micros / 1000000),
                      static_cast<long long>(micros % 1000000), tone.frequencyHz, tone.ticks);
        out += line;
    }
    return out;
}

platform::TextStatus ToneLog::Write(const std::filesystem::path& path) const {
    return WriteHostFileWhole(path, Text());
}

RecordingSpeaker::RecordingSpeaker(platform::CallGate& gate, ToneLog& log, Clock now,
                                   TimePasser letTimePass)
    : Speaker(gate), log_(log), now_(std::move(now)), letTimePass_(std::move(letTimePass)) {}

void RecordingSpeaker::DoPlay(int frequencyHz, int ticks) {
    log_.Record({now_(), frequencyHz, ticks});
    const auto duration = platform::DurationOfTicks(ticks);
    // A tone of no ticks is still logged, but the clock is left alone.
    if (duration.count() > 0) {
        letTimePass_(duration);
    }
}

}  // namespace horvil::headless
