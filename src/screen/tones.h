// The six tones of the system on the PC speaker; option S silences them all.
#pragma once

#include "run_data/run_options.h"
#include "platform/pc.h"

namespace horvil {

namespace tone {
inline constexpr int pass = 1;       // an outcome Pass
inline constexpr int fail = 2;       // an outcome Fail
inline constexpr int refused = 3;    // an outcome Skip, a refused key
inline constexpr int tooLong = 4;    // the run has taken too long
inline constexpr int attention = 5;  // a prompt, a form, the closing box
inline constexpr int pacing = 6;     // one per printed line
}  // namespace tone

// Plays the tone's notes unless `silentMode` is set; other numbers play nothing.
void PlayTone(platform::Pc& pc, int tone, const RunOptions& options);

}  // namespace horvil
