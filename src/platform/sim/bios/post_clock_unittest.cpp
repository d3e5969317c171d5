/*
 * Runs RunPostClock on a chip with a chosen date and time, then looks at what it left in the chip
 * and in the BIOS data area. The parameterized part takes machine profiles through the century
 * rules and then asks BiosClock for the date, so that the rule, the century copy and the read
 * service are checked as one chain. The remaining tests use the default profile and check the
 * warm-start flag and how the tick count is lined up with the chip's midnight, including the split
 * second where the two kinds of day disagree.
 */
#include "platform/sim/bios/post_clock.h"

#include <gtest/gtest.h>

#include "platform/sim/machine/profile.h"

#include "platform/sim/bios/bios_clock.h"

namespace horvil::sim {
namespace {

using platform::Registers;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(7000);

// One row of the table, in BCD register values. For "cached-century" with 19h and 80h, the year is
// not above 80h, so the copy becomes 20 while register 32h keeps 19h, and CX reads 2080h.
struct PostCase {
    const char* profile;
    std::uint8_t century;  // 32h before the POST
    std::uint8_t year;     // year register before the POST
    std::uint8_t centuryAfter;
    std::uint8_t yearAfter;
    std::uint16_t biosCx;  // BIOS 04h after the POST: century and year
};

class PostCenturyRules : public ::testing::TestWithParam<PostCase> {};

TEST_P(PostCenturyRules, TheChipAndTheBiosDateAfterThePost) {
    const PostCase& c = GetParam();
    const MachineProfile profile = *ProfileByName(c.profile);
    VirtualTimeBase time(kStart);
    RtcChip chip(profile.centuryAt99To00, FreshRtcChipState(kStart));
    WriteChipClock(chip, {c.century, c.year, 0x01, 0x01, 0x00, 0x00, 0x10, 7}, kStart);
    BiosDataArea data(BiosDataState{});
    // The expected centuries are 19 and 20, so a 55h that survived the POST would show in CH for a
    // profile that reads the copy.
    data.SetCenturyCopy(0x55);  // whatever was there before

    RunPostClock(chip, data, BiosSettingsOf(profile), time.Now());
    EXPECT_EQ(chip.Read(kCenturyRegister, time.Now()), c.centuryAfter);
    EXPECT_EQ(chip.Read(kYearRegister, time.Now()), c.yearAfter);
    // Built on the same chip and data area after the POST, so it answers from what the POST left
    // there.
    BiosClock bios(chip, data, BiosSettingsOf(profile), time);
    Registers in;
    // AH = 04h asks for the date. The century comes back in CH and the year in CL, which is why
    // one CX value checks both.
    in.ax = 0x0400;
    EXPECT_EQ(bios.Call(in).cx, c.biosCx);
}

// The rows sit on both sides of each limit: 79h and 80h for the repair, 93h and 94h for the clamp,
// 80h and 81h for the computed copy.
INSTANTIATE_TEST_SUITE_P(Profiles, PostCenturyRules,
                         ::testing::Values(
                             // Century 19 with a year below 80 becomes 20.
                             PostCase{"repairs-on-restart", 0x19, 0x00, 0x20, 0x00, 0x2000},
                             PostCase{"repairs-on-restart", 0x19, 0x79, 0x20, 0x79, 0x2079},
                             PostCase{"repairs-on-restart", 0x19, 0x80, 0x19, 0x80, 0x1980},
                             PostCase{"repairs-on-restart", 0x19, 0x99, 0x19, 0x99, 0x1999},
                             PostCase{"repairs-on-restart", 0x20, 0x00, 0x20, 0x00, 0x2000},
                             PostCase{"reports-2000", 0x19, 0x00, 0x20, 0x00, 0x2000},
                             PostCase{"flag-thief", 0x19, 0x00, 0x20, 0x00, 0x2000},
                             PostCase{"dos-rejects-2000", 0x19, 0x01, 0x20, 0x01, 0x2001},
                             // No rule: 1900 stays.
                             PostCase{"no-century-logic", 0x19, 0x00, 0x19, 0x00, 0x1900},
                             PostCase{"carries-century", 0x19, 0x00, 0x19, 0x00, 0x1900},
                             // A year below 94 becomes 94, the century kept.
                             PostCase{"clamps-year", 0x19, 0x00, 0x19, 0x94, 0x1994},
                             PostCase{"clamps-year", 0x20, 0x00, 0x20, 0x94, 0x2094},
                             PostCase{"clamps-year", 0x19, 0x93, 0x19, 0x94, 0x1994},
                             PostCase{"clamps-year", 0x19, 0x94, 0x19, 0x94, 0x1994},
                             PostCase{"clamps-year", 0x19, 0x99, 0x19, 0x99, 0x1999},
                             // The copy: 19 for a year above 80h, else 20; 32h is left alone.
                             PostCase{"cached-century", 0x19, 0x00, 0x19, 0x00, 0x2000},
                             PostCase{"cached-century", 0x19, 0x80, 0x19, 0x80, 0x2080},
                             PostCase{"cached-century", 0x19, 0x81, 0x19, 0x81, 0x1981},
                             PostCase{"cached-century", 0x20, 0x99, 0x20, 0x99, 0x1999}));

struct PostFixture {
    PostFixture()
        : profile(DefaultProfile()),
          chip(profile.centuryAt99To00, FreshRtcChipState(kStart)),
          data(BiosDataState{}) {}
    // Must stay declared before chip, whose initializer reads profile.centuryAt99To00; members are
    // initialized in declaration order.
    MachineProfile profile;
    RtcChip chip;
    BiosDataArea data;
};

TEST(PostClock, AWarmStartFlagIsReportedAndClearedWithTheDataArea) {
    PostFixture f;
    // Low byte first: 34h then 12h makes the word 1234h.
    f.data.WriteByte(kWarmStartFlagOffset, 0x34, kStart);
    f.data.WriteByte(kWarmStartFlagOffset + 1, 0x12, kStart);
    f.data.SetMidnightCount(3);
    f.data.WriteByte(0x10, 0x63, kStart);  // equipment word
    // The flag has to be read before the data area is cleared; in the other order this would
    // report a cold start.
    EXPECT_TRUE(RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), kStart).warmStart);
    EXPECT_EQ(f.data.WarmStartFlag(), 0);
    EXPECT_EQ(f.data.MidnightCount(kStart), 0);
    EXPECT_EQ(f.data.ReadByte(0x10, kStart), 0);
    EXPECT_FALSE(RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), kStart).warmStart)
        << "flag gone";
}

