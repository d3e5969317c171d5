// The field editor for the operator's typed input: the login form and a new
// drive and path for saving results. The operator appends and erases at the
// end of the text only; a blinking underscore, drawn by the editor itself,
// marks the next position.
#pragma once

#include <string>
#include <string_view>

#include "run_data/run_options.h"
#include "platform/pc.h"
#include "run_data/run_status.h"

namespace horvil {

// The editor's result when F1 ended the edit.
inline constexpr std::string_view kEditEndedByF1 = "F1";

// Keyboard polls per phase of the cursor's blink.
inline constexpr int kBlinkPhasePolls = 1000;

// Edits `value` at (row, column) after `prompt`; returns "F1" when F1 ended
// the edit, else empty. Enter ends the edit once the value without its
// trailing blanks is at least `minimum` long; a character typed into a full
// field acts as Enter. Escape ends the edit (value as typed) only when
// `escapeAllowed`. A character in `refusedCharacters` is ignored like a key
// that does not apply.
std::string EditField(platform::Pc& pc, std::string_view prompt, int row, int column, int minimum,
                      int maximum, bool escapeAllowed, std::string& value,
                      const RunOptions& options, RunStatus& status,
                      std::string_view refusedCharacters = {});

}  // namespace horvil
