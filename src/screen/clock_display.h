// The four clock layers side by side in the results grid: the values the
// CMOS chip, the BIOS and DOS report, and the actual-time stamp.
#pragma once

#include "platform/pc.h"
#include "run_data/clock_stamp.h"

namespace horvil {

// Yellow on blue in the grid's value cells: CMOS, BIOS, OS and the stamp on
// rows 8, 10, 12 and 14, each date at column 18 and time at column 40, each
// value read right before it is printed.
void ShowClockValues(platform::Pc& pc, const ClockStamp& stamp);

}  // namespace horvil