TEST(PostClock, AnyOtherFlagIsAColdStart) {
    PostFixture f;
    f.data.WriteByte(kWarmStartFlagOffset, 0x21, kStart);
    f.data.WriteByte(kWarmStartFlagOffset + 1, 0x43, kStart);
    EXPECT_FALSE(RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), kStart).warmStart);
    // This makes the word 3412h.
    f.data.WriteByte(kWarmStartFlagOffset, 0x12, kStart);  // the bytes the wrong way round
    f.data.WriteByte(kWarmStartFlagOffset + 1, 0x34, kStart);
    EXPECT_FALSE(RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), kStart).warmStart);
}

TEST(PostClock, TheTickCountStartsFromTheChipsTimeOfDay) {
    PostFixture f;
    WriteChipClock(f.chip, {0x19, 0x99, 0x12, 0x31, 0x12, 0x00, 0x00, 6}, kStart);
    // Half a second after the chip's last update the seconds register still reads 00. The fraction
    // comes from the time of that update: 43200 s alone would give 786521 ticks, and the half
    // second adds nine.
    const MachineTime post = kStart + milliseconds(500);
    RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), post);
    // 43200.5 s x 1193182 / 65536 = 786530.9
    EXPECT_EQ(f.data.TickCount(post), 786530U);
    EXPECT_EQ(f.data.MidnightCount(post), 0);
}

TEST(PostClock, TheTickMidnightComesJustBeforeTheChipsMidnight) {
    PostFixture f;
    // At 23:59:50 the tick day is already 86390 s old, so it ends 86399.853 - 86390 = 9.853 s
    // later, between the two probes below.
    WriteChipClock(f.chip, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x50, 6}, kStart);
    RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), kStart);
    // A tick day (1800B0h ticks) is 86399.9 s: the count wraps 0.14 s before
    // the chip's midnight, which is 10 s away.
    EXPECT_EQ(f.data.MidnightCount(kStart + milliseconds(9'850)), 0);
    EXPECT_EQ(f.data.MidnightCount(kStart + milliseconds(9'870)), 1);
    // Nine whole updates have run by now, so the chip stands at 23:59:59 and its date hasn't
    // changed yet.
    EXPECT_EQ(f.chip.Read(kDayOfMonthRegister, kStart + milliseconds(9'870)), 0x31);
}

TEST(PostClock, APostInTheLastSplitSecondStartsAtTheDaysLastTick) {
    PostFixture f;
    WriteChipClock(f.chip, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6}, kStart);
    // The chip's midnight lies 86399.95 s back, which is 1573041 whole ticks, past the 1573040 of
    // a tick day. Anchoring tick 0 there would count a midnight at once, so the POST anchors the
    // last tick at the present moment instead.
    const MachineTime post = kStart + milliseconds(950);
    RunPostClock(f.chip, f.data, BiosSettingsOf(f.profile), post);
    EXPECT_EQ(f.data.MidnightCount(post), 0) << "no midnight counted at once";
    EXPECT_EQ(f.data.TickCount(post), kBiosTicksPerDay - 1);
}

}  // namespace
}  // namespace horvil::sim
