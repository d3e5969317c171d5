// DOS's own date and time on the simulated PC.
//
// DOS keeps its date as a count of days since 1980-01-01 and takes its time
// of day from the BIOS tick count (18.2065 ticks a second, 1800B0h ticks a
// day). It reads the real-time clock only once, when it starts; from then on
// the date moves only when DOS sees the BIOS midnight count, which it adds to
// its day count at every date or time call. Setting the date or the time also
// writes both into the real-time clock through the BIOS, as DOS 3.3 and later
// do. The BIOS is reached only through its INT 1Ah handler.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/dos_calendar.h"
#include "platform/registers.h"
#include "platform/sim/bios/bios_clock_services.h"

namespace horvil::sim {

// The INT 1Ah handler: registers in, registers out.
using BiosClockCall = std::function<platform::Registers(const platform::Registers&)>;

// Day count of 1980-01-04, where DOS starts when the real-time clock's date
// cannot be taken.
inline constexpr std::uint16_t kFallbackDayCount = 3;
// Day count of 2000-01-01: from here on DOS writes century 20 into the clock.
inline constexpr std::uint16_t kFirstDayOf2000 = 7305;

// What a machine profile says about its DOS clock.
struct DosClockSettings {
    // A resident program takes the BIOS midnight count before DOS sees it,
    // so the DOS date does not advance at midnight.
    bool midnightThief = false;
    // Setting the date refuses years after 1999.
    bool rejectsYearsAfter1999 = false;
};

// Everything DOS keeps of its clock between two calls; the time of day lives
// in the BIOS tick count.
struct DosClockState {
    std::uint16_t dayCount = 0;  // days since 1980-01-01
    friend bool operator==(const DosClockState&, const DosClockState&) = default;
};

// The calendar of DOS's date and time services.
using platform::DateOfDayCount;
using platform::DayCountOfDate;
using platform::DosDate;
using platform::DosTime;
using platform::IsSettableDate;
using platform::IsSettableTime;
using platform::WeekdayOfDayCount;

// The time of day to ticks since midnight: hundredths x 59659 / 327680, rounded
// down (23:59:55.00 is 91 ticks before midnight).
std::uint32_t TicksOfTime(const DosTime& time);
// Ticks since midnight to the time of day (ticks x 327680 / 59659): the whole
// second that falls in the tick if there is one, else the tick's first
// hundredth. So TicksOfTime(TimeOfTicks(t)) is t, a whole second set reads
// back unchanged, and any other time within 5 hundredths.
DosTime TimeOfTicks(std::uint32_t ticks);

// The day count DOS starts on, from what BIOS 04h returned: the RTC date when
// it is one DOS accepts (century 19h or 20h, not 19h with a year below 80,
// month 1-12, day 1-31, all valid BCD, carry clear), else 1980-01-04.
std::uint16_t StartDayCountOf(const platform::Registers& biosDate);

class DosClock {
public:
    // A running DOS with the day count it had.
    DosClock(BiosClockCall bios, DosClockSettings settings, DosClockState state);
    // DOS starting: discards a pending midnight count (BIOS 00h) and takes the
    // date from the real-time clock (BIOS 04h).
    static DosClock Start(BiosClockCall bios, DosClockSettings settings);

    // The day count after adding the midnights DOS has not yet seen.
    std::uint16_t ReadDayCount();
    // The time of day from the BIOS ticks (midnights are taken in first).
    DosTime ReadTime();
    // Sets the date and writes the clock through the BIOS; false (and nothing
    // done) for a date DOS refuses.
    bool SetDate(const DosDate& date);
    // Sets the BIOS tick count and writes the clock; false (and nothing done)
    // for a time DOS refuses.
    bool SetTime(const DosTime& time);

    DosClockState State() const { return state_; }

private:
    // BIOS 00h: the tick count, after adding the midnight count to the days.
    std::uint32_t TakeTicks();
    // Writes time and date into the real-time clock (BIOS 03h, then 05h).
    void WriteRtcTime(const DosTime& time);
    void WriteRtcDate();
    platform::Registers CallBios(std::uint8_t function, std::uint16_t cx = 0, std::uint16_t dx = 0);

    BiosClockCall bios_;
    DosClockSettings settings_;
    DosClockState state_;
    // The time of day of the tick count read last: a count reads as the same
    // time until the next tick, some 55 ms and many calls later.
    struct TimeOfCount {
        bool made = false;
        std::uint32_t ticks = 0;
        DosTime time;
    } lastTime_;
};

}  // namespace horvil::sim
