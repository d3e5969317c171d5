// The tones of a headless run written for the one who asked for them:
// `--sound wav:FILE` as a WAV file (each tone a square wave of its length,
// one after the other in the order of machine time), `--sound log:FILE` as
// one line a tone ("12.345678 s 880 Hz 0.164835 s 3 ticks": its machine
// time, frequency, duration and length in timer ticks).
#pragma once

#include <string>
#include <vector>

#include "platform/headless/tone_log.h"
#include "platform/result.h"

namespace horvil::app {

// The samples a tone of `ticks` timer ticks takes in the WAV file.
std::size_t ToneSamples(int ticks);

platform::TextStatus WriteToneWav(const std::vector<headless::Tone>& tones,
                                  const std::string& path);
std::string ToneLines(const std::vector<headless::Tone>& tones);

// Writes the tones as `sound` (the --sound option) asks; nothing for the
// other modes, which have no file. The error is one line.
platform::TextStatus WriteHeadlessSound(const std::vector<headless::Tone>& tones,
                                        const std::string& sound);

}  // namespace horvil::app
