/*
 * Turns the recorded tones of a run into a host file. WriteHeadlessSound picks the form by the
 * prefix of its option: "wav:" leads to WriteToneWav, which appends one square wave after another,
 * and "log:" to ToneLines, whose text is written in one call. Any other value writes nothing and
 * succeeds. A failure comes back as an error text that names the path.
 */
#include "app/headless_sound.h"

#include <cstdio>

#include "platform/headless/host_file.h"
#include "platform/speaker.h"
#include "platform/term/term_speaker.h"
#include "platform/term/wav_writer.h"

namespace horvil::app {

namespace {

constexpr std::string_view kWavPrefix = "wav:";
constexpr std::string_view kLogPrefix = "log:";
constexpr long long kMicrosecondsPerSecond = 1'000'000;

// The fraction is padded to six digits, so 5000 microseconds give 0.005000 and not 0.5000.
std::string Seconds(std::chrono::microseconds time) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06lld",
                  static_cast<long long>(time.count()) / kMicrosecondsPerSecond,
                  static_cast<long long>(time.count()) % kMicrosecondsPerSecond);
    return text;
}

}  // namespace

std::size_t ToneSamples(int ticks) {
    // Multiplies by the sample rate before dividing, as 164835 / 1000000 on its own would be 0; a
    // part of a sample is dropped.
    return static_cast<std::size_t>(platform::DurationOfTicks(ticks).count() *
                                    term::WavWriter::kSampleRate / kMicrosecondsPerSecond);
}

platform::TextStatus WriteToneWav(const std::vector<headless::Tone>& tones,
                                  const std::string& path) {
    std::optional<term::WavWriter> wav = term::WavWriter::Create(path);
    if (!wav) {
        return platform::ErrorText("cannot write the sound file " + path);
    }
    // Tone starts are not used here, so a pause between two tones leaves no silence in the file.
    for (const headless::Tone& tone : tones) {
        const std::vector<std::uint8_t> samples = term::SquareWaveSamples(
            term::PlayedFrequency(tone.frequencyHz), ToneSamples(tone.ticks));
        if (!wav->Append(samples)) {
            return platform::ErrorText("cannot write the sound file " + path);
        }
    }
    return {};
}

std::string ToneLines(const std::vector<headless::Tone>& tones) {
    std::string lines;
    for (const headless::Tone& tone : tones) {
        lines += Seconds(tone.start) + " s " + std::to_string(tone.frequencyHz) + " Hz " +
                 Seconds(platform::DurationOfTicks(tone.ticks)) + " s " +
                 std::to_string(tone.ticks) + " ticks\n";
    }
    return lines;
}

platform::TextStatus WriteHeadlessSound(const std::vector<headless::Tone>& tones,
                                        const std::string& sound) {
    if (sound.starts_with(kWavPrefix)) {
        return WriteToneWav(tones, sound.substr(kWavPrefix.size()));
    }
    if (sound.starts_with(kLogPrefix)) {
        const std::string path = sound.substr(kLogPrefix.size());
        if (const platform::TextStatus written =
                headless::WriteHostFileWhole(path, ToneLines(tones));
            !written) {
            return platform::ErrorText("cannot write the sound log " + path + ": " +
                                       written.error().text());
        }
    }
    return {};
}

}  // namespace horvil::app
