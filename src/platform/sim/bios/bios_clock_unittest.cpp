/*
 * Drives the INT 1Ah handler through its one entry point, Call, and checks the reply registers
 * along with the chip registers, data area bytes and machine time it leaves behind. A test builds
 * a fixture from a machine profile, usually sets the chip's clock, calls a service and looks at
 * the result. Chip, data area and BIOS share one virtual clock that moves only when a test lets
 * time pass or a service waits, so exact values can be expected. The century, failure and
 * set-reply rules are tables of cases; the time and tick rules are single tests.
 */
#include "platform/sim/bios/bios_clock.h"

#include <gtest/gtest.h>

#include "platform/sim/machine/profile.h"

namespace horvil::sim {
namespace {

using platform::kCarryFlag;
using platform::Registers;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Not zero, and shared by the chip's state and the tick anchor, so the tick count is 0 and a clock
// update has just happened when a test begins.
constexpr MachineTime kStart = seconds(5000);

// The flags argument lets a test enter with the carry already set, so that a clear carry on return
// shows the service cleared it.
Registers Service(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0,
                  std::uint16_t flags = 0) {
    Registers in;
    in.ax = ax;
    in.cx = cx;
    in.dx = dx;
    in.flags = flags;
    return in;
}

// A chip, a BIOS data area and the BIOS over them, on virtual time; the
// chip's last update was at kStart.
struct BiosFixture {
    // Members are built in the order they are declared, not the order of this list: profile must
    // come first because chip and bios read it, and bios last because it keeps references to chip,
    // data and time. The argument p is moved from, so later initializers use profile. The BIOS
    // holds its own settings, so a test changes the profile before it builds the fixture.
    explicit BiosFixture(MachineProfile p = DefaultProfile())
        : profile(std::move(p)),
          time(kStart),
          chip(profile.centuryAt99To00, FreshRtcChipState(kStart)),
          data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart}),
          bios(chip, data, BiosSettingsOf(profile), time) {}

    // The fields run century, year, month, day, hours, minutes, seconds, then weekday, with the
    // date and time in BCD.
    void Show(const ChipClock& clock) { WriteChipClock(chip, clock, time.Now()); }
    std::uint8_t Reg(std::uint8_t index) { return chip.Read(index, time.Now()); }

    MachineProfile profile;
    VirtualTimeBase time;
    RtcChip chip;
    BiosDataArea data;
    BiosClock bios;
};

MachineProfile WithReadCentury(BiosReadCentury read) {
    MachineProfile profile = DefaultProfile();
    profile.biosReadCentury = read;
    return profile;
}

// In every row the source that should not be used disagrees with the expected century: the copy in
// the register and corrected rows, the register in the cached rows. A read from the wrong place
// therefore fails.
struct ReadDateCase {
    BiosReadCentury read;
    std::uint8_t centuryRegister;
    std::uint8_t year;
    std::uint8_t centuryCopy;
    std::uint8_t expectedCh;
};

class BiosReadDate : public ::testing::TestWithParam<ReadDateCase> {};

TEST_P(BiosReadDate, CenturyComesFromWhereTheProfileSays) {
    const ReadDateCase& c = GetParam();
    BiosFixture f(WithReadCentury(c.read));
    f.Show({c.centuryRegister, c.year, 0x12, 0x31, 0x23, 0x59, 0x55, 6});
    f.data.SetCenturyCopy(c.centuryCopy);

    // CX and DX go in as FFFFh and the carry set, so a register the service forgets to fill shows
    // up in the checks.
    const Registers out = f.bios.Call(Service(0x0400, 0xFFFF, 0xFFFF, kCarryFlag));
    EXPECT_EQ(out.cx, c.expectedCh << 8 | c.year);
    EXPECT_EQ(out.dx, 0x1231);
    EXPECT_EQ(out.ax, c.expectedCh) << "AH 0, AL the century";
    EXPECT_EQ(out.flags & kCarryFlag, 0);
    EXPECT_EQ(f.Reg(kCenturyRegister), c.centuryRegister) << "reading never writes 32h";
}

