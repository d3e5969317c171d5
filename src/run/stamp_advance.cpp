// The actual-time stamp's calendar: one second on, with the months' lengths
// and the leap rule of the two-digit year.
#include "run/timer_tick.h"

namespace horvil {

namespace {

constexpr int kMonthsInYear = 12;
constexpr int kYearsInCentury = 100;
constexpr int kFebruary = 2;
constexpr int kMarch = 3;

bool HasThirtyOneDays(int month) {
    switch (month) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return true;
        default:
            return false;
    }
}

bool HasThirtyDays(int month) {
    return month == 4 || month == 6 || month == 9 || month == 11;
}

// The day after the last of the month moves to the first of the next one.
void CarryDay(ClockStamp& stamp) {
    if (HasThirtyOneDays(stamp.month)) {
        if (stamp.day == 32) {
            ++stamp.month;
            stamp.day -= 31;
            if (stamp.month == kMonthsInYear + 1) {
                stamp.month = 1;
                ++stamp.year;
                if (stamp.year == kYearsInCentury) {
                    ++stamp.century;
                    stamp.year = 0;
                }
            }
        }
    } else if (HasThirtyDays(stamp.month)) {
        if (stamp.day == 31) {
            ++stamp.month;
            stamp.day = 1;
        }
    } else if (stamp.month == kFebruary) {
        const bool leapYear = stamp.year % 4 == 0;
        if ((stamp.day == 29 && !leapYear) || (stamp.day == 30 && leapYear)) {
            stamp.month = kMarch;
            stamp.day = 1;
        }
    }
}

}  // namespace

void AdvanceStamp(ClockStamp& stamp) {
    ++stamp.seconds;
    if (stamp.seconds > 59) {
        ++stamp.minutes;
        stamp.seconds -= 60;
    }
    if (stamp.minutes == 60) {
        ++stamp.hours;
        stamp.minutes -= 60;
    }
    if (stamp.hours == 24) {
        ++stamp.day;
        stamp.hours -= 24;
        CarryDay(stamp);
    }
}

}  // namespace horvil
