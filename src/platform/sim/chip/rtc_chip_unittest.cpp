/*
 * Checks the real-time clock chip through its registers, its saved state and, in one test, its I/O
 * ports, with machine time passed in by hand so that updates, flags and phase can be placed to the
 * microsecond. Small tests build a chip whose last update was at a fixed start, set its clock and
 * read it at chosen offsets from there. The long tests have no table of answers: they compare a
 * single large advance with many small ones, the chip with a separate calendar, and a long-lived
 * chip with one rebuilt from its state before every access.
 */
#include "platform/sim/chip/rtc_chip.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/call_gate.h"
#include "platform/sim/chip/cmos_ports.h"

namespace horvil::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A fresh chip made at this moment counts it as its last update, so its updates fall on kStart
// plus whole seconds and the tests can write every moment as an offset from here.
constexpr MachineTime kStart = seconds(1000);

// A chip whose last update was at kStart, showing `clock`.
RtcChip ChipShowing(const ChipClock& clock, CenturyAt99To00 century = CenturyAt99To00::untouched) {
    // The fresh state is BCD and 24-hour, so the clock bytes given here are BCD digits. Setting
    // them at kStart does not move the phase: the first update still comes at kStart + 1 s.
    RtcChip chip(century, FreshRtcChipState(kStart));
    WriteChipClock(chip, clock, kStart);
    return chip;
}

// Prints the raw bytes in hex, so that BCD registers read as the decimal date: 19h 99h 12h 31h
// becomes "1999-12-31". In binary mode the same format shows year 99 as 63, which does no harm
// because both sides of a comparison go through it. Comparing strings makes a failure show the
// whole clock at once.
std::string Describe(const ChipClock& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%02X%02X-%02X-%02X %02X:%02X:%02X dow %X", c.century, c.year,
                  c.month, c.day, c.hours, c.minutes, c.seconds, c.dayOfWeek);
    return text;
}

// One row of the calendar table. The clocks are filled in member order: century, year, month, day,
// hours, minutes, seconds, day of week.
struct CarryCase {
    const char* what;
    ChipClock before;
    CenturyAt99To00 century;
    ChipClock after;  // one update later
};

class ChipCarry : public ::testing::TestWithParam<CarryCase> {};

TEST_P(ChipCarry, OneUpdateCarriesIntoTheNextFields) {
    const CarryCase& c = GetParam();
    RtcChip chip = ChipShowing(c.before, c.century);
    // One microsecond before the update is already inside the update-in-progress window, yet the
    // registers must still give the old time. The chip is advanced here first and again below, so
    // the update is also shown to be made once, not twice.
    EXPECT_EQ(Describe(ReadChipClock(chip, kStart + seconds(1) - microseconds(1))),
              Describe(c.before))
        << "no update before the second is over";
    EXPECT_EQ(Describe(ReadChipClock(chip, kStart + seconds(1))), Describe(c.after)) << c.what;
}

