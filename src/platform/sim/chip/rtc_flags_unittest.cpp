// Register C of the clock chip: the periodic, alarm and update-ended flags,
// the interrupt request bit, and what the SET bit does to them.
#include <gtest/gtest.h>

#include "platform/sim/chip/rtc_chip.h"

namespace horvil::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(1000);
// Register A with the divider running and no periodic rate.
constexpr std::uint8_t kNoPeriodicRate = kDividerRunning;

// A chip whose last update was at kStart, showing `clock`, register A = `a`.
RtcChip ChipShowing(const ChipClock& clock, std::uint8_t a = kNoPeriodicRate) {
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    WriteChipClock(chip, clock, kStart);
    chip.Write(kStatusA, a, kStart);
    chip.Read(kStatusC, kStart);
    return chip;
}

struct PeriodicCase {
    std::uint8_t rate;
    int flagsPerSecond;
};

class ChipPeriodicFlag : public ::testing::TestWithParam<PeriodicCase> {};

// Register C read every 10 us for one second sees the flag once per edge of
// the selected divider tap: the rate in hertz on the 32.768 kHz time base.
// The chip raises PF whatever PIE says; an emulated chip that raises it only
// with PIE on (register C 10h, not 50h, at an update with PIE off) differs
// from the chip's description here, and the chip's description is kept.
TEST_P(ChipPeriodicFlag, IsRaisedAtTheRateOfRegisterAWhateverPieSays) {
    const PeriodicCase& c = GetParam();
    for (const std::uint8_t statusB :
         {kTwentyFourHourBit, std::uint8_t{kTwentyFourHourBit | kPeriodicInterruptBit}}) {
        RtcChip chip = ChipShowing({0x19, 0x99, 0x06, 0x15, 0x10, 0x20, 0x30, 3},
                                   static_cast<std::uint8_t>(kDividerRunning | c.rate));
        chip.Write(kStatusB, statusB, kStart);
        const bool enabled = (statusB & kPeriodicInterruptBit) != 0;
        int seen = 0;
        for (int step = 1; step <= 100'000; ++step) {
            const std::uint8_t flags = chip.Read(kStatusC, kStart + microseconds(10 * step));
            if ((flags & kPeriodicFlag) != 0) {
                ++seen;
                EXPECT_EQ((flags & kInterruptRequestFlag) != 0, enabled)
                    << "IRQF follows PIE, rate " << int{c.rate};
            }
        }
        EXPECT_EQ(seen, c.flagsPerSecond) << "rate " << int{c.rate} << " PIE " << enabled;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ChipPeriodicFlag,
                         ::testing::Values(PeriodicCase{0x0, 0}, PeriodicCase{0x1, 256},
                                           PeriodicCase{0x2, 128}, PeriodicCase{0x3, 8192},
                                           PeriodicCase{0x6, 1024}, PeriodicCase{0x8, 256},
                                           PeriodicCase{0xD, 8}, PeriodicCase{0xF, 2}));

TEST(ChipPeriodicFlag, TheEdgesKeepTheDividersPhaseAndStopWithIt) {
    // 2 Hz: edges at each update and half-way between, not counted from a read.
    RtcChip chip = ChipShowing({0x19, 0x99, 0x06, 0x15, 0x10, 0x20, 0x30, 3},
                               static_cast<std::uint8_t>(kDividerRunning | 0x0F));
    EXPECT_EQ(chip.Read(kStatusC, kStart + milliseconds(499)), 0x00);
    EXPECT_EQ(chip.Read(kStatusC, kStart + milliseconds(500)), kPeriodicFlag);
    EXPECT_EQ(chip.Read(kStatusC, kStart + milliseconds(999)), 0x00);
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(1)), kPeriodicFlag | kUpdateEndedFlag);
    // A divider held in reset has no edges; a long gap with it running has.
    chip.Write(kStatusA, 0x6F, kStart + seconds(1));
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(9)), 0x00);
    chip.Write(kStatusA, 0x2F, kStart + seconds(9));
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(9) + milliseconds(499)), 0x00)
        << "the first edge comes with the first update, half a second after the restart";
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(9) + milliseconds(500)),
              kPeriodicFlag | kUpdateEndedFlag);
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(30)), kPeriodicFlag | kUpdateEndedFlag);
}

struct AlarmCase {
    const char* what;
    std::uint8_t seconds, minutes, hours;  // the alarm registers
    ChipClock start;
    int updates;
    bool raised;
};

class ChipAlarm : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(ChipAlarm, AfIsRaisedWhenAnUpdateReachesTheAlarmTime) {
    const AlarmCase& c = GetParam();
    RtcChip chip = ChipShowing(c.start);
    chip.Write(kSecondsAlarmRegister, c.seconds, kStart);
    chip.Write(kMinutesAlarmRegister, c.minutes, kStart);
    chip.Write(kHoursAlarmRegister, c.hours, kStart);
    const std::uint8_t flags = chip.Read(kStatusC, kStart + seconds(c.updates));
    EXPECT_EQ((flags & kAlarmFlag) != 0, c.raised) << c.what;
    EXPECT_EQ(flags & kInterruptRequestFlag, 0) << c.what << ": AIE is off";
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(c.updates)) & kAlarmFlag, 0)
        << c.what << ": reading C cleared it";
}

constexpr ChipClock k235958{0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x58, 6};

