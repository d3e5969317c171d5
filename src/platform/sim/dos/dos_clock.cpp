/*
 * Keeps a DOS day count and time of day on top of BIOS clock calls. The time is derived from the
 * BIOS tick count, while the date lives in state_.dayCount, which starts from the RTC date and
 * grows by the midnight value each tick read returns. Reads and accepted sets go through TakeTicks
 * first, so that a pending midnight reaches the day count. Setting a date or time also writes both
 * to the RTC in BCD.
 */
#include "platform/sim/dos/dos_clock.h"

#include <algorithm>
#include <utility>

#include "platform/interrupts.h"
#include "platform/sim/chip/rtc_registers.h"

namespace horvil::sim {
namespace {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;

constexpr std::uint16_t kLastYearOf1900s = 1999;
constexpr std::uint8_t kMonthsInYear = 12;
constexpr std::uint8_t kLongestMonth = 31;

constexpr std::uint8_t kMinutesInHour = 60;
constexpr std::uint8_t kSecondsInMinute = 60;
constexpr std::uint8_t kHundredthsInSecond = 100;
constexpr std::uint32_t kHundredthsInMinute = kSecondsInMinute * kHundredthsInSecond;
constexpr std::uint32_t kHundredthsInHour = kMinutesInHour * kHundredthsInMinute;
// Ticks per hundredth of a second as DOS reckons it: 59659 / 327680.
constexpr std::uint64_t kTickNumerator = 59659;
constexpr std::uint64_t kTickDenominator = 327680;

// The first hundredth of the day at or after the start of tick `ticks`.
std::uint64_t CeilHundredthsOf(std::uint64_t ticks) {
    // Adding the divisor less one rounds up: tick 1 starts at 5.49 hundredths, so its first whole
    // hundredth is 6.
    return (ticks * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
}

}  // namespace

DosTime TimeOfTicks(std::uint32_t ticks) {
    // A count at or past the end of the day is read as the day's last tick.
    ticks = std::min(ticks, kBiosTicksPerDay - 1);
    // The hundredths that fall in the tick: a tick is about 5.49 of them. A
    // whole second among them is the tick's time, else the first of them; so a
    // time set and read back gives the same tick, and a whole second itself.
    const std::uint64_t first = CeilHundredthsOf(ticks);
    const std::uint64_t last = CeilHundredthsOf(ticks + 1) - 1;
    // Rounds first up to a multiple of 100. Tick 18 covers hundredths 99 to 104, so it reads as
    // 1.00 s; tick 1 covers 6 to 10, holds no whole second and reads as 0.06 s.
    const std::uint64_t wholeSecond =
        (first + kHundredthsInSecond - 1) / kHundredthsInSecond * kHundredthsInSecond;
    auto hundredths = static_cast<std::uint32_t>(wholeSecond <= last ? wholeSecond : first);
    DosTime time;
    time.hours = static_cast<std::uint8_t>(hundredths / kHundredthsInHour);
    hundredths %= kHundredthsInHour;
    time.minutes = static_cast<std::uint8_t>(hundredths / kHundredthsInMinute);
    hundredths %= kHundredthsInMinute;
    time.seconds = static_cast<std::uint8_t>(hundredths / kHundredthsInSecond);
    time.hundredths = static_cast<std::uint8_t>(hundredths % kHundredthsInSecond);
    return time;
}

std::uint32_t TicksOfTime(const DosTime& time) {
    const std::uint64_t hundredths = time.hours * kHundredthsInHour +
                                     time.minutes * kHundredthsInMinute +
                                     time.seconds * kHundredthsInSecond + time.hundredths;
    // Rounding down here matches the rounding up in CeilHundredthsOf, so a time from TimeOfTicks
    // returns to its own tick: 100 hundredths give 18.2, hence tick 18. The product can exceed 32
    // bits, which is why hundredths is 64 bits wide.
    return static_cast<std::uint32_t>(hundredths * kTickNumerator / kTickDenominator);
}

std::uint16_t StartDayCountOf(const Registers& biosDate) {
    const std::uint8_t century = HighByte(biosDate.cx);
    const std::uint8_t year = LowByte(biosDate.cx);
    const std::uint8_t month = HighByte(biosDate.dx);
    const std::uint8_t day = LowByte(biosDate.dx);
    if ((biosDate.flags & platform::kCarryFlag) != 0) {
        return kFallbackDayCount;
    }
    // The digits must be checked before NumberOfBcd and before the year comparison below, as BCD
    // bytes sort like their numbers only when valid.
    if (!IsBcd(century) || !IsBcd(year) || !IsBcd(month) || !IsBcd(day)) {
        return kFallbackDayCount;
    }
    const bool centuryAccepted =
        century == kBcdCentury20 || (century == kBcdCentury19 && year >= kBcdFirstYearOf1900s);
    const auto monthValue = static_cast<std::uint8_t>(NumberOfBcd(month));
    const auto dayValue = static_cast<std::uint8_t>(NumberOfBcd(day));
    if (!centuryAccepted || monthValue < 1 || monthValue > kMonthsInYear || dayValue < 1 ||
        dayValue > kLongestMonth) {
        return kFallbackDayCount;
    }
    DosDate date;
    date.year = static_cast<std::uint16_t>(NumberOfBcd(century) * 100 + NumberOfBcd(year));
    date.month = monthValue;
    date.day = dayValue;
    return DayCountOfDate(date);
}

DosClock::DosClock(BiosClockCall bios, DosClockSettings settings, DosClockState state)
    : bios_(std::move(bios)), settings_(settings), state_(state) {}

DosClock DosClock::Start(BiosClockCall bios, DosClockSettings settings) {
    DosClock clock(std::move(bios), settings, DosClockState{});
    // Called directly rather than through TakeTicks, so the midnight value returned in AL is
    // dropped.
    clock.CallBios(kBiosReadTicks);  // a midnight before DOS started is not a day for DOS
    clock.state_.dayCount = StartDayCountOf(clock.CallBios(kBiosReadRtcDate));
    return clock;
}

std::uint16_t DosClock::ReadDayCount() {
    TakeTicks();
    return state_.dayCount;
}

DosTime DosClock::ReadTime() {
    const std::uint32_t ticks = TakeTicks();
    // The conversion depends on the tick count alone, so setting the clock need not clear this
    // cache. The made flag keeps an empty cache from matching tick 0.
    if (!lastTime_.made || lastTime_.ticks != ticks) {
        lastTime_ = TimeOfCount{.made = true, .ticks = ticks, .time = TimeOfTicks(ticks)};
    }
    return lastTime_.time;
}

bool DosClock::SetDate(const DosDate& date) {
    if (!IsSettableDate(date) ||
        (settings_.rejectsYearsAfter1999 && date.year > kLastYearOf1900s)) {
        return false;
    }
    // Taken before the day count is replaced; a midnight still pending would otherwise move the
    // new date on by one day at the next read.
    const std::uint32_t ticks = TakeTicks();
    state_.dayCount = DayCountOfDate(date);
    WriteRtcTime(TimeOfTicks(ticks));
    WriteRtcDate();
    return true;
}

bool DosClock::SetTime(const DosTime& time) {
    if (!IsSettableTime(time)) {
        return false;
    }
    // Collects a pending midnight before the tick count is overwritten, so that WriteRtcDate below
    // writes the current day.
    TakeTicks();
    WriteRtcTime(time);
    const std::uint32_t ticks = TicksOfTime(time);
    // The count goes high word in CX, low word in DX: 12:00:00.00 is tick 786520, passed as 000Ch
    // and 0058h.
    CallBios(kBiosSetTicks, static_cast<std::uint16_t>(ticks >> 16),
             static_cast<std::uint16_t>(ticks & 0xFFFF));
    WriteRtcDate();
    return true;
}

// Reading the ticks clears the BIOS midnight flag, so a day is reported once and must be added
// here. With midnightThief set, the first call uses up that report and the day count misses the
// day.
std::uint32_t DosClock::TakeTicks() {
    if (settings_.midnightThief) {
        CallBios(kBiosReadTicks);  // the resident program's call; its count is lost to DOS
    }
    const Registers out = CallBios(kBiosReadTicks);
    state_.dayCount = static_cast<std::uint16_t>(state_.dayCount + LowByte(out.ax));
    return (static_cast<std::uint32_t>(out.cx) << 16) | out.dx;
}

void DosClock::WriteRtcTime(const DosTime& time) {
    // DL 0: the daylight-saving flag is cleared.
    CallBios(kBiosSetRtcTime, MakeWord(BcdOf(time.hours), BcdOf(time.minutes)),
             MakeWord(BcdOf(time.seconds), 0));
}

// Works from state_.dayCount, so callers must bring that up to date first.
void DosClock::WriteRtcDate() {
    const DosDate date = DateOfDayCount(state_.dayCount);
    const std::uint8_t century = state_.dayCount >= kFirstDayOf2000 ? kBcdCentury20 : kBcdCentury19;
    CallBios(kBiosSetRtcDate, MakeWord(century, BcdOf(static_cast<std::uint8_t>(date.year % 100))),
             MakeWord(BcdOf(date.month), BcdOf(date.day)));
}

// The function number goes in AH, with AL zero.
Registers DosClock::CallBios(std::uint8_t function, std::uint16_t cx, std::uint16_t dx) {
    return bios_(platform::ServiceCallRegisters(MakeWord(function, 0), cx, dx));
}

}  // namespace horvil::sim
