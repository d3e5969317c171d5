// A moment of the clock as seven plain numbers (not BCD): what a snapshot of
// the chip's clock registers gives, and the form of the run's actual-time
// stamp that the timer advances and that puts every clock back.
#pragma once

#include <cstdint>

namespace horvil {

struct ClockStamp {
    std::int16_t seconds = 0;  // 0-59
    std::int16_t minutes = 0;  // 0-59
    std::int16_t hours = 0;    // 0-23
    std::int16_t day = 0;      // day of the month, 1-31
    std::int16_t month = 0;    // 1-12
    std::int16_t year = 0;     // year within the century, 0-99
    std::int16_t century = 0;  // 19 or 20

    friend bool operator==(const ClockStamp&, const ClockStamp&) = default;
};

}  // namespace horvil
