// Tests 5 to 10: the midnight rollover into 2000 and the leap-day rollover,
// on every clock layer.
#pragma once

#include "run/run.h"

namespace horvil {

// Runs rollover `index` (1 midnight, 2 leap day).
void RunRolloverTest(Run& run, int index);
// Both, in order.
void RunRolloverTests(Run& run);

}  // namespace horvil
