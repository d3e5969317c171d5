// The actual-time stamp as clock texts, and putting every clock back to it.
#pragma once

#include <string>

#include "platform/pc.h"
#include "run_data/clock_stamp.h"

namespace horvil {

// "CCYY-MM-DD"; a century below 10 gives a blank and its digit.
std::string StampDateText(const ClockStamp& stamp);
// "hh:mm:ss".
std::string StampTimeText(const ClockStamp& stamp);
// Sets the BIOS time, the DOS time, the BIOS date and the DOS date to the
// stamp, in that order, each text formed right before its set (the stamp may
// move on between them: the timer advances it).
void SetAllClocks(platform::Pc& pc, const ClockStamp& stamp);

}  // namespace horvil