// The corrected rows stand on both sides of the limit: century 19h with year 79h reads as 20h,
// with year 80h it stays 19h. Century 21h with year 99h comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Settings, BiosReadDate,
    ::testing::Values(ReadDateCase{BiosReadCentury::registerValue, 0x19, 0x00, 0x20, 0x19},
                      ReadDateCase{BiosReadCentury::registerValue, 0x20, 0x99, 0x19, 0x20},
                      ReadDateCase{BiosReadCentury::correctedBelow80, 0x19, 0x00, 0x19, 0x20},
                      ReadDateCase{BiosReadCentury::correctedBelow80, 0x19, 0x79, 0x19, 0x20},
                      ReadDateCase{BiosReadCentury::correctedBelow80, 0x19, 0x80, 0x20, 0x19},
                      ReadDateCase{BiosReadCentury::correctedBelow80, 0x19, 0x99, 0x20, 0x19},
                      ReadDateCase{BiosReadCentury::correctedBelow80, 0x21, 0x99, 0x20, 0x21},
                      ReadDateCase{BiosReadCentury::cachedCopy, 0x19, 0x00, 0x20, 0x20},
                      ReadDateCase{BiosReadCentury::cachedCopy, 0x20, 0x00, 0x19, 0x19}));

struct SetDateCase {
    BiosSetCentury set;
    std::uint8_t centuryRegisterAfter;
};

class BiosSetDate : public ::testing::TestWithParam<SetDateCase> {};

TEST_P(BiosSetDate, WritesTheDateAndTheCenturyWhereTheProfileSays) {
    MachineProfile profile = DefaultProfile();
    profile.biosSetCentury = GetParam().set;
    BiosFixture f(profile);
    f.Show({0x19, 0x99, 0x03, 0x12, 0x10, 0x20, 0x30, 6});
    // SET is on beforehand so that its clearing can be seen, and the daylight-saving bit is on to
    // show that setting the date keeps the other bits.
    f.chip.Write(kStatusB, kSetBit | kTwentyFourHourBit | kDaylightSavingBit, f.time.Now());

    // CX 2000h is century 20h and year 00h; DX 0228h is month 02h and day 28h.
    const Registers out = f.bios.Call(Service(0x0500, 0x2000, 0x0228, kCarryFlag));
    EXPECT_EQ(out.flags & kCarryFlag, 0);
    EXPECT_EQ(out.ax, kTwentyFourHourBit | kDaylightSavingBit) << "AH 0, AL the new B";
    EXPECT_EQ(f.Reg(kStatusB), kTwentyFourHourBit | kDaylightSavingBit) << "SET cleared";
    EXPECT_EQ(f.Reg(kYearRegister), 0x00);
    EXPECT_EQ(f.Reg(kMonthRegister), 0x02);
    EXPECT_EQ(f.Reg(kDayOfMonthRegister), 0x28);
    EXPECT_EQ(f.Reg(kCenturyRegister), GetParam().centuryRegisterAfter);
    EXPECT_EQ(f.data.CenturyCopy(), 0x20);
    EXPECT_EQ(f.Reg(kSecondsRegister), 0x30) << "the time is left alone";
}

// The chip starts with century 19h, so 19h afterwards means the register was not touched. The copy
// in the data area becomes 20h in both cases.
INSTANTIATE_TEST_SUITE_P(Settings, BiosSetDate,
                         ::testing::Values(SetDateCase{BiosSetCentury::writeRegister, 0x20},
                                           SetDateCase{BiosSetCentury::copyOnly, 0x19}));

// Register and copy both start at 19h, so the 20h in the second reply can only come from the copy
// that the set service wrote.
TEST(BiosCachedCentury, TheSetCopyIsWhatTheNextReadReports) {
    MachineProfile profile = *ProfileByName("cached-century");
    BiosFixture f(profile);
    f.Show({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6});
    f.data.SetCenturyCopy(0x19);
    f.bios.Call(Service(0x0500, 0x2000, 0x0101));
    EXPECT_EQ(f.bios.Call(Service(0x0400)).cx, 0x2000);
    EXPECT_EQ(f.Reg(kCenturyRegister), 0x19);
}

TEST(BiosTime, ReadGivesTheClockRegistersAndTheDaylightSavingFlag) {
    BiosFixture f;
    f.Show({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6});
    Registers out = f.bios.Call(Service(0x0200, 0, 0, kCarryFlag));
    EXPECT_EQ(out.cx, 0x2359);
    EXPECT_EQ(out.dx, 0x5500);
    EXPECT_EQ(out.ax, 0x0023);
    EXPECT_EQ(out.flags & kCarryFlag, 0);

    f.chip.Write(kStatusB, kTwentyFourHourBit | kDaylightSavingBit, f.time.Now());
    out = f.bios.Call(Service(0x0200));
    EXPECT_EQ(out.dx, 0x5501);
}

