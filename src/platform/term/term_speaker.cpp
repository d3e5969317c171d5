/*
 * Plays each tone through the chosen sound and lets machine time pass by its length. The
 * constructor opens the WAV file or the speaker device, and DoPlay then picks the path by `mode_`
 * for each tone. When opening or writing fails, FallBack switches `mode_` to none, so later tones
 * are silent but still take their time. The device path passes the time itself, between switching
 * the tone on and off; for the other modes DoPlay does it at the end.
 */
#include "platform/term/term_speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace horvil::term {

namespace {

constexpr double kTimerInputHz = 1193182.0;
constexpr int kLowestDeviceHz = 21;  // the kernel plays 20 < Hz < 32767
constexpr int kHighestDeviceHz = 32766;
constexpr std::string_view kWavPrefix = "wav:";
constexpr std::string_view kSpeakerDeviceMark = "pcspkr";
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Multiplies before dividing to keep fractions of a second: 500,000 µs gives half the sample rate,
// where dividing first would give 0. A partial sample is dropped.
std::size_t SamplesIn(std::chrono::microseconds duration) {
    return static_cast<std::size_t>(duration.count() * WavWriter::kSampleRate /
                                    kMicrosecondsPerSecond);
}

}  // namespace

std::optional<SoundChoice> ParseSoundChoice(std::string_view text) {
    if (text == "none") {
        return SoundChoice{SoundMode::none, {}};
    }
    if (text == "bell") {
        return SoundChoice{SoundMode::bell, {}};
    }
    if (text == "speaker") {
        return SoundChoice{SoundMode::speaker, {}};
    }
    // The path must not be empty: "wav:a.wav" gives "a.wav", while "wav:" alone is refused.
    if (text.starts_with(kWavPrefix) && text.size() > kWavPrefix.size()) {
        return SoundChoice{SoundMode::wav, std::string(text.substr(kWavPrefix.size()))};
    }
    return std::nullopt;
}

double PlayedFrequency(int frequencyHz) {
    if (frequencyHz <= 0) {
        return 0.0;
    }
    // For 440 Hz the quotient 2711.8 rounds to 2712, which gives about 439.96 Hz. The lower limit
    // of 1 prevents a division by zero for huge requests, whose quotient rounds to 0.
    const double divisor = std::max(1.0, std::round(kTimerInputHz / frequencyHz));
    return kTimerInputHz / divisor;
}

std::optional<std::string> FindSpeakerDevice(const std::string& directory) {
    std::error_code error;
    std::vector<std::string> found;
    // With the error code, a directory that cannot be opened yields no entries instead of an
    // exception, and the result is nothing.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(kSpeakerDeviceMark) != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    // Directory order is unspecified; taking the smallest path makes the choice repeatable.
    return *std::min_element(found.begin(), found.end());
}

// May call the notice hook before it returns, so whatever that hook uses must be ready by then.
TermSpeaker::TermSpeaker(platform::CallGate& gate, const SoundChoice& choice, SpeakerHooks hooks)
    : Speaker(gate), hooks_(std::move(hooks)), mode_(choice.mode) {
    if (mode_ == SoundMode::wav) {
        wav_ = WavWriter::Create(choice.wavPath);
        if (!wav_) {
            FallBack("The sound file " + choice.wavPath + " cannot be written");
        }
    } else if (mode_ == SoundMode::speaker) {
        const std::optional<std::string> path = FindSpeakerDevice(hooks_.deviceDirectory);
        if (path) {
            device_ = open(path->c_str(), O_WRONLY | O_CLOEXEC);
        }
        // Still -1 both when no device was found and when opening it failed; `path` tells which
        // message fits.
        if (device_ < 0) {
            FallBack(path ? "The PC speaker " + *path + " cannot be written"
                          : "This computer has no PC speaker device");
        }
    }
}

TermSpeaker::~TermSpeaker() {
    if (device_ >= 0) {
        // Silence, if the device still takes it: it is closed either way.
        static_cast<void>(SendTone(0));
        close(device_);
    }
}

void TermSpeaker::FallBack(std::string_view why) {
    mode_ = SoundMode::none;
    if (hooks_.notice) {
        hooks_.notice(std::string(why) + "; there is no sound.");
    }
}

void TermSpeaker::DoPlay(int frequencyHz, int ticks) {
    const std::chrono::microseconds duration = platform::DurationOfTicks(ticks);
    if (hooks_.beforeTone) {
        hooks_.beforeTone();
    }
    switch (mode_) {
        case SoundMode::none:
            break;
        case SoundMode::bell:
            if ((!hooks_.ringsBell || hooks_.ringsBell(frequencyHz, ticks)) && hooks_.ringBell) {
                hooks_.ringBell();
            }
            break;
        case SoundMode::wav:
            PlayToWav(frequencyHz, duration);
            break;
        case SoundMode::speaker:
            PlayOnDevice(frequencyHz, duration);
            // PlayOnDevice has already let the time pass; going on to the code below would count
            // the tone twice.
            return;
    }
    // Comes after PlayToWav, which needs the machine time at which the tone starts.
    if (hooks_.letTimePass) {
        hooks_.letTimePass(duration);
    }
}

void TermSpeaker::PlayToWav(int frequencyHz, std::chrono::microseconds duration) {
    const std::chrono::microseconds start =
        hooks_.machineTime ? hooks_.machineTime() : std::chrono::microseconds(0);
    // A tone never starts before the end of the one before (the machine time
    // of a new program start may begin again at zero).
    const std::size_t startSample = std::max<std::size_t>(SamplesIn(start), wav_->sampleCount());
    const std::vector<std::uint8_t> silence(startSample - wav_->sampleCount(), WavWriter::kSilence);
    const std::vector<std::uint8_t> tone =
        SquareWaveSamples(PlayedFrequency(frequencyHz), SamplesIn(duration));
    if (!wav_->Append(silence) || !wav_->Append(tone)) {
        wav_.reset();
        FallBack("The sound file cannot be written any more");
    }
}

// Needs an open device. A frequency of 0 ends the tone, and a partly written event counts as a
// failure.
bool TermSpeaker::SendTone(int frequencyHz) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = frequencyHz;
    return write(device_, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

void TermSpeaker::PlayOnDevice(int frequencyHz, std::chrono::microseconds duration) {
    // A frequency outside the range is sent as 0, so it becomes a silence of the same length, not
    // a failed write.
    const bool playable = frequencyHz >= kLowestDeviceHz && frequencyHz <= kHighestDeviceHz;
    if (!SendTone(playable ? frequencyHz : 0)) {
        StopDevice();
    }
    if (hooks_.letTimePass) {
        hooks_.letTimePass(duration);
    }
    // A tone that cannot be ended would sound on: the device goes as well.
    if (device_ >= 0 && !SendTone(0)) {
        StopDevice();
    }
}

void TermSpeaker::StopDevice() {
    close(device_);
    // Keeps the destructor from writing to or closing a descriptor that is no longer ours.
    device_ = -1;
    FallBack("The PC speaker cannot be written any more");
}

}  // namespace horvil::term
