// The calendar of DOS's date and time services (INT 21h 2Ah-2Dh): a date as
// a count of days from 1980-01-01, every fourth year a leap year, the
// weekday, and the dates and times the set services accept. The simulated
// DOS and the interrupts fake keep their dates by it.
#pragma once

#include <cstdint>

namespace horvil::platform {

struct DosDate {
    std::uint16_t year = 1980;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    friend bool operator==(const DosDate&, const DosDate&) = default;
};

struct DosTime {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;
    friend bool operator==(const DosTime&, const DosTime&) = default;
};

// The date `dayCount` days after 1980-01-01 (every fourth year a leap year).
DosDate DateOfDayCount(std::uint16_t dayCount);
// Days from 1980-01-01 to the date; the day is counted on from the month's
// first day without a check, so February 30 is March 1 or 2.
std::uint16_t DayCountOfDate(const DosDate& date);
// Day of the week, 0 for Sunday (1980-01-01 was a Tuesday).
std::uint8_t WeekdayOfDayCount(std::uint16_t dayCount);
// Whether DOS's set date accepts the date: 1980-01-01 to 2099-12-31 with the
// months' real lengths.
bool IsSettableDate(const DosDate& date);
// Whether DOS's set time accepts the time.
bool IsSettableTime(const DosTime& time);

}  // namespace horvil::platform
