/*
 * Checks AdvanceStamp from two sides: a table of single steps placed around the calendar's
 * carries, and a walk through one whole day of seconds. The table compares the stamps field by
 * field, while the walk compares their text at two points.
 */
#include <gtest/gtest.h>

#include <string>

#include "clock/clock_text.h"
#include "run/timer_tick.h"

namespace horvil {
namespace {

// Takes the fields from largest to smallest, the reverse of ClockStamp's own order, so that a
// moment reads like a date. Values are cast to the 16-bit fields without a range check.
ClockStamp Stamp(int century, int year, int month, int day, int hours, int minutes, int seconds) {
    ClockStamp stamp;
    stamp.century = static_cast<std::int16_t>(century);
    stamp.year = static_cast<std::int16_t>(year);
    stamp.month = static_cast<std::int16_t>(month);
    stamp.day = static_cast<std::int16_t>(day);
    stamp.hours = static_cast<std::int16_t>(hours);
    stamp.minutes = static_cast<std::int16_t>(minutes);
    stamp.seconds = static_cast<std::int16_t>(seconds);
    return stamp;
}

std::string Text(const ClockStamp& stamp) {
    return StampDateText(stamp) + " " + StampTimeText(stamp);
}

struct AdvanceCase {
    ClockStamp from;
    ClockStamp to;
};

class StampAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(StampAdvance, OneSecondOn) {
    ClockStamp stamp = GetParam().from;
    AdvanceStamp(stamp);
    // The text shows a mismatch as a date and time; the comparison of the stamps then covers all
    // seven fields, however they are formatted.
    EXPECT_EQ(Text(stamp), Text(GetParam().to));
    EXPECT_EQ(stamp, GetParam().to);
}

// A start at 23:59:59 sends one second through minutes and hours into CarryDay. April 30 becomes
// day 31 there and turns into May 1, while April 29 becomes day 30 and stays. For February 28, 99
// % 4 is 3 and gives March 1, but 96 % 4 is 0 and gives the 29th.
INSTANTIATE_TEST_SUITE_P(
    TimerTick, StampAdvance,
    ::testing::Values(
        // Into the year 2000: century 20, year 0.
        AdvanceCase{Stamp(19, 99, 12, 31, 23, 59, 59), Stamp(20, 0, 1, 1, 0, 0, 0)},
        // The year 00 is a leap year: February 29 follows the 28th.
        AdvanceCase{Stamp(20, 0, 2, 28, 23, 59, 59), Stamp(20, 0, 2, 29, 0, 0, 0)},
        AdvanceCase{Stamp(20, 0, 2, 29, 23, 59, 59), Stamp(20, 0, 3, 1, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 2, 28, 23, 59, 59), Stamp(19, 99, 3, 1, 0, 0, 0)},
        AdvanceCase{Stamp(19, 96, 2, 28, 23, 59, 59), Stamp(19, 96, 2, 29, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 4, 30, 23, 59, 59), Stamp(19, 99, 5, 1, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 11, 30, 23, 59, 59), Stamp(19, 99, 12, 1, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 1, 31, 23, 59, 59), Stamp(19, 99, 2, 1, 0, 0, 0)},
        AdvanceCase{Stamp(19, 98, 12, 31, 23, 59, 59), Stamp(19, 99, 1, 1, 0, 0, 0)},
        // Within a month and within a day nothing else moves.
        AdvanceCase{Stamp(19, 99, 4, 29, 23, 59, 59), Stamp(19, 99, 4, 30, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 1, 30, 23, 59, 59), Stamp(19, 99, 1, 31, 0, 0, 0)},
        AdvanceCase{Stamp(19, 99, 3, 12, 10, 59, 59), Stamp(19, 99, 3, 12, 11, 0, 0)},
        AdvanceCase{Stamp(19, 99, 3, 12, 10, 20, 59), Stamp(19, 99, 3, 12, 10, 21, 0)},
        AdvanceCase{Stamp(19, 99, 3, 12, 10, 20, 30), Stamp(19, 99, 3, 12, 10, 20, 31)}));

TEST(TimerTick, SixtySecondsMakeAMinuteAndADayOfSecondsMakesTheNextDay) {
    ClockStamp stamp = Stamp(19, 99, 12, 31, 0, 0, 0);
    for (int second = 0; second < 60; ++second) {
        AdvanceStamp(stamp);
    }
    EXPECT_EQ(Text(stamp), "1999-12-31 00:01:00");
    // Goes on from the 60 steps already made, so both loops together make 86400, and the last one
    // carries December 31 into century 20, year 0.
    for (int second = 60; second < 24 * 60 * 60; ++second) {
        AdvanceStamp(stamp);
    }
    EXPECT_EQ(Text(stamp), "2000-01-01 00:00:00");
}

}  // namespace
}  // namespace horvil
