// The actual-time stamp as clock texts, putting every clock back to it, and
// the four clock layers shown side by side in the results grid.
#pragma once

#include <string>

#include "clock/clock_stamp.h"
#include "platform/pc.h"

namespace horvil {

// "CCYY-MM-DD"; a century below 10 gives a blank and its digit.
std::string StampDateText(const ClockStamp& stamp);
// "hh:mm:ss".
std::string StampTimeText(const ClockStamp& stamp);
// Sets the BIOS time, the DOS time, the BIOS date and the DOS date to the
// stamp, in that order, each text formed right before its set (the stamp may
// move on between them: the timer advances it).
void SetAllClocks(platform::Pc& pc, const ClockStamp& stamp);
// Yellow on blue in the grid's value cells: CMOS, BIOS, OS and the stamp on
// rows 8, 10, 12 and 14, each date at column 18 and time at column 40, each
// value read right before it is printed.
void ShowClockValues(platform::Pc& pc, const ClockStamp& stamp);

}  // namespace horvil
