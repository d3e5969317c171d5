// The interrupts fake held to the simulated PC's interrupt dispatch: the
// BIOS clock (INT 1Ah 02h-05h) and DOS (INT 21h 19h, 2Ah-2Dh, 30h) of a new
// machine on virtual time, against the fake's clock model. The same cases
// run against both, so the fake cannot drift from the machine.
//
// The machine's clocks run while a case runs; each case reads back right
// after it sets, microseconds of machine time later.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "platform/interrupts.h"
#include "platform/registers.h"
#include "testing/fakes/fake_pc.h"
#include "testing/sim/new_machine.h"

namespace horvil::platform {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// Registers; a failed comparison then shows the registers in hex. SI is not printed, so two values
// that differ only there give the same text.
inline void PrintTo(const Registers& r, std::ostream* out) {
    // With 16-bit values the text takes 42 characters and the terminator, well within the array.
    char text[96];
    std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X flags=%04X", r.ax, r.bx, r.cx,
                  r.dx, r.flags);
    *out << text;
}
}  // namespace horvil::platform

namespace horvil::testing {
namespace {

using platform::HighByte;
using platform::kBiosClockInterrupt;
using platform::kCarryFlag;
using platform::kDosInterrupt;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;

// The fake's interrupts, on a FakePc.
class FakeSubject {
public:
    platform::Interrupts& interrupts() { return fake_.pc().interrupts; }

private:
    FakePc fake_;
};

// The interrupt dispatch of a new simulated PC.
class MachineSubject {
public:
    platform::Interrupts& interrupts() { return machine_.pc().interrupts; }

private:
    sim::testing::NewMachine machine_;
};

template <typename Subject>
class InterruptsContract : public ::testing::Test {
protected:
    // Makes one call on the subject under test. BX and SI keep what MakeRegisters gives them, so a
    // case that needs them builds its own Registers. The flags go in last, which lets a case enter
    // with CF already set.
    Registers Call(std::uint8_t vector, std::uint16_t ax, std::uint16_t cx = 0,
                   std::uint16_t dx = 0, std::uint16_t flags = 0) {
        Registers in = MakeRegisters(ax, cx, dx);
        in.flags = flags;
        return subject.interrupts().Call(vector, in);
    }
    // Passes the year as a binary word in CX, the month in DH and the day in DL, and returns AL,
    // the service's verdict. For 1999-12-31 that is CX=07CFh, DX=0C1Fh. The casts check no range,
    // so month 13 reaches the service as 0Dh.
    std::uint8_t SetDosDate(int year, int month, int day) {
        return LowByte(
            Call(kDosInterrupt, MakeWord(service::dosSetDate, 0), static_cast<std::uint16_t>(year),
                 MakeWord(static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)))
                .ax);
    }
    // Hours go in CH, minutes in CL, seconds in DH and hundredths in DL, all binary: 10:20:30.45
    // is CX=0A14h, DX=1E2Dh. Values above 255 would be cut to their low byte, so the cases stay
    // within a byte.
    std::uint8_t SetDosTime(int hours, int minutes, int seconds, int hundredths) {
        return LowByte(
            Call(
                kDosInterrupt, MakeWord(service::dosSetTime, 0),
                MakeWord(static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes)),
                MakeWord(static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(hundredths)))
                .ax);
    }
    Registers DosDate() { return Call(kDosInterrupt, MakeWord(service::dosGetDate, 0)); }
    Registers DosTime() { return Call(kDosInterrupt, MakeWord(service::dosGetTime, 0)); }

    // GoogleTest builds a new fixture for each test, so each case starts with a new subject and no
    // clock setting carries over from another case.
    Subject subject;
};

using Subjects = ::testing::Types<FakeSubject, MachineSubject>;
// Instantiates the cases below once for each subject type. The fixture is a dependent base there,
// so its members need `this->`.
TYPED_TEST_SUITE(InterruptsContract, Subjects);

constexpr std::uint8_t kAccepted = 0x00;
constexpr std::uint8_t kRefused = 0xFF;

// The weekday is read only by the case of accepted dates; the refused dates fill in 0.
struct DateCase {
    int year;
    int month;
    int day;
    int weekday;  // 0 for Sunday
};

TYPED_TEST(InterruptsContract, DosSetDateTakes1980To2099AndReadsBackWithTheWeekday) {
    // The first and last day of the range, leap days (2000 is one because 400 divides it), a
    // Sunday for weekday 0, and both sides of the change of century.
    const DateCase dates[] = {
        {1980, 1, 1, 2},  {1999, 3, 12, 5}, {1999, 12, 31, 5}, {2000, 1, 1, 6},
        {2000, 2, 29, 2}, {2000, 3, 12, 0}, {2096, 2, 29, 3},  {2099, 12, 31, 4},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(this->SetDosDate(c.year, c.month, c.day), kAccepted);
        const Registers read = this->DosDate();
        // DOS gives the year in binary, not in BCD as the BIOS does.
        EXPECT_EQ(read.cx, c.year);
        EXPECT_EQ(HighByte(read.dx), c.month);
        EXPECT_EQ(LowByte(read.dx), c.day);
        EXPECT_EQ(LowByte(read.ax), c.weekday);
    }
}

