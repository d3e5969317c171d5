// The four clock layers side by side in the results grid: the values the
// CMOS chip, the BIOS and DOS report, and the actual-time stamp.
#pragma once

#include "platform/pc.h"
#include "run_data/clock_stamp.h"
#include "run_data/shown_clock_values.h"

namespace horvil {

// Yellow on blue in the grid's value cells: CMOS, BIOS, OS and the stamp on
// rows 8, 10, 12 and 14, each date at column 18 and time at column 40, each
// value read right before it is printed. A value is made a text and printed
// only when it differs from what `shown` says its cell shows; an unchanged
// one is reprinted (the same screen calls, the same cursor, no cell
// written). `shown` is kept up to date.
void ShowClockValues(platform::Pc& pc, const ClockStamp& stamp, ShownClockValues& shown);

}  // namespace horvil
