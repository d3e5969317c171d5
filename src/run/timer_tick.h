// The once-a-second timer tick: the actual-time stamp and the time limit.
#pragma once

#include "run_data/clock_stamp.h"
#include "run/run.h"

namespace horvil {

inline constexpr int kTimeLimitSeconds = 3600;

// Moves the stamp on by one second (the leap rule looks at the two-digit
// year only: 00 is a leap year).
void AdvanceStamp(ClockStamp& stamp);

// The tick handler: counts the second, advances the stamp, or ends the run
// that has taken too long.
void TimerTick(Run& run);

// Saves the initial date and time into the actual-time stamp and starts the
// tick.
void StartTimer(Run& run);

}  // namespace horvil