TYPED_TEST(InterruptsContract, DosSetDateRefusesOtherDatesWithFFhAndChangesNothing) {
    ASSERT_EQ(this->SetDosDate(1999, 12, 31), kAccepted);
    // Whole registers are kept, so the comparison after each refusal covers the weekday in AL as
    // well as CX and DX.
    const Registers before = this->DosDate();
    // Each entry breaks one rule: a year just outside the range, February 29 in a common year,
    // February 30 in a leap year, day 31 of a 30-day month, month 0 or 13, day 0 or 32. Years 0
    // and 65535 are the ends of what CX can hold.
    const DateCase refused[] = {
        {1979, 12, 31, 0}, {2100, 1, 1, 0},  {1999, 2, 29, 0}, {2001, 2, 29, 0},
        {2000, 2, 30, 0},  {1999, 4, 31, 0}, {1999, 0, 10, 0}, {1999, 13, 1, 0},
        {1999, 6, 0, 0},   {1999, 1, 32, 0}, {0, 1, 1, 0},     {65535, 12, 31, 0},
    };
    for (const DateCase& c : refused) {
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(this->SetDosDate(c.year, c.month, c.day), kRefused);
        EXPECT_EQ(this->DosDate(), before);
    }
}

TYPED_TEST(InterruptsContract, DosSetTimeTakesValidTimesAndReadsThemBack) {
    struct TimeCase {
        int hours;
        int minutes;
        int seconds;
    };
    for (const TimeCase& c :
         {TimeCase{0, 0, 0}, TimeCase{10, 20, 30}, TimeCase{12, 0, 0}, TimeCase{23, 59, 58}}) {
        SCOPED_TRACE(::testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds);
        EXPECT_EQ(this->SetDosTime(c.hours, c.minutes, c.seconds, 0), kAccepted);
        const Registers read = this->DosTime();
        EXPECT_EQ(read.cx, MakeWord(static_cast<std::uint8_t>(c.hours),
                                    static_cast<std::uint8_t>(c.minutes)));
        // Set with hundredths 0, the time must read back with DL exactly 0; only the later check
        // with 45 hundredths allows a tolerance.
        EXPECT_EQ(read.dx, MakeWord(static_cast<std::uint8_t>(c.seconds), 0));
    }
    // Hundredths read back within the tick they fall in (5 hundredths).
    ASSERT_EQ(this->SetDosTime(10, 20, 30, 45), kAccepted);
    const Registers read = this->DosTime();
    EXPECT_EQ(read.cx, 0x0A14);
    EXPECT_EQ(HighByte(read.dx), 30);
    // Readings from 40 to 50 pass. LowByte's result is promoted to int before the subtraction, so
    // a reading below 45 gives a small negative number, not a wrapped one.
    EXPECT_LE(std::abs(LowByte(read.dx) - 45), 5);
}

TYPED_TEST(InterruptsContract, DosSetTimeRefusesInvalidTimesWithFFhAndChangesNothing) {
    ASSERT_EQ(this->SetDosTime(10, 20, 30, 0), kAccepted);
    struct TimeCase {
        int hours;
        int minutes;
        int seconds;
        int hundredths;
    };
    // The first four each put one field one past its greatest value, so a missing check on any
    // single field shows up; the last has every field at the top of its byte.
    for (const TimeCase& c : {TimeCase{24, 0, 0, 0}, TimeCase{0, 60, 0, 0}, TimeCase{0, 0, 60, 0},
                              TimeCase{0, 0, 0, 100}, TimeCase{255, 255, 255, 255}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.hours << ":" << c.minutes << ":" << c.seconds << "." << c.hundredths);
        EXPECT_EQ(this->SetDosTime(c.hours, c.minutes, c.seconds, c.hundredths), kRefused);
        const Registers read = this->DosTime();
        // 0A14h is 10 and 20 in binary: the time set before the loop must survive each refusal.
        EXPECT_EQ(read.cx, 0x0A14);
        EXPECT_EQ(read.dx, MakeWord(30, 0));
    }
}

