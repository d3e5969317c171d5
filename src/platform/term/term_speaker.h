// The PC speaker of the terminal front end: no sound, the terminal bell, a
// WAV file that holds every tone as a square wave at its place in machine
// time, or the host's own PC speaker through the input event device.
//
// Every tone lasts its ticks (18.2065 a second) whatever the sound: the
// speaker lets that time pass through the machine's time base, never by
// sleeping itself. A sound that cannot be made (no speaker device, a WAV file
// that cannot be written) falls back to none with one notice.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speaker.h"
#include "platform/term/wav_writer.h"

namespace horvil::term {

enum class SoundMode : std::uint8_t { none, bell, wav, speaker };

struct SoundChoice {
    SoundMode mode = SoundMode::bell;
    std::string wavPath;  // for `wav`
    friend bool operator==(const SoundChoice&, const SoundChoice&) = default;
};

// "none", "bell", "wav:FILE" or "speaker"; nothing for any other text.
std::optional<SoundChoice> ParseSoundChoice(std::string_view text);

// The frequency the speaker's timer really gives for a request of
// `frequencyHz`: its input clock divided by the nearest whole divisor.
double PlayedFrequency(int frequencyHz);
// What the speaker needs of its caller.
struct SpeakerHooks {
    // Runs as each tone begins, before it sounds (the screen is shown first).
    std::function<void()> beforeTone;
    // Lets machine time pass by the length of a tone.
    std::function<void(std::chrono::microseconds)> letTimePass;
    // The machine time now: where a tone starts in the WAV file.
    std::function<std::chrono::microseconds()> machineTime;
    // Which tones ring the bell (the caller decides); every tone when empty.
    std::function<bool(int frequencyHz, int ticks)> ringsBell;
    std::function<void()> ringBell;
    // One message for the user when a sound falls back to none.
    std::function<void(std::string_view)> notice;
    // Where the host's PC speaker device is looked for.
    std::string deviceDirectory = "/dev/input/by-path";
};

class TermSpeaker final : public platform::Speaker {
public:
    TermSpeaker(platform::CallGate& gate, const SoundChoice& choice, SpeakerHooks hooks);
    ~TermSpeaker() override;
    // The sound in use, after any fall-back.
    SoundMode mode() const { return mode_; }

protected:
    void DoPlay(int frequencyHz, int ticks) override;

private:
    void FallBack(std::string_view why);
    void PlayToWav(int frequencyHz, std::chrono::microseconds duration);
    void PlayOnDevice(int frequencyHz, std::chrono::microseconds duration);
    [[nodiscard]] bool SendTone(int frequencyHz);
    // Closes the device after a failed write; the sound falls back to none.
    void StopDevice();

    SpeakerHooks hooks_;
    SoundMode mode_;
    std::optional<WavWriter> wav_;
    int device_ = -1;
};

// The first PC speaker event device in `directory`, or nothing.
std::optional<std::string> FindSpeakerDevice(const std::string& directory);

}  // namespace horvil::term
