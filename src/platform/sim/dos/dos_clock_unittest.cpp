/*
 * Checks the calendar, the starting date and the tick conversions of the DOS clock as plain
 * functions, with no clock object and no BIOS behind them. Calendar results are compared with the
 * standard library over the whole range and with a few fixed days. Starting dates are fed in as
 * the registers a BIOS date call would return. The tick tests pin some exact values, then run the
 * two conversions against each other over a whole day, so a change of rounding in one of them
 * shows up.
 */
#include "platform/sim/dos/dos_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace horvil::sim {
namespace {

using platform::Registers;

// The casts are needed because braces refuse to narrow an int that is not a constant.
DosDate Date(int year, int month, int day) {
    return DosDate{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                   static_cast<std::uint8_t>(day)};
}

DosTime Time(int hours, int minutes, int seconds, int hundredths) {
    return DosTime{static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
                   static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(hundredths)};
}

// The calendar of the standard library as the reference: from 1901 to 2099 the
// Gregorian rule and "every fourth year" agree.
TEST(DosCalendar, DayCountsFollowTheCalendarFrom1980To2099) {
    using namespace std::chrono;
    const sys_days epoch{year{1980} / January / 1};
    const sys_days last{year{2099} / December / 31};
    // 120 years of 365 days plus 30 leap days make 43830 days, so the last count is 43829. That
    // fits 16 bits with room to spare, and the loop below can step past it without wrapping to 0.
    const auto lastCount = static_cast<std::uint16_t>((last - epoch).count());
    EXPECT_EQ(lastCount, 43829);
    for (std::uint16_t count = 0; count <= lastCount; ++count) {
        const sys_days day = epoch + days{count};
        const year_month_day expected{day};
        const DosDate date = DateOfDayCount(count);
        ASSERT_EQ(date, Date(static_cast<int>(expected.year()),
                             static_cast<int>(static_cast<unsigned>(expected.month())),
                             static_cast<int>(static_cast<unsigned>(expected.day()))))
            << "day count " << count;
        ASSERT_EQ(DayCountOfDate(date), count);
        ASSERT_EQ(WeekdayOfDayCount(count), weekday{day}.c_encoding()) << "day count " << count;
    }
}

TEST(DosCalendar, KnownDays) {
    struct Case {
        std::uint16_t count;
        DosDate date;
        std::uint8_t weekday;  // 0 Sunday
    };
    const std::vector<Case> cases = {
        {0, Date(1980, 1, 1), 2},       {59, Date(1980, 2, 29), 5},   {7304, Date(1999, 12, 31), 5},
        {7305, Date(2000, 1, 1), 6},    {7364, Date(2000, 2, 29), 2}, {7365, Date(2000, 3, 1), 3},
        {43829, Date(2099, 12, 31), 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateOfDayCount(c.count), c.date) << c.count;
        EXPECT_EQ(DayCountOfDate(c.date), c.count) << c.count;
        EXPECT_EQ(WeekdayOfDayCount(c.count), c.weekday) << c.count;
    }
    EXPECT_EQ(kFirstDayOf2000, 7305);
}

TEST(DosCalendar, TheStartCheckCountsAnUncheckedDayOnIntoTheNextMonth) {
    // February 2000 has 29 days, so a 30th lands on March 1. The conversion does not refuse such a
    // day; the date check at DOS start relies on this.
    EXPECT_EQ(DayCountOfDate(Date(2000, 2, 30)), DayCountOfDate(Date(2000, 3, 1)));
    EXPECT_EQ(DayCountOfDate(Date(1999, 2, 29)), DayCountOfDate(Date(1999, 3, 1)));
}

// Builds the answer of a BIOS date read: CX holds century and year, DX month and day, two BCD
// digits a byte. 1999-12-31 is CX 1999h, DX 1231h.
Registers BiosDate(std::uint16_t cx, std::uint16_t dx, bool carry = false) {
    Registers r;
    r.cx = cx;
    r.dx = dx;
    r.flags = carry ? platform::kCarryFlag : 0;
    return r;
}

TEST(DosStartDate, TakesTheClockDateOnlyWhenDosAcceptsIt) {
    struct Case {
        const char* what;
        Registers biosDate;
        DosDate expected;
    };
    // Written out as a date, so that the fallback day count is checked along with the choice to
    // use it.
    const DosDate fallback = Date(1980, 1, 4);
    const std::vector<Case> cases = {
        {"1999-12-31", BiosDate(0x1999, 0x1231), Date(1999, 12, 31)},
        {"2000-01-01", BiosDate(0x2000, 0x0101), Date(2000, 1, 1)},
        {"1980-01-01", BiosDate(0x1980, 0x0101), Date(1980, 1, 1)},
        {"2099-12-31", BiosDate(0x2099, 0x1231), Date(2099, 12, 31)},
        {"2000-02-29", BiosDate(0x2000, 0x0229), Date(2000, 2, 29)},
        {"1900 after a rollover without century", BiosDate(0x1900, 0x0101), fallback},
        {"1979", BiosDate(0x1979, 0x1231), fallback},
        {"century 21", BiosDate(0x2100, 0x0101), fallback},
        {"century 18", BiosDate(0x1899, 0x0101), fallback},
        {"carry set", BiosDate(0x1999, 0x1231, true), fallback},
        {"year not BCD", BiosDate(0x199A, 0x0101), fallback},
        {"century not BCD", BiosDate(0x1F99, 0x0101), fallback},
        {"month not BCD", BiosDate(0x1999, 0x0A01), fallback},
        {"day not BCD", BiosDate(0x1999, 0x011A), fallback},
        {"month 0", BiosDate(0x1999, 0x0001), fallback},
        {"month 13", BiosDate(0x1999, 0x1301), fallback},
        {"day 0", BiosDate(0x1999, 0x0100), fallback},
        {"day 32", BiosDate(0x1999, 0x0132), fallback},
        {"day 31 in February is counted on", BiosDate(0x2000, 0x0231), Date(2000, 3, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateOfDayCount(StartDayCountOf(c.biosDate)), c.expected) << c.what;
    }
}

TEST(DosTicks, TimesAndTicks) {
    constexpr std::uint32_t kDay = 1573040;  // 1800B0h
    // Pins the constant that bounds the full-day loop in the next test.
    EXPECT_EQ(kBiosTicksPerDay, kDay);
    // Ticks from a time of day, rounded down.
    EXPECT_EQ(TicksOfTime(Time(0, 0, 0, 0)), 0U);
    EXPECT_EQ(TicksOfTime(Time(1, 0, 0, 0)), 65543U);  // 10007h ticks an hour
    // 23:59:55.00 is 8639500 hundredths, which gives 1572949.007 ticks. It lies just past the
    // start of its tick, so a slightly smaller factor would already give 92 ticks before midnight.
    EXPECT_EQ(TicksOfTime(Time(23, 59, 55, 0)), kDay - 91);
    EXPECT_EQ(TicksOfTime(Time(23, 59, 59, 99)), kDay - 1);
    // A time of day from ticks: a tick is 5.49 hundredths (tick 1 covers
    // 5.49 to 10.98, tick 18 98.87 to 104.36, tick 19 104.36 to 109.85). The
    // whole second inside the tick when there is one, else its first hundredth.
    EXPECT_EQ(TimeOfTicks(0), Time(0, 0, 0, 0));
    EXPECT_EQ(TimeOfTicks(1), Time(0, 0, 0, 6));
    EXPECT_EQ(TimeOfTicks(18), Time(0, 0, 1, 0));
    EXPECT_EQ(TimeOfTicks(19), Time(0, 0, 1, 5));
    EXPECT_EQ(TimeOfTicks(65543), Time(1, 0, 0, 0));
    EXPECT_EQ(TimeOfTicks(kDay - 91), Time(23, 59, 55, 0));
    // The last tick starts at 8639994.29 hundredths and ends before midnight. No whole second
    // falls in it, so its first full hundredth, .95, is the answer.
    EXPECT_EQ(TimeOfTicks(kDay - 1), Time(23, 59, 59, 95));
}

TEST(DosTicks, ATickReadAndSetAgainStaysTheSameTick) {
    for (std::uint32_t ticks = 0; ticks < kBiosTicksPerDay; ++ticks) {
        ASSERT_EQ(TicksOfTime(TimeOfTicks(ticks)), ticks) << ticks;
    }
}

std::uint32_t HundredthsOf(const DosTime& time) {
    // The unsigned factors keep the sum unsigned; 01:00:00.00 gives 360000.
    return time.hours * 360000U + time.minutes * 6000U + time.seconds * 100U + time.hundredths;
}

// Hours are not reduced, so the argument must stay below 8640000, one day.
DosTime TimeOfHundredths(std::uint32_t hundredths) {
    return Time(static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
                static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100));
}

TEST(DosTicks, AWholeSecondSetReadsBackUnchanged) {
    for (std::uint32_t hundredths = 0; hundredths < 8640000; hundredths += 100) {
        const DosTime set = TimeOfHundredths(hundredths);
        ASSERT_EQ(TimeOfTicks(TicksOfTime(set)), set) << hundredths;
    }
}

TEST(DosTicks, AnyTimeSetReadsBackWithinFiveHundredths) {
    // 7 shares no factor with 100, so the steps pass through every value of the hundredths field
    // without trying every time of the day.
    for (std::uint32_t hundredths = 0; hundredths < 8640000; hundredths += 7) {
        const std::uint32_t back =
            HundredthsOf(TimeOfTicks(TicksOfTime(TimeOfHundredths(hundredths))));
        // A tick of 5.49 hundredths holds at most six of them, so two times in one tick differ by
        // 5 at most. Both checks add rather than subtract, because an unsigned difference would
        // wrap near midnight.
        ASSERT_LE(back, hundredths + 5) << hundredths;
        ASSERT_GE(back + 5, hundredths) << hundredths;
    }
}

}  // namespace
}  // namespace horvil::sim