TEST(BiosTime, SetWritesTheTimeAndForcesBcdAnd24Hours) {
    BiosFixture f;
    f.Show({0x19, 0x99, 0x12, 0x31, 0x10, 0x20, 0x30, 6});
    // Binary, 12-hour, SET, with the periodic and alarm interrupts on.
    f.chip.Write(kStatusB, kSetBit | kPeriodicInterruptBit | kAlarmInterruptBit | kBinaryModeBit,
                 f.time.Now());
    // Hours 23h, minutes 59h, seconds 55h, with DL bit 0 set. The two interrupt bits must survive
    // from the old status B, while SET and binary mode must go.
    const Registers out = f.bios.Call(Service(0x0300, 0x2359, 0x5501));
    const std::uint8_t expectedB =
        kPeriodicInterruptBit | kAlarmInterruptBit | kTwentyFourHourBit | kDaylightSavingBit;
    EXPECT_EQ(out.ax, expectedB) << "AH 0, AL the new B";
    EXPECT_EQ(out.flags & kCarryFlag, 0);
    EXPECT_EQ(f.Reg(kStatusB), expectedB);
    EXPECT_EQ(f.Reg(kHoursRegister), 0x23);
    EXPECT_EQ(f.Reg(kMinutesRegister), 0x59);
    EXPECT_EQ(f.Reg(kSecondsRegister), 0x55);

    f.bios.Call(Service(0x0300, 0x0102, 0x0300));
    EXPECT_EQ(f.Reg(kStatusB) & kDaylightSavingBit, 0) << "DL 0 clears the flag";
}

