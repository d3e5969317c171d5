// The messages of clean-up mode (option K): each file the clean-up removes or
// repairs is named in the status box, and the operator presses a key to go on.
#pragma once

#include <string_view>

#include "run/run.h"

namespace horvil {

// Under option K: the message in the status box, "Press Any Key To Continue"
// in the prompt box, then a wait for a key. Without option K: nothing.
void ShowCleanUpMessage(Run& run, std::string_view message);

}  // namespace horvil
