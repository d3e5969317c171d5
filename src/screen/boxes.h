// The two boxes near the bottom of the screen: the status box that shows the
// message of every step, and the prompt box that tells the operator what the
// program expects.
#pragma once

#include <string_view>

#include "run_data/run_options.h"
#include "platform/pc.h"
#include "run_data/run_status.h"

namespace horvil {

// Prompt box modes: the text it shows.
namespace prompt {
inline constexpr int pressAnyKey = 0;  // "Press Any Key To Continue", with tone 5
inline constexpr int wait = 1;
inline constexpr int pressAnyKeyToClose = 2;
inline constexpr int done = 3;
inline constexpr int waitOrEscape = 4;
inline constexpr int menu = 5;
}  // namespace prompt

// Black on green, rows 19 to 21; the text on row 20 from column 15.
void ShowStatusBox(platform::Pc& pc, std::string_view text);
// Yellow on blue, rows 21 to 23; the mode's 34-character text at (22, 24), or
// nothing for an unknown mode. Mode 0 sounds tone 5, except right after an
// outcome tone (`outcomeRecorded`): then it clears the flag and stays silent.
// The box does not wait for a key.
void ShowPromptBox(platform::Pc& pc, int mode, const RunOptions& options, RunStatus& status);

}  // namespace horvil