// Days of the week: 1999-12-31 was a Friday (6), 2000-01-01 a Saturday (7).
INSTANTIATE_TEST_SUITE_P(Calendar, ChipCarry,
                         ::testing::Values(CarryCase{"year 99 to 00 leaves 32h alone",
                                                     {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 7}},
                                           CarryCase{"year 99 to 00 loads 20h into 32h",
                                                     {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6},
                                                     CenturyAt99To00::load20,
                                                     {0x20, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 7}},
                                           CarryCase{"a year end before 99 never loads 32h",
                                                     {0x19, 0x98, 0x12, 0x31, 0x23, 0x59, 0x59, 5},
                                                     CenturyAt99To00::load20,
                                                     {0x19, 0x99, 0x01, 0x01, 0x00, 0x00, 0x00, 6}},
                                           CarryCase{"2000-02-28 has a leap day after it",
                                                     {0x20, 0x00, 0x02, 0x28, 0x23, 0x59, 0x59, 2},
                                                     CenturyAt99To00::untouched,
                                                     {0x20, 0x00, 0x02, 0x29, 0x00, 0x00, 0x00, 3}},
                                           CarryCase{"2000-02-29 goes to March",
                                                     {0x20, 0x00, 0x02, 0x29, 0x23, 0x59, 0x59, 3},
                                                     CenturyAt99To00::untouched,
                                                     {0x20, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 4}},
                                           CarryCase{"1999-02-28 goes to March",
                                                     {0x19, 0x99, 0x02, 0x28, 0x23, 0x59, 0x59, 1},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x03, 0x01, 0x00, 0x00, 0x00, 2}},
                                           CarryCase{"year 96 is a leap year",
                                                     {0x19, 0x96, 0x02, 0x28, 0x23, 0x59, 0x59, 4},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x96, 0x02, 0x29, 0x00, 0x00, 0x00, 5}},
                                           CarryCase{"April has 30 days",
                                                     {0x19, 0x99, 0x04, 0x30, 0x23, 0x59, 0x59, 6},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x05, 0x01, 0x00, 0x00, 0x00, 7}},
                                           CarryCase{"May has 31 days",
                                                     {0x19, 0x99, 0x05, 0x30, 0x23, 0x59, 0x59, 1},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x05, 0x31, 0x00, 0x00, 0x00, 2}},
                                           CarryCase{"seconds into minutes into hours, BCD digits",
                                                     {0x19, 0x99, 0x06, 0x15, 0x09, 0x59, 0x59, 3},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x06, 0x15, 0x10, 0x00, 0x00, 3}},
                                           CarryCase{"a units digit of 9 carries into the tens",
                                                     {0x19, 0x99, 0x06, 0x15, 0x09, 0x19, 0x09, 3},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x06, 0x15, 0x09, 0x19, 0x10, 3}},
                                           CarryCase{"a day of week that does not match the "
                                                     "date is counted on, not recomputed",
                                                     {0x20, 0x00, 0x06, 0x15, 0x23, 0x59, 0x59, 2},
                                                     CenturyAt99To00::untouched,
                                                     {0x20, 0x00, 0x06, 0x16, 0x00, 0x00, 0x00, 3}},
                                           CarryCase{"an out-of-range day wraps at the next carry",
                                                     {0x19, 0x99, 0x04, 0x31, 0x23, 0x59, 0x59, 7},
                                                     CenturyAt99To00::untouched,
                                                     {0x19, 0x99, 0x05, 0x01, 0x00, 0x00, 0x00, 1}},
                                           CarryCase{
                                               "out-of-range seconds wrap at the next update",
                                               {0x19, 0x99, 0x04, 0x10, 0x12, 0x30, 0x75, 7},
                                               CenturyAt99To00::untouched,
                                               {0x19, 0x99, 0x04, 0x10, 0x12, 0x31, 0x00, 7}}));

TEST(ChipModes, TwelveHourModeGoesFrom11PmTo12Am) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    // Zero clears the 24-hour bit as well as the binary bit. In 12-hour mode bit 7 of the hours
    // byte marks PM, so 91h below is 80h + 11h, 11 PM.
    chip.Write(kStatusB, 0x00, kStart);                                           // BCD, 12-hour
    WriteChipClock(chip, {0x19, 0x99, 0x12, 0x31, 0x91, 0x59, 0x59, 6}, kStart);  // 11 PM
    // 11:59:59 PM goes to 12h, which is 12 AM with the PM bit off. Although the hour's number goes
    // up from 11 to 12, this is midnight, so day, month and year must carry too.
    EXPECT_EQ(Describe(ReadChipClock(chip, kStart + seconds(1))),
              Describe({0x19, 0x00, 0x01, 0x01, 0x12, 0x00, 0x00, 7}));
    // The other half of the day: 11:59:59 AM becomes 92h, the PM bit with 12. The write falls
    // exactly on an update, and the next one is still a full second later.
    WriteChipClock(chip, {0x19, 0x00, 0x01, 0x01, 0x11, 0x59, 0x59, 7}, kStart + seconds(1));
    EXPECT_EQ(chip.Read(kHoursRegister, kStart + seconds(2)), 0x92) << "12 PM";
}

TEST(ChipModes, BinaryModeCountsInBinary) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    chip.Write(kStatusB, kBinaryModeBit | kTwentyFourHourBit, kStart);
    // The fields are plain numbers here, not BCD digits. The century byte 19h is no part of the
    // count and, with the setting `untouched`, comes back as written.
    WriteChipClock(chip, {0x19, 99, 12, 31, 23, 59, 59, 6}, kStart);
    EXPECT_EQ(Describe(ReadChipClock(chip, kStart + seconds(1))),
              Describe({0x19, 0, 1, 1, 0, 0, 0, 7}));
    WriteChipClock(chip, {0x19, 0, 1, 1, 0, 0, 9, 7}, kStart + seconds(1));
    // 9 goes to 10 (0Ah). A chip still counting in BCD would give 10h, which is 16, so this read
    // tells the two modes apart where the wrap to zero above cannot.
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(2)), 10);
}