// The last update was at kStart, so the next ends one second later. Called at 999 ms, the service
// lets the remaining 1 ms pass on the shared clock and returns second 56h, not the old 55h.
TEST(BiosTime, AReadDuringAnUpdateWaitsForItsEnd) {
    BiosFixture f;
    f.Show({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6});
    f.time.LetPass(microseconds(999'000));  // 1 ms before the update
    const Registers out = f.bios.Call(Service(0x0200));
    EXPECT_EQ(out.dx, 0x5600);
    EXPECT_EQ(f.time.Now(), kStart + seconds(1));
}

struct FailureCase {
    const char* what;
    bool clockWorks;
    bool dividerStopped;
    std::uint16_t ax;
    bool carry;
};

class BiosFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BiosFailure, CarryTellsWhenTheClockCannotBeUsed) {
    const FailureCase& c = GetParam();
    MachineProfile profile = DefaultProfile();
    profile.clockWorks = c.clockWorks;
    BiosFixture f(profile);
    f.Show({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6});
    if (c.dividerStopped) {
        f.chip.Write(kStatusA, 0x06, f.time.Now());
    }
    // Year 34h and hour 12h differ from the chip's 99h and 23h, so a set service that wrote before
    // failing would be caught below.
    const Registers in = Service(c.ax, 0x1234, 0x0567);
    const Registers out = f.bios.Call(in);
    EXPECT_EQ((out.flags & kCarryFlag) != 0, c.carry) << c.what;
    if (c.carry) {
        // The whole register set is compared with the input, so AH still holds the service number
        // after a failure instead of the 0 of a success.
        Registers expected = in;
        expected.flags |= kCarryFlag;
        EXPECT_EQ(out, expected) << c.what << ": nothing else changes";
        EXPECT_EQ(f.Reg(kYearRegister), 0x99) << c.what << ": the chip is not written";
        EXPECT_EQ(f.Reg(kHoursRegister), 0x23) << c.what << ": the chip is not written";
    } else {
        EXPECT_TRUE(f.chip.Running()) << c.what << ": a set starts the divider";
    }
}

// Each row has a single cause for its result: the rows without a clock leave the divider alone,
// and the unknown service runs on a working clock, so its carry comes from the number 07h.
INSTANTIATE_TEST_SUITE_P(
    Cases, BiosFailure,
    ::testing::Values(FailureCase{"read time, no clock", false, false, 0x0200, true},
                      FailureCase{"read date, no clock", false, false, 0x0400, true},
                      FailureCase{"set time, no clock", false, false, 0x0300, true},
                      FailureCase{"set date, no clock", false, false, 0x0500, true},
                      FailureCase{"read time, divider stopped", true, true, 0x0200, true},
                      FailureCase{"read date, divider stopped", true, true, 0x0400, true},
                      FailureCase{"set time, divider stopped", true, true, 0x0300, false},
                      FailureCase{"set date, divider stopped", true, true, 0x0500, false},
                      FailureCase{"unknown service", true, false, 0x0700, true}));

struct SetReplyCase {
    std::uint16_t ax;
    std::uint16_t cx;
    std::uint16_t dx;
    std::uint16_t expectedAx;
};

class BiosSetReply : public ::testing::TestWithParam<SetReplyCase> {};

// A caller that tests AH for an error code after a set sees 00h, as after
// the reads; AL is the new status B after 03h and 05h, the caller's after 01h.
TEST_P(BiosSetReply, TheSetServicesReturnAhZeroWithTheCarryClear) {
    const SetReplyCase& c = GetParam();
    BiosFixture f;
    const Registers out = f.bios.Call(Service(c.ax, c.cx, c.dx, kCarryFlag));
    EXPECT_EQ(out.ax, c.expectedAx);
    EXPECT_EQ(out.flags & kCarryFlag, 0);
}

// AL goes in as A5h or FFh to tell a kept value from a replaced one: 01h keeps A5h, while 03h
// turns FFh into 02h, or 03h when DL bit 0 is set.
INSTANTIATE_TEST_SUITE_P(Services, BiosSetReply,
                         ::testing::Values(SetReplyCase{0x01A5, 0x0018, 0x008B, 0x00A5},
                                           SetReplyCase{0x03FF, 0x2359, 0x5800, 0x0002},
                                           SetReplyCase{0x03FF, 0x2359, 0x5801, 0x0003},
                                           SetReplyCase{0x05FF, 0x1999, 0x1231, 0x0002}));

TEST(BiosTicks, TheTickCountRunsAt18Point2TicksASecond) {
    BiosFixture f;
    f.time.LetPass(std::chrono::hours(1));
    // 3600 s x 1193182 / 65536 = 65543.2
    const Registers out = f.bios.Call(Service(0x0000));
    // 65543 is 10007h, so CX must be 1 and DX 7: an hour is just long enough to need both words.
    EXPECT_EQ(std::uint32_t{out.cx} << 16 | out.dx, 65543U);
    EXPECT_EQ(out.ax, 0);
}

TEST(BiosTicks, MidnightCountAfterTwoMidnightsIsTwoAndThenCleared) {
    BiosFixture f;
    f.bios.Call(Service(0x0100, 0x0018, 0x00A6));  // 1800A6h: 10 ticks before midnight
    // 10 + 1800B0h + 5.5 ticks later: 1573055.5 x 65536 / 1193182 s.
    f.time.LetPass(microseconds(86'400'704'375));
    // No read happens between the two midnights, so both are counted at once: 1573030 + 1573055 =
    // 3146085 ticks, which is two days of 1573040 and 5 over.
    Registers out = f.bios.Call(Service(0x0000));
    EXPECT_EQ(out.ax & 0xFF, 2);
    EXPECT_EQ(out.cx, 0);
    EXPECT_EQ(out.dx, 5);
    EXPECT_EQ(out.flags & kCarryFlag, 0);
    out = f.bios.Call(Service(0x0000));
    EXPECT_EQ(out.ax & 0xFF, 0) << "the count is cleared by the read";
    // Looks at the data area itself, since a zero in the reply alone would not show that the
    // stored byte was cleared.
    EXPECT_EQ(f.data.MidnightCount(f.time.Now()), 0);
}

TEST(BiosTicks, SetTickCountStartsFromTheValueAndClearsTheMidnightCount) {
    BiosFixture f;
    f.bios.Call(Service(0x0100, 0x0018, 0x00AF));  // the day's last tick
    f.time.LetPass(milliseconds(100));
    // 100 ms is 1.82 ticks, enough to take 1800AFh to a full day. Without this midnight on record
    // the check after the next set would prove nothing, hence the assertion that stops the test.
    ASSERT_EQ(f.data.MidnightCount(f.time.Now()), 1);
    f.bios.Call(Service(0x0100, 0x000A, 0x0000));  // 10h:00:00 is A0000h
    EXPECT_EQ(f.data.MidnightCount(f.time.Now()), 0);
    f.time.LetPass(seconds(1));
    const Registers out = f.bios.Call(Service(0x0000));
    EXPECT_EQ(out.ax & 0xFF, 0);
    EXPECT_EQ(out.cx, 0x000A);
    // Setting the count also restarts the tick in progress. Had the 0.82 tick left from the 100 ms
    // been carried over, 0.82 + 18.21 would give 19.
    EXPECT_EQ(out.dx, 18) << "one second is 18 whole ticks";
}

}  // namespace
}  // namespace horvil::sim