TYPED_TEST(InterruptsContract, DosSetsReachTheBiosClock) {
    // The daylight flag set, so that a DOS set is seen to clear it.
    this->Call(kBiosClockInterrupt, MakeWord(service::biosSetTime, 0), 0x0700, 0x0001);
    ASSERT_EQ(this->SetDosDate(2000, 3, 12), kAccepted);
    Registers bios = this->Call(kBiosClockInterrupt, MakeWord(service::biosReadDate, 0));
    // The BIOS answers in BCD, century in CH and year in CL, so the year DOS took as 07D0h comes
    // back as 2000h.
    EXPECT_EQ(bios.cx, 0x2000) << "the century of the year DOS took";
    EXPECT_EQ(bios.dx, 0x0312);
    ASSERT_EQ(this->SetDosTime(8, 15, 0, 0), kAccepted);
    bios = this->Call(kBiosClockInterrupt, MakeWord(service::biosReadTime, 0));
    // BCD again: 15 minutes read 15h here, though DOS was given 0Fh.
    EXPECT_EQ(bios.cx, 0x0815);
    EXPECT_EQ(bios.dx, 0x0000) << "seconds 00, the daylight flag cleared";
    // Going back to 1999 shows that the century follows the DOS year downwards too.
    ASSERT_EQ(this->SetDosDate(1999, 12, 31), kAccepted);
    bios = this->Call(kBiosClockInterrupt, MakeWord(service::biosReadDate, 0));
    EXPECT_EQ(bios.cx, 0x1999);
    EXPECT_EQ(bios.dx, 0x1231);
}

TYPED_TEST(InterruptsContract, BiosSetsReadBackInBcdWithTheCarryClear) {
    // Each call comes in with CF set: a service that did its work clears it.
    Registers set = this->Call(kBiosClockInterrupt, MakeWord(service::biosSetTime, 0), 0x2359,
                               0x1001, kCarryFlag);
    EXPECT_EQ(set.flags & kCarryFlag, 0);
    // The mask keeps bits 0 and 1 only, so the subjects may differ in the other bits of AL.
    EXPECT_EQ(LowByte(set.ax) & 0x03, 0x03) << "status B: 24-hour mode and the daylight flag";
    EXPECT_EQ(HighByte(set.ax), 0) << "AH 0 after a set";
    Registers read =
        this->Call(kBiosClockInterrupt, MakeWord(service::biosReadTime, 0), 0, 0, kCarryFlag);
    EXPECT_EQ(read.flags & kCarryFlag, 0);
    EXPECT_EQ(read.cx, 0x2359);
    EXPECT_EQ(read.dx, 0x1001) << "seconds in DH, the daylight flag in DL";
    EXPECT_EQ(read.ax, 0x0023) << "AH 0, AL = CH";

    // February 29, 2000 in BCD: century 20h, year 00h, month 02h, day 29h.
    set = this->Call(kBiosClockInterrupt, MakeWord(service::biosSetDate, 0), 0x2000, 0x0229,
                     kCarryFlag);
    EXPECT_EQ(set.flags & kCarryFlag, 0);
    // Only AH is checked after the date set; AL is left open.
    EXPECT_EQ(HighByte(set.ax), 0) << "AH 0 after a set";
    read = this->Call(kBiosClockInterrupt, MakeWord(service::biosReadDate, 0), 0, 0, kCarryFlag);
    EXPECT_EQ(read.flags & kCarryFlag, 0);
    EXPECT_EQ(read.cx, 0x2000);
    EXPECT_EQ(read.dx, 0x0229);
    EXPECT_EQ(read.ax, 0x0020) << "AH 0, AL = CH";
}

TYPED_TEST(InterruptsContract, DosVersionAndCurrentDrive) {
    const Registers version = this->Call(kDosInterrupt, MakeWord(service::dosVersion, 0));
    // The minor version is in the high byte, so 6.22 is AX=1606h.
    EXPECT_EQ(version.ax, MakeWord(22, 6)) << "AL 6, AH 22: DOS 6.22";
    EXPECT_EQ(version.bx, 0xFF00) << "BH the OEM number, BL:CX the serial number 0";
    EXPECT_EQ(version.cx, 0);
    const Registers drive = this->Call(kDosInterrupt, MakeWord(service::dosCurrentDrive, 0));
    // Drives count from 0 for A:.
    EXPECT_EQ(LowByte(drive.ax), 2) << "C:";
}

TYPED_TEST(InterruptsContract, ServicesNotOfferedChangeNothingButTheirResult) {
    // Distinct nonzero values in the registers, and 55h in AL, make any unwanted change visible.
    Registers in = MakeRegisters(0x9955, 0x1111, 0x2222);
    in.bx = 0x3333;
    in.si = 0x4444;
    // An unknown DOS function leaves AL = 00h.
    Registers expected = in;
    // Only AL is cleared; the function number 99h stays in AH.
    expected.ax = 0x9900;
    // Called directly, since the fixture's Call takes neither BX nor SI.
    EXPECT_EQ(this->subject.interrupts().Call(kDosInterrupt, in), expected);
    // An unknown BIOS clock function, or another vector, sets CF.
    in.ax = 0x0F55;
    // Taken afresh from the input, so AL must now stay 55h: these refusals show in CF alone.
    expected = in;
    expected.flags = kCarryFlag;
    EXPECT_EQ(this->subject.interrupts().Call(kBiosClockInterrupt, in), expected);
    for (const std::uint8_t vector : {0x10, 0x16, 0x2F}) {
        // The braces turn the byte into an int, so a failure prints a number and not a character.
        EXPECT_EQ(this->subject.interrupts().Call(vector, in), expected) << int{vector};
    }
}

}  // namespace
}  // namespace horvil::testing
