#include "platform/sim/chip/rtc_chip.h"

#include <algorithm>

namespace horvil::sim {
namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;
constexpr int kSecondsPerDay = kSecondsPerMinute * kMinutesPerHour * kHoursPerDay;
constexpr int kHoursPerHalfDay = 12;
constexpr int kDaysPerWeek = 7;
constexpr int kMonthsPerYear = 12;
constexpr int kYearsPerCentury = 100;
constexpr int kFebruary = 2;
constexpr int kLongestMonth = 31;
constexpr std::array<int, kMonthsPerYear> kMonthLengths = {31, 28, 31, 30, 31, 30,
                                                           31, 31, 30, 31, 30, 31};

// The time base's frequency: 32.768 kHz, 32768 cycles in each second.
constexpr std::int64_t kTimeBaseHertz = 32768;
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Time-base cycles between two periodic flags at register A's rate bits
// (0 for rate 0, which raises none). Rates 1 and 2 give 256 and 128 Hz on the
// 32.768 kHz time base, as rates 8 and 9 do.
int PeriodicCycles(int rate) {
    constexpr int kSlowestFastRate = 2;
    constexpr int kSameAsRate1 = 8;
    if (rate == 0) {
        return 0;
    }
    if (rate <= kSlowestFastRate) {
        rate += kSameAsRate1 - 1;
    }
    return 1 << (rate - 1);
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The clock registers as numbers, hours on the 24-hour clock.
struct ClockFields {
    int seconds = 0;
    int minutes = 0;
    int hours = 0;
    int dayOfWeek = 1;
    int day = 1;
    int month = 1;
    int year = 0;
};

// The number of days of `month` in `year` (a month out of range counts 31).
int MonthLength(int month, int year) {
    if (month < 1 || month > kMonthsPerYear) {
        return kLongestMonth;
    }
    const int length = kMonthLengths[static_cast<std::size_t>(month - 1)];
    // The chip knows just two digits of the year, so year 00 counts as a leap year whatever the
    // century register holds.
    return (month == kFebruary && year % 4 == 0) ? length + 1 : length;
}

// How the registers encode numbers: BCD or binary, 12 or 24 hours.
class RegisterFormat {
public:
    explicit RegisterFormat(std::uint8_t statusB)
        : binary_((statusB & kBinaryModeBit) != 0),
          twentyFourHours_((statusB & kTwentyFourHourBit) != 0) {}

    int Decode(std::uint8_t value) const { return binary_ ? value : NumberOfBcd(value); }
    std::uint8_t Encode(int number) const {
        return binary_ ? static_cast<std::uint8_t>(number) : BcdOf(number);
    }
    int DecodeHours(std::uint8_t value) const {
        if (twentyFourHours_) {
            return Decode(value);
        }
        // The PM bit must come off before decoding, since it isn't part of the number. 12 on the
        // dial counts as 0, so 12 AM gives 0, 12 PM gives 0 + 12 = 12 and 11 PM gives 23.
        const int onDial = Decode(static_cast<std::uint8_t>(value & ~kPmBit));
        const int afternoon = (value & kPmBit) != 0 ? kHoursPerHalfDay : 0;
        return (onDial == kHoursPerHalfDay ? 0 : onDial) + afternoon;
    }
    std::uint8_t EncodeHours(int hours) const {
        if (twentyFourHours_) {
            return Encode(hours);
        }
        // The reverse of DecodeHours: 0 becomes 12 without the PM bit, 12 becomes 12 with it, and
        // 13 becomes 1 with it.
        const int onDial =
            hours % kHoursPerHalfDay == 0 ? kHoursPerHalfDay : hours % kHoursPerHalfDay;
        return static_cast<std::uint8_t>(Encode(onDial) | (hours >= kHoursPerHalfDay ? kPmBit : 0));
    }

private:
    bool binary_;
    bool twentyFourHours_;
};

// The calendar the chip counts through. Each step increments one field and
// carries when the field passes its last value, so a field that holds a value
// out of range wraps at its next carry.
class ChipCalendar {
public:
    // The fields are a copy that the caller reads back through fields(), but the century byte is a
    // reference and changes in the chip at once.
    ChipCalendar(ClockFields fields, CenturyAt99To00 century, std::uint8_t& centuryByte)
        : f_(fields), century_(century), centuryByte_(centuryByte) {}

    const ClockFields& fields() const { return f_; }

    void CountSeconds(std::int64_t count) {
        // Out-of-range fields are stepped through one second at a time until
        // every field is in range; from there whole days are counted.
        while (count > 0 && !TimeInRange()) {
            // This stays short: an hours value of 25, for instance, wraps to 0 at the next full
            // hour, at most 3600 steps away.
            NextSecond();
            --count;
        }
        if (count == 0) {
            return;
        }
        // Counts from the last midnight, so the quotient is the number of midnights passed.
        // 23:59:55 plus 10 s is 86405, which gives 00:00:05 and one day.
        const std::int64_t total =
            (f_.hours * kMinutesPerHour + f_.minutes) * kSecondsPerMinute + f_.seconds + count;
        const auto secondOfDay = static_cast<int>(total % kSecondsPerDay);
        f_.hours = secondOfDay / (kSecondsPerMinute * kMinutesPerHour);
        f_.minutes = secondOfDay / kSecondsPerMinute % kMinutesPerHour;
        f_.seconds = secondOfDay % kSecondsPerMinute;
        CountDays(total / kSecondsPerDay);
    }

private:
    bool TimeInRange() const {
        return f_.seconds < kSecondsPerMinute && f_.minutes < kMinutesPerHour &&
               f_.hours < kHoursPerDay;
    }
    bool DateInRange() const {
        return f_.dayOfWeek >= 1 && f_.dayOfWeek <= kDaysPerWeek && f_.month >= 1 &&
               f_.month <= kMonthsPerYear && f_.day >= 1 &&
               f_.day <= MonthLength(f_.month, f_.year);
    }

    void NextSecond() {
        if (++f_.seconds < kSecondsPerMinute) {
            return;
        }
        f_.seconds = 0;
        if (++f_.minutes < kMinutesPerHour) {
            return;
        }
        f_.minutes = 0;
        if (++f_.hours < kHoursPerDay) {
            return;
        }
        f_.hours = 0;
        NextDay();
    }

    void NextDay() {
        // The day of the week is counted separately from the date, so a wrong one stays wrong by
        // the same amount.
        if (++f_.dayOfWeek > kDaysPerWeek) {
            f_.dayOfWeek = 1;
        }
        if (++f_.day > MonthLength(f_.month, f_.year)) {
            f_.day = 1;
            NextMonth();
        }
    }

    void NextMonth() {
        if (++f_.month <= kMonthsPerYear) {
            return;
        }
        f_.month = 1;
        if (++f_.year < kYearsPerCentury) {
            return;
        }
        f_.year = 0;
        // With load20 the byte becomes BCD 20 whatever it held and whatever number format is set.
        // Otherwise it is left alone, so 1999 is followed by 1900.
        if (century_ == CenturyAt99To00::load20) {
            centuryByte_ = kBcdCentury20;
        }
    }

    void CountDays(std::int64_t count) {
        while (count > 0 && !DateInRange()) {
            NextDay();
            --count;
        }
        if (count == 0) {
            return;
        }
        // Has to come before the month loop, which uses up count. Day 6 plus 3 days is (5 + 3) % 7
        // + 1 = 2.
        f_.dayOfWeek = static_cast<int>((f_.dayOfWeek - 1 + count) % kDaysPerWeek) + 1;
        // Whole months at a time.
        while (count > 0) {
            const int left = MonthLength(f_.month, f_.year) - f_.day;
            if (count <= left) {
                f_.day += static_cast<int>(count);
                return;
            }
            // The extra 1 is the step onto the first of the next month. From 30 January, 3 days:
            // one is left in January, 3 - 2 = 1 remains on 1 February, and the result is 2
            // February.
            count -= left + 1;
            f_.day = 1;
            NextMonth();
        }
    }

    ClockFields f_;
    CenturyAt99To00 century_;
    std::uint8_t& centuryByte_;
};

}  // namespace

RtcChipState FreshRtcChipState(MachineTime now) {
    RtcChipState state;
    state.registers[kDayOfWeekRegister] = 0x07;
    state.registers[kDayOfMonthRegister] = 0x01;
    state.registers[kMonthRegister] = 0x01;
    state.registers[kStatusA] = kStatusARunning;
    state.registers[kStatusB] = kTwentyFourHourBit;
    state.registers[kStatusD] = kValidRamBit;
    state.lastUpdate = now;
    state.periodicCheckedAt = now;
    return state;
}

RtcChip::RtcChip(CenturyAt99To00 centuryAt99To00, const RtcChipState& state)
    : centuryAt99To00_(centuryAt99To00), state_(state) {
    // The stored bit is kept clear because Read adds it from the time; a bit loaded with the state
    // would look like an update that never ends.
    state_.registers[kStatusA] &= ~kUpdateInProgressBit & 0xFF;
    state_.selectedIndex &= kLastRegister;
}

void RtcChip::CatchUp(MachineTime now) {
    RaisePeriodicFlag(now);
    const MachineTime sinceUpdate = SaturatingSubtract(now, state_.lastUpdate);
    if (sinceUpdate >= kRtcUpdateInterval && Running()) {
        const std::int64_t updates = sinceUpdate / kRtcUpdateInterval;
        state_.lastUpdate += updates * kRtcUpdateInterval;
        if ((state_.registers[kStatusB] & kSetBit) == 0) {
            Update(updates);
            state_.registers[kStatusC] |= kUpdateEndedFlag;
        }
    }
    quietUntil_ = QuietEnd();
}

MachineTime RtcChip::QuietEnd() const {
    if (!Running()) {
        // No update, no bit 7 and no periodic edge while the divider stands.
        return MachineTime::max();
    }
    // The update-in-progress bit rises this long before the next update (it
    // may have risen already: then there is no quiet time until the update).
    MachineTime end = SaturatingSubtract(NextUpdate(), kRtcUpdateInProgressTime);
    const int cycles = PeriodicCycles(state_.registers[kStatusA] & kRateMask);
    if ((state_.registers[kStatusC] & kPeriodicFlag) != 0 || cycles == 0) {
        return end;  // a raised flag stays up until register C is read
    }
    // The next edge after the moment the flag was looked for last, counted
    // as RaisePeriodicFlag counts them: from the last update before it.
    const MachineTime since = state_.periodicCheckedAt;
    const MachineTime fromUpdate = SaturatingSubtract(since, state_.lastUpdate);
    if (fromUpdate < -kRtcUpdateInterval || fromUpdate > kRtcUpdateInterval) {
        return MachineTime::min();  // not a phase the chip runs into by itself
    }
    const MachineTime anchor =
        state_.lastUpdate +
        FloorDivide(fromUpdate.count(), kRtcUpdateInterval.count()) * kRtcUpdateInterval;
    const std::int64_t edge =
        FloorDivide((since - anchor).count() * kTimeBaseHertz, kMicrosecondsPerSecond) / cycles;
    const std::int64_t nextCycle = (edge + 1) * cycles;
    const MachineTime nextEdge =
        anchor +
        MachineTime((nextCycle * kMicrosecondsPerSecond + kTimeBaseHertz - 1) / kTimeBaseHertz);
    return std::min(end, nextEdge);
}

void RtcChip::Update(std::int64_t updates) {
    auto& flags = state_.registers[kStatusC];
    // Within a day of updates every time of day comes once at most, so only
    // the last day's updates can match the alarm: they are made one by one.
    const std::int64_t oneByOne =
        (flags & kAlarmFlag) != 0 ? 0 : std::min<std::int64_t>(updates, kSecondsPerDay);
    if (updates > oneByOne) {
        CountSeconds(updates - oneByOne);
    }
    for (std::int64_t i = 0; i < oneByOne; ++i) {
        CountSeconds(1);
        if (AlarmMatches()) {
            flags |= kAlarmFlag;
            CountSeconds(oneByOne - i - 1);
            break;
        }
    }
}

bool RtcChip::AlarmMatches() const {
    const auto& r = state_.registers;
    const auto matches = [&r](std::uint8_t clock, std::uint8_t alarm) {
        return (r[alarm] & kAlarmDontCare) == kAlarmDontCare || r[alarm] == r[clock];
    };
    return matches(kSecondsRegister, kSecondsAlarmRegister) &&
           matches(kMinutesRegister, kMinutesAlarmRegister) &&
           matches(kHoursRegister, kHoursAlarmRegister);
}

void RtcChip::RaisePeriodicFlag(MachineTime now) {
    const MachineTime since = state_.periodicCheckedAt;
    if (now <= since) {
        return;
    }
    state_.periodicCheckedAt = now;
    // A flag that is up stays up until register C is read: no edge to find.
    if ((state_.registers[kStatusC] & kPeriodicFlag) != 0) {
        return;
    }
    const int cycles = PeriodicCycles(state_.registers[kStatusA] & kRateMask);
    if (!Running() || cycles == 0) {
        return;
    }
    // Every tap of the divider has an edge at each update, so the edges are
    // counted in time-base cycles from the last update before `since`.
    const MachineTime anchor = state_.lastUpdate + FloorDivide((since - state_.lastUpdate).count(),
                                                               kRtcUpdateInterval.count()) *
                                                       kRtcUpdateInterval;
    if (now - since >= kRtcUpdateInterval) {
        state_.registers[kStatusC] |= kPeriodicFlag;
        return;
    }
    const auto edges = [&](MachineTime t) {
        return FloorDivide((t - anchor).count() * kTimeBaseHertz, kMicrosecondsPerSecond) / cycles;
    };
    if (edges(now) > edges(since)) {
        state_.registers[kStatusC] |= kPeriodicFlag;
    }
}

void RtcChip::CountSeconds(std::int64_t seconds) {
    if (seconds <= 0) {
        return;
    }
    auto& r = state_.registers;
    const RegisterFormat format(r[kStatusB]);
    ClockFields fields;
    fields.seconds = format.Decode(r[kSecondsRegister]);
    fields.minutes = format.Decode(r[kMinutesRegister]);
    fields.hours = format.DecodeHours(r[kHoursRegister]);
    fields.dayOfWeek = format.Decode(r[kDayOfWeekRegister]);
    fields.day = format.Decode(r[kDayOfMonthRegister]);
    fields.month = format.Decode(r[kMonthRegister]);
    fields.year = format.Decode(r[kYearRegister]);

    ChipCalendar calendar(fields, centuryAt99To00_, r[kCenturyRegister]);
    calendar.CountSeconds(seconds);

    const ClockFields& counted = calendar.fields();
    r[kSecondsRegister] = format.Encode(counted.seconds);
    r[kMinutesRegister] = format.Encode(counted.minutes);
    r[kHoursRegister] = format.EncodeHours(counted.hours);
    r[kDayOfWeekRegister] = format.Encode(counted.dayOfWeek);
    r[kDayOfMonthRegister] = format.Encode(counted.day);
    r[kMonthRegister] = format.Encode(counted.month);
    r[kYearRegister] = format.Encode(counted.year);
}

MachineTime RtcChip::NextChangeAfter(MachineTime now) const {
    if (!Running()) {
        return MachineTime::max();
    }
    const MachineTime since = SaturatingSubtract(now, state_.lastUpdate);
    // The updates made by `now` are whole seconds after the last one counted.
    const MachineTime made =
        since < MachineTime::zero() ? MachineTime::zero() : since - since % kRtcUpdateInterval;
    const MachineTime update =
        SaturatingAdd(SaturatingAdd(state_.lastUpdate, made), kRtcUpdateInterval);
    const MachineTime rise = update - kRtcUpdateInProgressTime;
    return rise > now ? rise : update;
}

// Needs AdvanceTo to have run for the same `now`; with an update still outstanding, NextUpdate
// would lie in the past and the answer would be true.
bool RtcChip::UpdateUnderway(MachineTime now) const {
    return Running() && (state_.registers[kStatusB] & kSetBit) == 0 &&
           now >= NextUpdate() - kRtcUpdateInProgressTime;
}

std::uint8_t RtcChip::ReadAdvancing(std::uint8_t index, MachineTime now) {
    AdvanceTo(now);
    auto& r = state_.registers;
    switch (index) {
        case kStatusA:
            return static_cast<std::uint8_t>(r[kStatusA] |
                                             (UpdateUnderway(now) ? kUpdateInProgressBit : 0));
        case kStatusC: {
            const std::uint8_t flags = r[kStatusC];
            r[kStatusC] = 0;
            // A periodic flag taken down can rise at the next edge.
            quietUntil_ = MachineTime::min();
            // Each flag sits at the place of its enable bit in register B.
            const std::uint8_t enabled =
                r[kStatusB] & flags &
                (kPeriodicInterruptBit | kAlarmInterruptBit | kUpdateInterruptBit);
            return static_cast<std::uint8_t>(flags | (enabled != 0 ? kInterruptRequestFlag : 0));
        }
        default:
            return r[index];
    }
}

void RtcChip::Write(std::uint8_t index, std::uint8_t value, MachineTime now) {
    index &= kLastRegister;
    AdvanceTo(now);
    // Whatever was written, the next access reckons the quiet time anew.
    quietUntil_ = MachineTime::min();
    auto& r = state_.registers;
    switch (index) {
        case kStatusA: {
            const bool wasRunning = Running();
            r[kStatusA] = value & ~kUpdateInProgressBit & 0xFF;
            if (!wasRunning && Running()) {
                state_.lastUpdate = now - kRtcUpdateInterval + kRtcFirstUpdateDelay;
                state_.periodicCheckedAt = now;
            }
            break;
        }
        case kStatusB:
            // Setting SET also turns the update-ended interrupt off.
            r[kStatusB] = (value & kSetBit) != 0 ? (value & ~kUpdateInterruptBit & 0xFF) : value;
            break;
        case kStatusC:
        case kStatusD:
            break;
        default:
            r[index] = value;
            break;
    }
}

// All the reads use the same `now`, so no update can fall between them and the fields belong
// together. The values are raw register bytes, in whatever format status B selects.
ChipClock ReadChipClock(RtcChip& chip, MachineTime now) {
    return ChipClock{
        .century = chip.Read(kCenturyRegister, now),
        .year = chip.Read(kYearRegister, now),
        .month = chip.Read(kMonthRegister, now),
        .day = chip.Read(kDayOfMonthRegister, now),
        .hours = chip.Read(kHoursRegister, now),
        .minutes = chip.Read(kMinutesRegister, now),
        .seconds = chip.Read(kSecondsRegister, now),
        .dayOfWeek = chip.Read(kDayOfWeekRegister, now),
    };
}

// The bytes go in unconverted, so they must already match the format in status B. With one `now`
// for all of them, no carry can happen halfway. The rhythm of the updates isn't reset, so the
// first second after this can be shorter than a full one.
void WriteChipClock(RtcChip& chip, const ChipClock& clock, MachineTime now) {
    chip.Write(kSecondsRegister, clock.seconds, now);
    chip.Write(kMinutesRegister, clock.minutes, now);
    chip.Write(kHoursRegister, clock.hours, now);
    chip.Write(kDayOfWeekRegister, clock.dayOfWeek, now);
    chip.Write(kDayOfMonthRegister, clock.day, now);
    chip.Write(kMonthRegister, clock.month, now);
    chip.Write(kYearRegister, clock.year, now);
    chip.Write(kCenturyRegister, clock.century, now);
}

}  // namespace horvil::sim
