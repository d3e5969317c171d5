// Tests 1 to 4: can the century be set to 20 through the BIOS and the OS.
#pragma once

#include "run/run.h"

namespace horvil {

void RunCenturyTests(Run& run);

}  // namespace horvil
