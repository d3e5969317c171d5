// The field editor for the operator's typed input: the login form and a new
// drive and path for saving results.
#pragma once

#include <string>
#include <string_view>

#include "options/run_options.h"
#include "platform/pc.h"
#include "tests/run_status.h"

namespace horvil {

// Edits `value` at (row, column) after `prompt`; returns "F1" when F1 ended
// the edit, else empty.
std::string EditField(platform::Pc& pc, std::string_view prompt, int row, int column, int minimum,
                      int maximum, bool escapeAllowed, std::string& value,
                      const RunOptions& options, RunStatus& status);

}  // namespace horvil
