/*
 * Converts between dates and day counts from 1980-01-01 and checks what DOS would accept as a date
 * or time. Both conversions rest on the same month table and leap rule, so they undo each other
 * for valid dates. The range checks are separate: the conversions do not call them.
 */
#include "platform/dos_calendar.h"

#include <array>

namespace horvil::platform {
namespace {

constexpr std::uint16_t kFirstYear = 1980;
constexpr std::uint16_t kLastSettableYear = 2099;
constexpr std::uint16_t kDaysInYear = 365;
constexpr std::uint16_t kDaysInFourYears = 4 * kDaysInYear + 1;
constexpr std::uint8_t kFebruary = 2;
constexpr std::uint8_t kMonthsInYear = 12;
constexpr std::uint8_t kFirstWeekday = 2;  // 1980-01-01, a Tuesday
constexpr std::uint8_t kDaysInWeek = 7;
constexpr std::uint8_t kHoursInDay = 24;
constexpr std::uint8_t kMinutesInHour = 60;
constexpr std::uint8_t kSecondsInMinute = 60;
constexpr std::uint8_t kHundredthsInSecond = 100;

constexpr std::array<std::uint8_t, kMonthsInYear> kMonthLengths = {31, 28, 31, 30, 31, 30,
                                                                   31, 31, 30, 31, 30, 31};

// No century rule is needed up to 2099, since 2000 is a leap year. Larger day counts run past
// that, and there 2100 counts as a leap year.
bool IsLeapYear(std::uint16_t year) {
    return year % 4 == 0;
}

std::uint8_t MonthLength(std::uint16_t year, std::uint8_t month) {
    // The month must be 1 to 12, as it indexes the table unchecked.
    const std::uint8_t length = kMonthLengths[month - 1];
    return (month == kFebruary && IsLeapYear(year)) ? length + 1 : length;
}

}  // namespace

DosDate DateOfDayCount(std::uint16_t dayCount) {
    // Whole four-year blocks are taken off first, so the loop below steps at most three years.
    // Count 1461 gives rest 0 and 1984-01-01.
    std::uint32_t rest = dayCount % kDaysInFourYears;
    std::uint32_t year = kFirstYear + 4 * (dayCount / kDaysInFourYears);
    // The first year of each four is the leap year.
    while (rest >= kDaysInYear + (IsLeapYear(year) ? 1U : 0U)) {
        rest -= kDaysInYear + (IsLeapYear(year) ? 1U : 0U);
        ++year;
    }
    DosDate date;
    date.year = static_cast<std::uint16_t>(year);
    while (rest >= MonthLength(date.year, date.month)) {
        rest -= MonthLength(date.year, date.month);
        ++date.month;
    }
    date.day = static_cast<std::uint8_t>(rest + 1);
    return date;
}

std::uint16_t DayCountOfDate(const DosDate& date) {
    const std::uint32_t years = date.year - kFirstYear;
    // Adding 3 counts the leap days of the years already over: 1 for 1981, whose predecessor was a
    // leap year, and still 1 for 1984. The year must not be before 1980, or the subtraction wraps.
    std::uint32_t days = years * kDaysInYear + (years + 3) / 4;
    for (std::uint8_t month = 1; month < date.month; ++month) {
        days += MonthLength(date.year, month);
    }
    return static_cast<std::uint16_t>(days + date.day - 1);
}

std::uint8_t WeekdayOfDayCount(std::uint16_t dayCount) {
    return static_cast<std::uint8_t>((dayCount + kFirstWeekday) % kDaysInWeek);
}

bool IsSettableDate(const DosDate& date) {
    // The month is checked before MonthLength uses it as an index, so this order must stay.
    return date.year >= kFirstYear && date.year <= kLastSettableYear && date.month >= 1 &&
           date.month <= kMonthsInYear && date.day >= 1 &&
           date.day <= MonthLength(date.year, date.month);
}

bool IsSettableTime(const DosTime& time) {
    return time.hours < kHoursInDay && time.minutes < kMinutesInHour &&
           time.seconds < kSecondsInMinute && time.hundredths < kHundredthsInSecond;
}

}  // namespace horvil::platform