struct UipCase {
    MachineTime sinceUpdate;
    bool inProgress;
};

class ChipUpdateInProgress : public ::testing::TestWithParam<UipCase> {};

// The window is closed at its start and open at its end: 997,771 us after an update the bit is
// low, from 997,772 us it is high, and at 1,000,000 us it is low again. Each case reads a new chip
// once, so the offsets near 2 s also require the update at 1 s to be made before the bit is worked
// out.
TEST_P(ChipUpdateInProgress, BitSevenOfStatusAIsHighOnlyInTheLast2228Microseconds) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    const std::uint8_t statusA = chip.Read(kStatusA, kStart + GetParam().sinceUpdate);
    EXPECT_EQ((statusA & kUpdateInProgressBit) != 0, GetParam().inProgress);
    // The bit is added to the byte as it is read; the divider and rate bits beneath it must come
    // through unchanged.
    EXPECT_EQ(statusA & 0x7F, kStatusARunning);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ChipUpdateInProgress,
                         ::testing::Values(UipCase{microseconds(0), false},
                                           UipCase{milliseconds(500), false},
                                           UipCase{microseconds(1'000'000 - 2229), false},
                                           UipCase{microseconds(1'000'000 - 2228), true},
                                           UipCase{microseconds(999'999), true},
                                           UipCase{microseconds(1'000'000), false},
                                           UipCase{microseconds(2'000'000 - 1000), true},
                                           UipCase{microseconds(2'000'000), false}));

TEST(ChipUpdate, RegistersChangeAtTheUpdateNotDuringIt) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58, 6});
    // 999,000 us lies within the window, but the seconds still read 58h: the new values appear at
    // the update itself, with no half-changed state before it.
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + microseconds(999'000)), 0x58);
    EXPECT_TRUE(chip.UpdateInProgress(kStart + microseconds(999'000)));
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(1)), 0x59);
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(2)), 0x00);
    EXPECT_EQ(chip.Read(kMinutesRegister, kStart + seconds(2)), 0x00);
}

TEST(ChipUpdate, WritingTheTimeKeepsThePhaseWithinTheSecond) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x10, 0x20, 0x30, 6});
    // Set 23:59:55 a third into a second.
    const MachineTime setAt = kStart + seconds(4) + milliseconds(300);
    // These writes come 0.3 s after the update at 4 s, and the next one stays due at 5 s. The 55h
    // therefore lasts 0.7 s, not a full second.
    chip.Write(kSecondsRegister, 0x55, setAt);
    chip.Write(kMinutesRegister, 0x59, setAt);
    chip.Write(kHoursRegister, 0x23, setAt);
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(5) - microseconds(1)), 0x55);
    EXPECT_TRUE(chip.UpdateInProgress(kStart + seconds(5) - microseconds(2228)));
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(5)), 0x56);
    // The updates at 5, 6, 7, 8 and 9 s take 55h to 56h, 57h, 58h, 59h and 00h, so the last of
    // them is the carry into the new year. The century stays 19h because this chip does not load
    // 32h.
    EXPECT_EQ(Describe(ReadChipClock(chip, kStart + seconds(9))),
              Describe({0x19, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 7}));
}

TEST(ChipUpdate, AStoppedDividerHoldsTheClockAndRestartsHalfASecondLater) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x10, 0x20, 0x30, 6});
    // In 76h the divider bits are 111 instead of the running 010, and the low four bits keep rate
    // 6. It is the divider bits alone that decide whether the chip runs.
    chip.Write(kStatusA, 0x76, kStart + milliseconds(100));  // divider reset
    EXPECT_FALSE(chip.Running());
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(100)), 0x30);
    // A running chip would have the bit high one microsecond before a whole second; with the
    // divider stopped there is no update to announce.
    EXPECT_FALSE(chip.UpdateInProgress(kStart + seconds(101) - microseconds(1)));
    const MachineTime restart = kStart + seconds(200) + milliseconds(123);
    // The restart sets a new phase instead of resuming the old one. Started at 200.123 s, the chip
    // updates at 200.623 s and then at 201.623 s, and none of the seconds that passed while it
    // stood are made up.
    chip.Write(kStatusA, kStatusARunning, restart);
    EXPECT_EQ(chip.Read(kSecondsRegister, restart + milliseconds(499)), 0x30);
    EXPECT_EQ(chip.Read(kSecondsRegister, restart + milliseconds(500)), 0x31);
    EXPECT_EQ(chip.Read(kSecondsRegister, restart + milliseconds(1500)), 0x32);
}

