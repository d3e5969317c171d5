#include "platform/sim/bios/bios_data_area.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace horvil::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(100);
constexpr std::int64_t kSecondsPerDay = 86400;

struct TicksCase {
    MachineTime span;
    std::int64_t ticks;
};

class BiosTicksIn : public ::testing::TestWithParam<TicksCase> {};

// A tick is 65536 periods of the 1193182 Hz timer clock: 54925.4 us.
TEST_P(BiosTicksIn, CountsWholeTicksOfTheTimerClock) {
    EXPECT_EQ(TicksIn(GetParam().span), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, BiosTicksIn,
    ::testing::Values(TicksCase{microseconds(0), 0}, TicksCase{microseconds(-5), 0},
                      TicksCase{microseconds(54925), 0}, TicksCase{microseconds(54926), 1},
                      TicksCase{seconds(1), 18}, TicksCase{seconds(kSecondsPerDay), 1573042},
                      // 200 days: 200 x 86400 x 1193182 / 65536, without overflow.
                      TicksCase{seconds(200 * kSecondsPerDay), 314608535},
                      // The latest machine time a machine file holds, and the
                      // longest span there is: still no overflow.
                      TicksCase{kLatestMachineTime, 83962718915393},
                      TicksCase{MachineTime::max(), 167925437830786}));

// The tick count moves on at the moment NextTickAfter names, not a
// microsecond before, wherever `now` and the anchor stand (spans past the
// 65536-second cycle of the timer clock and before the anchor included).
TEST(BiosDataArea, NextTickAfterIsTheMomentTheCountMovesOn) {
    const MachineTime anchor = kStart + microseconds(12'345);
    const BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 7, .tickAnchor = anchor});
    for (const MachineTime since : std::initializer_list<MachineTime>{
             microseconds(-40'000), microseconds(0), microseconds(54'925), microseconds(54'926),
             microseconds(999'999), seconds(65536) - microseconds(1), seconds(65536),
             seconds(3 * 65536) + microseconds(777),
             seconds(200 * kSecondsPerDay) + microseconds(3)}) {
        const MachineTime now = anchor + since;
        const MachineTime next = data.NextTickAfter(now);
        ASSERT_GT(next, now) << since.count();
        EXPECT_EQ(TicksIn(next - anchor), TicksIn(since) + 1) << since.count();
        EXPECT_EQ(TicksIn(next - microseconds(1) - anchor), TicksIn(since)) << since.count();
    }
}

TEST(BiosDataArea, EachMidnightOfTheTickCountRaisesTheMidnightCount) {
    BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    data.SetTickCount(kBiosTicksPerDay - 1, kStart);
    data.SetMidnightCount(250);
    // One tick to the first midnight, then three tick days: four midnights.
    const MachineTime later = kStart + microseconds(3 * 86'399'853'032 + 60'000);
    // Four midnights on top of 250 make 254.
    EXPECT_EQ(data.MidnightCount(later), 254);
    EXPECT_LT(data.TickCount(later), 4U);
    EXPECT_EQ(data.MidnightCount(later), 254) << "counting again adds nothing";
}

// The tick count a byte at a time, as a BIOS's code writes it.
void WriteCountBytes(BiosDataArea& data, std::uint32_t count, const std::array<int, 4>& order,
                     MachineTime at) {
    for (const int byte : order) {
        data.WriteByte(static_cast<std::uint16_t>(kTickCountOffset + byte),
                       static_cast<std::uint8_t>(count >> (8 * byte)), at);
        at += microseconds(1);
    }
}

TEST(BiosDataArea, ANewCountWrittenHighWordFirstCountsNoMidnightOnTheWay) {
    // From 0001B8D9h, writing 00180062h high word first passes 0018B8D9h,
    // past a day, between the two words: no tick comes between them, so no
    // midnight is counted and the count is the one written. Low word first
    // passes no such value.
    for (const std::array<int, 4>& order :
         {std::array<int, 4>{2, 3, 0, 1}, std::array<int, 4>{0, 1, 2, 3}}) {
        BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
        data.SetTickCount(0x0001B8D9, kStart);
        WriteCountBytes(data, 0x00180062, order, kStart);
        const MachineTime written = kStart + microseconds(4);
        EXPECT_EQ(data.TickCount(written), 0x00180062U) << order[0];
        EXPECT_EQ(data.MidnightCount(written), 0) << order[0];
        // 78 ticks later the count reaches a day: one midnight.
        EXPECT_EQ(data.MidnightCount(written + seconds(5)), 1) << order[0];
        EXPECT_LT(data.TickCount(written + seconds(5)), 20U) << order[0];
    }
}

TEST(BiosDataArea, ACountWrittenPastADayIsTakenTo0ByTheNextTick) {
    BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    data.SetTickCount(kBiosTicksPerDay + 100, kStart);
    EXPECT_EQ(data.TickCount(kStart + microseconds(54925)), kBiosTicksPerDay + 100U);
    EXPECT_EQ(data.MidnightCount(kStart + microseconds(54925)), 0);
    EXPECT_EQ(data.TickCount(kStart + microseconds(54926)), 0U);
    EXPECT_EQ(data.MidnightCount(kStart + microseconds(54926)), 1);
    EXPECT_EQ(data.TickCount(kStart + seconds(1)), 17U);
    EXPECT_EQ(data.MidnightCount(kStart + seconds(1)), 1);
}

TEST(BiosDataArea, TheMidnightCountIsAByteThatWraps) {
    BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    data.SetTickCount(kBiosTicksPerDay - 1, kStart);
    data.SetMidnightCount(255);
    EXPECT_EQ(data.MidnightCount(kStart + seconds(1)), 0);
}

TEST(BiosDataArea, ClearZeroesEveryByteAndRestartsTheTicks) {
    BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    for (std::uint16_t offset = 0; offset < kBiosDataAreaSize; ++offset) {
        // The loop also passes through the tick count's four bytes, which WriteByte turns into a
        // new count.
        data.WriteByte(offset, 0xEE, kStart);
    }
    EXPECT_EQ(data.WarmStartFlag(), 0xEEEE);
    EXPECT_EQ(data.CenturyCopy(), 0xEE);
    const MachineTime cleared = kStart + seconds(5);
    data.Clear(cleared);
    for (std::uint16_t offset = 0; offset < kBiosDataAreaSize; ++offset) {
        EXPECT_EQ(data.ReadByte(offset, cleared), 0) << offset;
    }
    // Ticks run from the clearing, not from kStart: one second later there are 18, where six
    // seconds would give 109.
    EXPECT_EQ(data.TickCount(cleared + seconds(1)), 18U);
}

TEST(BiosDataArea, ASavedAreaResumesItsTickCount) {
    BiosDataArea data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    data.SetTickCount(1000, kStart);
    data.SetCenturyCopy(0x19);
    BiosDataArea resumed(data.State());
    // Ten seconds are 182 whole ticks on top of the saved 1000; the anchor travels with the state.
    EXPECT_EQ(resumed.TickCount(kStart + seconds(10)), 1182U);
    EXPECT_EQ(resumed.CenturyCopy(), 0x19);
}

// An area that lives through many reads takes the ticks from the span it
// keeps between two ticks; an area made anew from the same state before each
// read reckons them. Both read the same count, midnight count and next tick
// at every step: across tick edges, a midnight, and a count set or written a
// byte at a time between two ticks.
TEST(BiosDataArea, ReadsBetweenTwoTicksGiveWhatAFullReckoningGives) {
    BiosDataArea lived(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart});
    lived.SetTickCount(kBiosTicksPerDay - 40, kStart);
    MachineTime now = kStart;
    for (int step = 0; step < 40'000; ++step) {
        // Steps of 0 to 211 us: every tick edge is passed closely.
        now += microseconds(step * 7919 % 212);
        if (step == 30'000) {
            lived.SetTickCount(0x00001234, now);
        }
        if (step == 35'000) {
            lived.WriteByte(kTickCountOffset + 1, 0x56, now);
        }
        BiosDataArea reckoned(lived.State());
        const MachineTime next = lived.NextTickAfter(now);
        ASSERT_EQ(next, reckoned.NextTickAfter(now)) << step;
        ASSERT_EQ(lived.TickCount(now), reckoned.TickCount(now)) << step;
        ASSERT_EQ(lived.MidnightCount(now), reckoned.MidnightCount(now)) << step;
        ASSERT_EQ(lived.ReadByte(kTickCountOffset, now), reckoned.ReadByte(kTickCountOffset, now))
            << step;
        ASSERT_EQ(lived.State(), reckoned.State()) << step;
    }
    EXPECT_EQ(lived.MidnightCount(now), 1) << "the steps crossed one midnight";
    EXPECT_GT(lived.TickCount(now), 0x5600U) << "the byte written holds";
}

}  // namespace
}  // namespace horvil::sim
