// The speaker of a headless run: every tone is recorded, none is heard.
//
// The log outlives the program starts (one log for a run with its restarts);
// each program start has its own `RecordingSpeaker` writing to it. A tone
// takes its time: the speaker lets `ticks / 18.2` seconds of machine time
// pass before it returns, as the real speaker holds the program.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/host_file.h"
#include "platform/speaker.h"

namespace horvil::headless {

struct Tone {
    std::chrono::microseconds start{0};  // machine time when it began
    int frequencyHz = 0;
    int ticks = 0;
    friend bool operator==(const Tone&, const Tone&) = default;
};

class ToneLog {
public:
    void Record(const Tone& tone) { tones_.push_back(tone); }
    const std::vector<Tone>& tones() const { return tones_; }
    // One line a tone: "12.345678 s 880 Hz 3 ticks".
    std::string Text() const;
    platform::TextStatus Write(const std::filesystem::path& path) const;

private:
    std::vector<Tone> tones_;
};

class RecordingSpeaker final : public platform::Speaker {
public:
    using Clock = std::function<std::chrono::microseconds()>;
    using TimePasser = std::function<void(std::chrono::microseconds)>;

    // `now` gives the machine's time; `letTimePass` lets machine time pass.
    RecordingSpeaker(platform::CallGate& gate, ToneLog& log, Clock now, TimePasser letTimePass);

protected:
    void DoPlay(int frequencyHz, int ticks) override;

private:
    ToneLog& log_;
    Clock now_;
    TimePasser letTimePass_;
};

}  // namespace horvil::headless