TEST(ChipUpdate, TheSetBitHoldsTheRegistersWhileThePhaseRunsOn) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x10, 0x20, 0x30, 6});
    // Asks for the update interrupt together with SET. The chip must drop the enable bit while
    // keeping the others, as the read back shows.
    chip.Write(kStatusB, kSetBit | kUpdateInterruptBit | kTwentyFourHourBit, kStart);
    EXPECT_EQ(chip.Read(kStatusB, kStart), kSetBit | kTwentyFourHourBit) << "SET clears UIE";
    EXPECT_FALSE(chip.UpdateInProgress(kStart + microseconds(999'000)));
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(3) + milliseconds(500)), 0x30);
    // The updates at 1, 2 and 3 s were skipped and are not made up later. Since the phase ran on,
    // the next update comes at 4 s, half a second after SET is cleared, and gives 31h; it would be
    // 4.5 s had the release restarted the second.
    chip.Write(kStatusB, kTwentyFourHourBit, kStart + seconds(3) + milliseconds(500));
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(4) - microseconds(1)), 0x30);
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(4)), 0x31);
}

// What a program reads of the chip changes when the update-in-progress bit
// rises, 2228 us before an update, and at the update; never in between.
TEST(ChipUpdate, NextChangeIsTheRiseOfTheUpdateBitOrTheUpdate) {
    // The chip is const: NextChangeAfter works out the answer without making updates, so the last
    // update stays at kStart and the cases do not depend on their order.
    const RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    struct ChangeCase {
        MachineTime since;  // since the last update
        MachineTime next;   // since the last update
    };
    // 997,772 us after an update. Asking exactly at this moment must give the update at 1 s,
    // because the answer lies strictly after the time asked about. The case at 41.003 s has 41
    // updates still uncounted and must find the rise before the 42nd.
    constexpr MachineTime kRise = seconds(1) - kRtcUpdateInProgressTime;
    for (const ChangeCase& c :
         {ChangeCase{microseconds(0), kRise}, ChangeCase{milliseconds(500), kRise},
          ChangeCase{kRise - microseconds(1), kRise}, ChangeCase{kRise, seconds(1)},
          ChangeCase{seconds(1) - microseconds(1), seconds(1)},
          // Updates not counted yet: the phase runs on.
          ChangeCase{seconds(41) + milliseconds(3), seconds(42) - kRtcUpdateInProgressTime},
          ChangeCase{seconds(42) - microseconds(5), seconds(42)}}) {
        EXPECT_EQ(chip.NextChangeAfter(kStart + c.since), kStart + c.next) << c.since.count();
    }
}

TEST(ChipUpdate, AStoppedDividerChangesNothing) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    chip.Write(kStatusA, 0x76, kStart + milliseconds(100));
    // With no update ahead there is no moment to wait for, and the largest machine time stands for
    // that.
    EXPECT_EQ(chip.NextChangeAfter(kStart + seconds(5)), MachineTime::max());
}

TEST(ChipRegisters, StatusRegistersKeepTheirReadOnlyBits) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    EXPECT_EQ(chip.Read(kStatusD, kStart), kValidRamBit);
    chip.Write(kStatusD, 0x00, kStart);
    EXPECT_EQ(chip.Read(kStatusD, kStart), kValidRamBit);
    // The exact comparison also requires bit 7 to be low: flags are raised whether enabled or not,
    // but without an enable bit they do not set IRQF. The second read, at the same moment, must
    // find zero, so the periodic edges already looked at may not raise their flag again.
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(1)), kPeriodicFlag | kUpdateEndedFlag)
        << "the update-ended flag, and the periodic flag of rate 6 (1024 Hz)";
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(1)), 0x00) << "reading C clears it";
    // A6h is 26h with bit 7 set. The chip drops that bit, and the read just after an update, when
    // the bit is low, gives 26h back.
    chip.Write(kStatusA, 0xA6, kStart + seconds(1));
    EXPECT_EQ(chip.Read(kStatusA, kStart + seconds(1)), kStatusARunning);
}