INSTANTIATE_TEST_SUITE_P(
    Times, ChipAlarm,
    ::testing::Values(
        AlarmCase{"00:00:00 is reached at midnight", 0x00, 0x00, 0x00, k235958, 2, true},
        AlarmCase{"not yet one update before", 0x00, 0x00, 0x00, k235958, 1, false},
        AlarmCase{"the time the clock was set to is no match", 0x58, 0x59, 0x23, k235958, 0, false},
        AlarmCase{"passed in the middle of a longer gap", 0x59, 0x59, 0x23, k235958, 40, true},
        AlarmCase{"a day later in one gap", 0x30, 0x00, 0x12, k235958, 2 * 86400, true},
        AlarmCase{"an hour that is not reached", 0x00, 0x00, 0x05, k235958, 3600, false},
        AlarmCase{"don't-care bytes match every update", 0xC0, 0xFF, 0xC5, k235958, 1, true},
        AlarmCase{"don't-care hours: each hour at its minute and second", 0x01, 0x00, 0xFF, k235958,
                  3, true},
        AlarmCase{"don't-care hours, a minute not reached", 0x01, 0x01, 0xFF, k235958, 3, false},
        AlarmCase{"BF is a value, not don't-care", 0xBF, 0xFF, 0xFF, k235958, 86400, false}));

TEST(ChipAlarm, TwelveHourAlarmsCompareThePmBit) {
    // 11:59:59 in the morning and in the evening (12-hour mode, BCD).
    for (const bool evening : {false, true}) {
        RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
        chip.Write(kStatusA, kNoPeriodicRate, kStart);
        chip.Write(kStatusB, 0x00, kStart);
        WriteChipClock(chip,
                       {0x19, 0x99, 0x12, 0x31, static_cast<std::uint8_t>(evening ? 0x91 : 0x11),
                        0x59, 0x59, 6},
                       kStart);
        chip.Write(kHoursAlarmRegister, 0x92, kStart);  // 12 PM: noon
        chip.Write(kMinutesAlarmRegister, 0x00, kStart);
        chip.Write(kSecondsAlarmRegister, 0x00, kStart);
        EXPECT_EQ((chip.Read(kStatusC, kStart + seconds(1)) & kAlarmFlag) != 0, !evening)
            << (evening ? "midnight is 12 AM (12h)" : "noon is 12 PM (92h)");
    }
}

struct RequestCase {
    std::uint8_t enables;  // register B's interrupt bits
    std::uint8_t expected;
};

class ChipInterruptRequest : public ::testing::TestWithParam<RequestCase> {};

// At midnight with the default alarm 00:00:00 and a 2 Hz rate, all three
// flags are raised; IRQF is set only when one of them has its enable bit on.
TEST_P(ChipInterruptRequest, IrqfIsSetWhenARaisedFlagIsEnabled) {
    const RequestCase& c = GetParam();
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6},
                               static_cast<std::uint8_t>(kDividerRunning | 0x0F));
    chip.Write(kStatusB, static_cast<std::uint8_t>(kTwentyFourHourBit | c.enables), kStart);
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(1)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Enables, ChipInterruptRequest,
    ::testing::Values(RequestCase{0x00, 0x70}, RequestCase{kPeriodicInterruptBit, 0xF0},
                      RequestCase{kAlarmInterruptBit, 0xF0}, RequestCase{kUpdateInterruptBit, 0xF0},
                      RequestCase{kPeriodicInterruptBit | kAlarmInterruptBit | kUpdateInterruptBit,
                                  0xF0}));

TEST(ChipInterruptRequest, AnEnabledFlagThatIsNotRaisedSetsNoRequest) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x10, 0x20, 0x30, 6});
    chip.Write(kSecondsAlarmRegister, 0x00, kStart);  // not reached in the next second
    chip.Write(kStatusB, kTwentyFourHourBit | kAlarmInterruptBit | kPeriodicInterruptBit, kStart);
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(1)), kUpdateEndedFlag)
        << "UF raised without UIE; AF not raised; no periodic rate";
}

// The chip makes no update while SET is held (an update under way ends at
// once, none follows until SET is cleared), so no update-ended flag and no
// alarm either; the divider runs on, and so does the periodic flag. An
// emulated chip that keeps raising UF while SET is held differs from the
// chip's own description here.
TEST(ChipSetBit, WhileSetIsHeldNoUpdateEndsAndNoAlarmIsRaised) {
    RtcChip chip = ChipShowing({0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6},
                               static_cast<std::uint8_t>(kDividerRunning | 0x0F));
    chip.Write(kSecondsAlarmRegister, 0xC0, kStart);
    chip.Write(kMinutesAlarmRegister, 0xC0, kStart);
    chip.Write(kHoursAlarmRegister, 0xC0, kStart);
    chip.Write(kStatusB, kSetBit | kTwentyFourHourBit, kStart + milliseconds(100));
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(2) + milliseconds(100)), kPeriodicFlag)
        << "two seconds of SET: only the periodic flag";
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(2) + milliseconds(100)), 0x59);
    chip.Write(kStatusB, kTwentyFourHourBit, kStart + seconds(2) + milliseconds(100));
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(3) - microseconds(1)), kPeriodicFlag);
    EXPECT_EQ(chip.Read(kStatusC, kStart + seconds(3)),
              kPeriodicFlag | kAlarmFlag | kUpdateEndedFlag)
        << "the next update comes at the divider's phase and raises both flags";
    EXPECT_EQ(chip.Read(kSecondsRegister, kStart + seconds(3)), 0x00);
}

}  // namespace
}  // namespace horvil::sim
