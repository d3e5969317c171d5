// The three endings of a run: the evaluation after the restart, the common
// finish, and the premature end that lets the operator correct the clocks.
#pragma once

#include <string_view>

#include "run/run.h"

namespace horvil {

[[noreturn]] void AfterRestartRoutine(Run& run);
[[noreturn]] void FinishRun(Run& run);
[[noreturn]] void TerminateRun(Run& run, std::string_view message);

}  // namespace horvil