TEST(ChipRegisters, CmosRamHoldsWhatIsWrittenAndTheClockNeverTouchesIt) {
    RtcChip chip(CenturyAt99To00::load20, FreshRtcChipState(kStart));
    for (int index = kFirstCmosRamRegister; index <= kLastRegister; ++index) {
        // The pattern differs for each register, so a byte stored under the wrong index shows up:
        // 0Eh holds ABh and 32h holds 97h.
        chip.Write(static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index ^ 0xA5),
                   kStart);
    }
    // Forty days from 2000-01-01 carry through day and month but do not pass from year 99 to 00.
    // Register 32h must therefore keep its pattern even though this chip is set to load it at that
    // point.
    chip.AdvanceTo(kStart + seconds(86400 * 40));
    for (int index = kFirstCmosRamRegister; index <= kLastRegister; ++index) {
        EXPECT_EQ(chip.Read(static_cast<std::uint8_t>(index), kStart + seconds(86400 * 40)),
                  index ^ 0xA5)
            << "register " << index;
    }
}

TEST(ChipState, ASavedChipResumesAsIfNeverStopped) {
    RtcChip chip =
        ChipShowing({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x50, 6}, CenturyAt99To00::load20);
    chip.Select(0x32);
    const MachineTime saveAt = kStart + seconds(3) + milliseconds(700);
    chip.AdvanceTo(saveAt);
    // The century setting is not part of RtcChipState and has to be handed over separately. The
    // resumed chip passes from 99 to 00 itself, at 10 s, so with the wrong setting it would show
    // 19h below. Twelve updates from 23:59:50 give 00:00:02, and the 0.7 s of phase at the save
    // travels in lastUpdate.
    RtcChip resumed(chip.centuryAt99To00(), chip.State());
    EXPECT_EQ(resumed.State(), chip.State());
    EXPECT_EQ(resumed.Selected(), 0x32);
    const MachineTime later = kStart + seconds(12);
    EXPECT_EQ(Describe(ReadChipClock(resumed, later)),
              Describe({0x20, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 7}));
    EXPECT_EQ(Describe(ReadChipClock(chip, later)), Describe(ReadChipClock(resumed, later)));
}

// A calendar clock kept apart from the chip's code, stepped one second at a
// time: the reference for long spans.
struct ReferenceClock {
    // Held as plain numbers, with the year in two digits and the day of week from 1 to 7.
    // Registers() turns them into the chip's BCD bytes for comparison.
    int century, year, month, day, hours, minutes, seconds, dayOfWeek;
    bool load20;

