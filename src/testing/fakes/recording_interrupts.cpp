/*
 * Answers interrupt calls from a model of two clocks, one for the BIOS and one for DOS, and logs
 * each answered call with its registers in and out. A handler registered for the vector and AH
 * goes first; otherwise the model answers. An accepted DOS set is copied to the BIOS clock, while
 * a BIOS set leaves the DOS clock alone. Both clocks hold plain binary numbers, turned to and from
 * BCD only at the BIOS registers, and nothing here advances them.
 */
#include "testing/fakes/recording_interrupts.h"

#include "platform/dos_calendar.h"

namespace horvil::testing {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;
using platform::SetLowByte;

namespace {

constexpr std::uint8_t kSetAccepted = 0x00;
constexpr std::uint8_t kSetRefused = 0xFF;
constexpr std::uint8_t kOemNumber = 0xFF;
// Status register B after a BIOS set: 24-hour mode, bit 0 the daylight flag.
constexpr std::uint8_t kTwentyFourHourBit = 0x02;
constexpr std::uint8_t kDaylightBit = 0x01;

constexpr int kLastYearOf1900s = 1999;

// A date of the fake's DOS clock as DOS's calendar takes it.
platform::DosDate DateOf(int year, int month, int day) {
    return {static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
            static_cast<std::uint8_t>(day)};
}

// Changes the carry bit and keeps the other flags. The casts are needed because the bit operations
// yield int.
Registers WithCarry(Registers out, bool carry) {
    out.flags = carry ? static_cast<std::uint16_t>(out.flags | platform::kCarryFlag)
                      : static_cast<std::uint16_t>(out.flags & ~platform::kCarryFlag);
    return out;
}

}  // namespace

// Holds for 0 to 99: 59 becomes 59h. A larger value spills into the tens digit, as 100 gives A0h.
std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

// The digits are not checked: 59h gives 59, but 1Ah gives 20.
int FromBcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}

Registers RecordingInterrupts::DoCall(std::uint8_t vector, const Registers& in) {
    const auto found = handlers_.find({vector, HighByte(in.ax)});
    const Registers out =
        found != handlers_.end() ? found->second(in) : AnswerFromModel(vector, in);
    // Logged after the answer, so a handler that throws leaves no record of its call, and a
    // handler that reads the log does not find its own call there yet.
    calls_.push_back({vector, in, out});
    return out;
}

// Returns copies of the input registers in call order, empty if there was no such call.
std::vector<Registers> RecordingInterrupts::CallsOf(std::uint8_t vector, std::uint8_t ah) const {
    std::vector<Registers> found;
    for (const InterruptCall& call : calls_) {
        if (call.vector == vector && HighByte(call.in.ax) == ah) {
            found.push_back(call.in);
        }
    }
    return found;
}

Registers RecordingInterrupts::AnswerFromModel(std::uint8_t vector, const Registers& in) {
    if (vector == platform::kBiosClockInterrupt) {
        return AnswerBios(in);
    }
    if (vector == platform::kDosInterrupt) {
        return AnswerDos(in);
    }
    return WithCarry(in, true);
}

Registers RecordingInterrupts::AnswerBios(const Registers& in) {
    Registers out = in;
    // Called after a set has stored its values, so it reports the new daylight flag: 02h without
    // it, 03h with it.
    const auto statusB = [this] {
        return static_cast<std::uint8_t>(kTwentyFourHourBit | (bios.daylight & kDaylightBit));
    };
    const std::uint8_t function = HighByte(in.ax);
    // The range test relies on the four service numbers being consecutive, and it is what lets the
    // switch's default stand for the date set.
    const bool known = function >= service::biosReadTime && function <= service::biosSetDate;
    // Leaves before any clock field is touched; the caller gets its own registers back with CF
    // set.
    if (!known || bios.fails) {
        return WithCarry(out, true);
    }
    switch (function) {
        case service::biosReadTime:
            out.cx = MakeWord(ToBcd(bios.hours), ToBcd(bios.minutes));
            out.dx = MakeWord(ToBcd(bios.seconds), static_cast<std::uint8_t>(bios.daylight));
            out.ax = MakeWord(0, HighByte(out.cx));
            break;
        case service::biosSetTime:
            // Sets are stored without a range check, so hour 25h is kept as 25 and reads back as
            // 25h.
            bios.hours = FromBcd(HighByte(in.cx));
            bios.minutes = FromBcd(LowByte(in.cx));
            bios.seconds = FromBcd(HighByte(in.dx));
            bios.daylight = LowByte(in.dx) & kDaylightBit;
            out.ax = MakeWord(0, statusB());
            break;
        case service::biosReadDate:
            out.cx = MakeWord(ToBcd(bios.century), ToBcd(bios.year));
            out.dx = MakeWord(ToBcd(bios.month), ToBcd(bios.day));
            out.ax = MakeWord(0, HighByte(out.cx));
            break;
        default:  // service::biosSetDate
            bios.century = FromBcd(HighByte(in.cx));
            bios.year = FromBcd(LowByte(in.cx));
            bios.month = FromBcd(HighByte(in.dx));
            bios.day = FromBcd(LowByte(in.dx));
            out.ax = MakeWord(0, statusB());
            break;
    }
    return WithCarry(out, false);
}

