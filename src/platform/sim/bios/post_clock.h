// The clock part of the simulated PC's power-on self test.
//
// In order: the BIOS data area is cleared (the midnight count and the
// warm-start flag with it; whether the flag held 1234h is reported, a warm
// start skips the memory count); the century rule is applied to
// the chip; the BIOS's copy of the century is set; the tick count is loaded
// from the chip's time of day.
//
// The copy of the century is computed from the year (19 for a year register
// above 80h, else 20) when the rule computes it or its BIOS reads
// the century from the copy; otherwise it is register 32h after the rule.
#pragma once

#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/bios/bios_settings.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

struct PostClockResult {
    bool warmStart = false;  // the warm-start flag held 1234h
};

PostClockResult RunPostClock(RtcChip& chip, BiosDataArea& biosData, const BiosSettings& settings,
                             MachineTime now);

}  // namespace horvil::sim