    static int DaysIn(int month, int year) {
        if (month == 2) {
            // The two-digit year is enough: 00 divides by 4 and counts as a leap year, as on the
            // chip.
            return year % 4 == 0 ? 29 : 28;
        }
        return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    }
    // Adds one second and returns at the first field that does not overflow, so the later fields
    // are reached only through a carry.
    void Tick() {
        if (++seconds < 60)
            return;
        seconds = 0;
        if (++minutes < 60)
            return;
        minutes = 0;
        if (++hours < 24)
            return;
        hours = 0;
        // Maps 7 to 1 and every other day to the next: 7 % 7 + 1 = 1, 3 % 7 + 1 = 4. It goes by
        // midnights alone and is not derived from the date.
        dayOfWeek = dayOfWeek % 7 + 1;
        // The length is that of the month just ending, so this check has to come before the month
        // is advanced.
        if (++day <= DaysIn(month, year))
            return;
        day = 1;
        if (++month <= 12)
            return;
        month = 1;
        year = (year + 1) % 100;
        if (year == 0 && load20)
            century = 20;
    }
    ChipClock Registers() const {
        // Puts the tens in the high four bits: 59 gives 5 << 4 | 9 = 59h. Right for 0 to 99, which
        // covers the fields here.
        auto bcd = [](int v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
        return {bcd(century), bcd(year),    bcd(month),   bcd(day),
                bcd(hours),   bcd(minutes), bcd(seconds), static_cast<std::uint8_t>(dayOfWeek)};
    }
};

TEST(ChipLongSpans, AYearInOneStepEqualsTheSecondBySecondCount) {
    // 1999-06-15 13:14:15, a Tuesday; 400 days and a bit cross 99 to 00 and
    // 2000-02-29.
    ReferenceClock reference{19, 99, 6, 15, 13, 14, 15, 3, true};
    const ChipClock start = reference.Registers();
    RtcChip oneStep = ChipShowing(start, CenturyAt99To00::load20);
    RtcChip sampled = ChipShowing(start, CenturyAt99To00::load20);

    // The sampled chip is read through its ports every 3667 seconds.
    VirtualTimeBase time(kStart);
    ProgramTime programTime(time);
    platform::TickDelivery ticks;
    platform::CallGate gate(programTime, ticks);
    CmosPorts ports(gate, sampled, time);
    // The index has to go out first, because the data port answers for the register selected last.
    auto readThroughPorts = [&](std::uint8_t index) {
        ports.Out(platform::kCmosIndexPort, index);
        return ports.In(platform::kCmosDataPort);
    };

    // 34,564,321 seconds: 400 days plus 1 h 12 min 1 s. That takes 13:14:15 to 14:26:16, and since
    // 400 is one more than 57 weeks, Tuesday (3) to Wednesday (4).
    constexpr std::int64_t kSpan = 400LL * 86400 + 4321;
    // One hour, one minute and 7 seconds, so successive samples fall on different hours, minutes
    // and seconds instead of the same point of each hour.
    constexpr std::int64_t kCadence = 3667;
    for (std::int64_t second = 1; second <= kSpan; ++second) {
        reference.Tick();
        if (second % kCadence == 0) {
            // Reads 100 ms after an update, well clear of the next window, so that one sample
            // cannot mix two seconds. The step is measured from the current time, so time spent in
            // earlier port accesses does not add up.
            time.LetPass(kStart + seconds(second) + milliseconds(100) - time.Now());
            // A braced list is evaluated from left to right, and the registers are named in
            // ChipClock's member order.
            const ChipClock seen{
                readThroughPorts(kCenturyRegister), readThroughPorts(kYearRegister),
                readThroughPorts(kMonthRegister),   readThroughPorts(kDayOfMonthRegister),
                readThroughPorts(kHoursRegister),   readThroughPorts(kMinutesRegister),
                readThroughPorts(kSecondsRegister), readThroughPorts(kDayOfWeekRegister)};
            ASSERT_EQ(Describe(seen), Describe(reference.Registers()))
                << "after " << second << " s";
        }
    }
    const MachineTime end = kStart + seconds(kSpan) + milliseconds(100);
    oneStep.AdvanceTo(end);
    EXPECT_EQ(Describe(ReadChipClock(oneStep, end)), Describe(reference.Registers()));
    EXPECT_EQ(Describe(reference.Registers()),
              Describe({0x20, 0x00, 0x07, 0x19, 0x14, 0x26, 0x16, 4}))
        << "the reference itself: 2000-07-19 was a Wednesday";
    // The last sample is 2846 seconds before the end, so the sampled chip still has those updates
    // to make.
    sampled.AdvanceTo(end);
    // Compares registers and phase, not the whole state: the port reads moved the sampled chip's
    // selected index, while the other chip's was left alone.
    EXPECT_EQ(oneStep.State().registers, sampled.State().registers);
    EXPECT_EQ(oneStep.State().lastUpdate, sampled.State().lastUpdate);
}

TEST(ChipLongSpans, OutOfRangeFieldsGiveTheSameCountInOneStepOrManySmallOnes) {
    // Minutes 7Ah, hours 25h, day 33h, month 13h: the chip steps through them
    // until they wrap, then counts whole days.
    const ChipClock odd{0x19, 0x98, 0x13, 0x33, 0x25, 0x7A, 0x58, 0};
    RtcChip oneStep = ChipShowing(odd);
    RtcChip stepped = ChipShowing(odd);
    // Three times 366 days from year 98, long enough to pass from 99 to 00 and through a leap day.
    const MachineTime end = kStart + seconds(3LL * 366 * 86400 + 17);
    for (MachineTime t = kStart; t <= end; t += seconds(997)) {
        stepped.AdvanceTo(t);
    }
    // The loop's last step stops 673 seconds short of the end, as 997 does not divide the span.
    stepped.AdvanceTo(end);
    oneStep.AdvanceTo(end);
    EXPECT_EQ(Describe(ReadChipClock(oneStep, end)), Describe(ReadChipClock(stepped, end)));
    // Whole states can be compared here because neither chip has had its index selected.
    EXPECT_EQ(oneStep.State(), stepped.State());
}

// A chip that lives through many accesses answers most of them from its
// quiet time; a chip made anew from the same state before each access
// reckons every one in full. Both give the same bytes and keep the same
// state at every access: around the update-in-progress window, the updates,
// the periodic edges of each rate, a flag taken down by a read of register C,
// a divider stopped and started, and the SET bit.
TEST(ChipQuietTime, AnswersAsAChipThatReckonsEveryAccessInFull) {
    // A program's reads between the writes that change how the chip runs.
    const std::vector<std::uint8_t> reads = {kStatusA,         kSecondsRegister, kStatusA,
                                             kMinutesRegister, kStatusC,         kStatusA,
                                             kCenturyRegister, kStatusB,         kHoursRegister};
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> writes = {
        {kStatusA, 0x26},  // 1024 Hz
        {kStatusA, 0x2F},  // 2 Hz
        {kStatusA, 0x23},  // 8192 Hz
        {kStatusA, 0x20},  // no periodic rate
        {kStatusA, 0x66},  // divider held in reset
        {kStatusA, 0x26},  // restarted
        {kStatusB, kSetBit | kTwentyFourHourBit},
        {kStatusB, kTwentyFourHourBit},
        {kSecondsRegister, 0x58},
    };
    // Starts three seconds before the year goes from 99 to 00, so the longest carry comes early in
    // the run.
    RtcChip lived = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x57, 6});
    MachineTime now = kStart;
    std::uint32_t seed = 12345;
    const auto step = [&seed] {
        // A linear congruential generator with a fixed seed: the sequence is the same on every
        // run, and the unsigned product wraps by definition. The low bits of such a generator
        // repeat after short periods, so the draw leaves out the lowest eight.
        seed = seed * 1103515245 + 12345;
        // Mostly port-sized steps, now and then a jump of up to 0.3 s.
        const std::uint32_t draw = seed >> 8;
        // One draw in about sixteen jumps by less than 300,000 us and the rest move 0 to 39 us.
        // Small steps land many accesses inside one quiet time; the jumps carry the run across
        // windows and updates.
        return microseconds(draw % 16 == 0 ? draw % 300'000 : draw % 40);
    };
    for (const auto& [written, value] : writes) {
        // Each round runs under the settings left by the write before it, the first under those of
        // the fresh chip; the write of this round comes at its end.
        for (int access = 0; access < 60'000; ++access) {
            now += step();
            // A new chip's quiet time starts at the lowest machine time, so its first access takes
            // the full path. It has to be made before the other chip is read, since that read may
            // advance the state or clear register C.
            RtcChip reckoned(lived.centuryAt99To00(), lived.State());
            const std::uint8_t index = reads[static_cast<std::size_t>(access) % reads.size()];
            const std::uint8_t seen = lived.Read(index, now);
            ASSERT_EQ(seen, reckoned.Read(index, now))
                << "register " << int{index} << " at " << now.count() << " us";
            // The state must agree as well as the byte: a quiet answer that left periodicCheckedAt
            // behind would give the right byte now and could raise a false flag later.
            ASSERT_EQ(lived.State(), reckoned.State()) << "at " << now.count() << " us";
        }
        now += step();
        RtcChip reckoned(lived.centuryAt99To00(), lived.State());
        // A write can move the next moment of change, for instance through a new rate or a stopped
        // divider. A quiet time kept from before it would show up as a difference in the next
        // round.
        lived.Write(written, value, now);
        reckoned.Write(written, value, now);
        ASSERT_EQ(lived.State(), reckoned.State()) << "after a write at " << now.count() << " us";
    }
    // Guards the test itself: if the steps were made too small, the comparisons could pass without
    // meeting many updates.
    EXPECT_GT(now - kStart, seconds(60)) << "the accesses cover many updates";
}

}  // namespace
}  // namespace horvil::sim