// Copies date and time together, whichever of them was set, so a DOS time set also replaces a date
// set through the BIOS. The year is split, 1999 into century 19 and year 99; the hundredths have
// no place in the BIOS clock.
void RecordingInterrupts::PassDosClockToBios() {
    if (bios.fails) {
        return;  // the BIOS refuses the sets; DOS does not look
    }
    bios.hours = dos.hours;
    bios.minutes = dos.minutes;
    bios.seconds = dos.seconds;
    bios.daylight = 0;
    bios.century = dos.year / 100;
    bios.year = dos.year % 100;
    bios.month = dos.month;
    bios.day = dos.day;
}

Registers RecordingInterrupts::AnswerDos(const Registers& in) {
    Registers out = in;
    // No branch touches the flags: a refused set is told by AL alone.
    switch (HighByte(in.ax)) {
        case service::dosCurrentDrive:
            SetLowByte(out.ax, static_cast<std::uint8_t>(currentDrive() - 'A'));
            break;
        case service::dosGetDate:
            out.cx = static_cast<std::uint16_t>(dos.year);
            out.dx =
                MakeWord(static_cast<std::uint8_t>(dos.month), static_cast<std::uint8_t>(dos.day));
            // The weekday is worked out from the stored date at each read, so it cannot disagree
            // with it. AH keeps the function number.
            SetLowByte(out.ax, platform::WeekdayOfDayCount(
                                   platform::DayCountOfDate(DateOf(dos.year, dos.month, dos.day))));
            break;
        case service::dosSetDate: {
            const int year = in.cx;
            const int month = HighByte(in.dx);
            const int day = LowByte(in.dx);
            // The calendar's own rule comes first; with refusesYearsAfter1999 set, 2000-01-01 is
            // refused as well while 1999-12-31 is still taken.
            const bool accepted = platform::IsSettableDate(DateOf(year, month, day)) &&
                                  !(dos.refusesYearsAfter1999 && year > kLastYearOf1900s);
            if (accepted) {
                dos.year = year;
                dos.month = month;
                dos.day = day;
                PassDosClockToBios();
            }
            SetLowByte(out.ax, accepted ? kSetAccepted : kSetRefused);
            break;
        }
        case service::dosGetTime:
            out.cx = MakeWord(static_cast<std::uint8_t>(dos.hours),
                              static_cast<std::uint8_t>(dos.minutes));
            out.dx = MakeWord(static_cast<std::uint8_t>(dos.seconds),
                              static_cast<std::uint8_t>(dos.hundredths));
            break;
        case service::dosSetTime: {
            const int hours = HighByte(in.cx);
            const int minutes = LowByte(in.cx);
            const int seconds = HighByte(in.dx);
            const int hundredths = LowByte(in.dx);
            const bool accepted = platform::IsSettableTime(
                {static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
                 static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(hundredths)});
            // All four fields change together or not at all, so a refused time leaves both clocks
            // as they were.
            if (accepted) {
                dos.hours = hours;
                dos.minutes = minutes;
                dos.seconds = seconds;
                dos.hundredths = hundredths;
                PassDosClockToBios();
            }
            SetLowByte(out.ax, accepted ? kSetAccepted : kSetRefused);
            break;
        }
        case service::dosVersion:
            // The minor version goes in AH and the major in AL, replacing the function number.
            out.ax = MakeWord(dosMinor, dosMajor);
            out.bx = MakeWord(kOemNumber, 0);
            out.cx = 0;
            break;
        default:
            SetLowByte(out.ax, 0);
            break;
    }
    return out;
}

}  // namespace horvil::testing
