/*
 * Checks the timer's count, output, gate and refresh bit against figures worked out from 1,193,182
 * Hz. Most tests call IntervalTimer directly and hand it the machine time of each access, so no
 * clock runs and a moment is picked by adding an offset to kStart. The last test goes through
 * CmosPorts and the call gate, where polling itself moves the virtual clock.
 */
#include "platform/sim/chip/interval_timer.h"

#include <gtest/gtest.h>

#include "platform/call_gate.h"
#include "platform/sim/chip/cmos_ports.h"

namespace horvil::sim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(10);
// Channel 2, low then high byte, in the given mode.
constexpr std::uint8_t ControlWord(std::uint8_t mode) {
    // 0xB0 holds channel 2 in bits 7-6 and low-then-high access in bits 5-4; the mode goes in bits
    // 3-1, so mode 3 makes 0xB6.
    return static_cast<std::uint8_t>(0xB0 | mode << 1);
}
// The access bits are zero, which makes this a latch command and leaves the mode alone.
constexpr std::uint8_t kLatchChannel2 = 0x80;

// Starts channel 2 with `count` in `mode` at `at`, the gate high.
void Start(IntervalTimer& timer, std::uint8_t mode, std::uint16_t count, MachineTime at) {
    // The control word must precede the count bytes, since it unloads the channel and resets the
    // byte order. Counting starts with the high byte, the last write.
    timer.Out(kSystemControlPort, kTimer2GateBit, at);
    timer.Out(kTimerControlPort, ControlWord(mode), at);
    timer.Out(kTimerChannel2Port, static_cast<std::uint8_t>(count & 0xFF), at);
    timer.Out(kTimerChannel2Port, static_cast<std::uint8_t>(count >> 8), at);
}

// Both bytes have to be read: the second releases the latch, so the next call can hold a fresh
// count. It relies on low-then-high access, as Start sets it.
std::uint16_t LatchAndRead(IntervalTimer& timer, MachineTime at) {
    timer.Out(kTimerControlPort, kLatchChannel2, at);
    const std::uint8_t low = timer.In(kTimerChannel2Port, at);
    return static_cast<std::uint16_t>(timer.In(kTimerChannel2Port, at) << 8 | low);
}

bool OutputHigh(IntervalTimer& timer, MachineTime at) {
    return (timer.In(kSystemControlPort, at) & kTimer2OutputBit) != 0;
}

struct OneShotCase {
    std::uint16_t count;
    MachineTime low;   // still counting
    MachineTime high;  // the count has run out
};

class TimerOneShot : public ::testing::TestWithParam<OneShotCase> {};

// Mode 0: the output goes high when the count has run out at 1,193,182 Hz.
TEST_P(TimerOneShot, TheOutputRisesWhenTheCountRunsOut) {
    const OneShotCase& c = GetParam();
    IntervalTimer timer;
    Start(timer, 0, c.count, kStart);
    EXPECT_FALSE(OutputHigh(timer, kStart));
    EXPECT_FALSE(OutputHigh(timer, kStart + c.low));
    EXPECT_TRUE(OutputHigh(timer, kStart + c.high));
}

// 11932 clocks are 10.0000 ms; 0 counts 65536 clocks, 54.925 ms.
INSTANTIATE_TEST_SUITE_P(
    Counts, TimerOneShot,
    ::testing::Values(OneShotCase{11932, microseconds(9'999), microseconds(10'001)},
                      OneShotCase{1193, microseconds(999), microseconds(1'001)},
                      OneShotCase{0, microseconds(54'920), microseconds(54'930)}));

TEST(Timer, TheLatchedCountFallsAtTheTimerRateAndWrapsInModeZero) {
    IntervalTimer timer;
    Start(timer, 0, 0, kStart);
    EXPECT_EQ(LatchAndRead(timer, kStart), 0x0000) << "65536 shown as 0";
    // 1 ms is 1193 clocks.
    EXPECT_EQ(LatchAndRead(timer, kStart + milliseconds(1)), 0x10000 - 1193);
    // A latch holds the count while time passes.
    timer.Out(kTimerControlPort, kLatchChannel2, kStart + milliseconds(2));
    // Read 28 ms after the latch, yet the bytes still give the count at 2 ms, 2386 clocks down.
    const std::uint8_t low = timer.In(kTimerChannel2Port, kStart + milliseconds(30));
    const std::uint8_t high = timer.In(kTimerChannel2Port, kStart + milliseconds(30));
    EXPECT_EQ(high << 8 | low, 0x10000 - 2386);
    // Past zero mode 0 counts on from FFFFh, its output staying high.
    const MachineTime later = kStart + milliseconds(60);  // 71590 clocks
    EXPECT_EQ(LatchAndRead(timer, later), 0x10000 - (71590 - 65536));
    EXPECT_TRUE(OutputHigh(timer, later));
}

TEST(Timer, TheGateHoldsTheCount) {
    IntervalTimer timer;
    Start(timer, 0, 11932, kStart);
    // 5 ms bank 5965 clocks, which leaves 5967, about 5 ms more, once the gate is high again. The
    // output therefore rises near 55 ms, between the two checks at 54 and 56 ms.
    timer.Out(kSystemControlPort, 0x00, kStart + milliseconds(5));
    EXPECT_FALSE(OutputHigh(timer, kStart + milliseconds(50))) << "no counting with the gate low";
    timer.Out(kSystemControlPort, kTimer2GateBit, kStart + milliseconds(50));
    EXPECT_FALSE(OutputHigh(timer, kStart + milliseconds(54)));
    EXPECT_TRUE(OutputHigh(timer, kStart + milliseconds(56)));
    // The time passed here does not matter, as the mask keeps only bits that were written.
    EXPECT_EQ(timer.In(kSystemControlPort, kStart) & 0x0F, kTimer2GateBit) << "bits 0-3 kept";
}

TEST(Timer, ASquareWaveReloadsAtZero) {
    IntervalTimer timer;
    Start(timer, 3, 1193, kStart);  // 1 ms period
    // The high half lasts 597 of the 1193 clocks: 200 us are 238 clocks, 700 us are 835, and 5,200
    // us are 6204, which is 239 into the sixth period.
    EXPECT_TRUE(OutputHigh(timer, kStart + microseconds(200)));
    EXPECT_FALSE(OutputHigh(timer, kStart + microseconds(700)));
    EXPECT_TRUE(OutputHigh(timer, kStart + microseconds(5'200))) << "five periods on";
    // 7 ms is 8352 clocks: seven periods of 1193 and one clock of the eighth.
    EXPECT_EQ(LatchAndRead(timer, kStart + milliseconds(7)), 1192) << "reloaded";
}

TEST(Timer, TheRefreshBitToggles) {
    IntervalTimer timer;
    int changes = 0;
    bool last = false;
    // Steps of 1 us are far shorter than the 15.085 us between toggles, so none is missed: 1000 /
    // 15.085 is about 66.
    for (int us = 0; us < 1000; ++us) {
        const bool now =
            (timer.In(kSystemControlPort, kStart + microseconds(us)) & kRefreshToggleBit) != 0;
        changes += now != last ? 1 : 0;
        last = now;
    }
    EXPECT_NEAR(changes, 66, 2) << "every 15 us";
}

TEST(Timer, ThePortsOfTheMachineReachTheTimer) {
    VirtualTimeBase time(kStart);
    ProgramTime programTime(time);
    platform::TickDelivery ticks;
    platform::CallGate gate(programTime, ticks);
    RtcChip chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart));
    CmosPorts ports(gate, chip, time);
    ports.Out(kSystemControlPort, kTimer2GateBit);
    ports.Out(kTimerControlPort, ControlWord(0));
    ports.Out(kTimerChannel2Port, 0x9C);  // 11932 = 2E9Ch: 10 ms
    ports.Out(kTimerChannel2Port, 0x2E);
    int polls = 0;
    // Each poll costs a port access, which is what brings the clock forward to the end of the
    // count. The limit ends the loop should the output never rise.
    while ((ports.In(kSystemControlPort) & kTimer2OutputBit) == 0 && polls < 100'000) {
        ++polls;
    }
    EXPECT_GE(time.Now() - kStart, milliseconds(10));
    // The margin covers the setup writes made before the count starts and the time between the
    // last two polls.
    EXPECT_LT(time.Now() - kStart, milliseconds(10) + microseconds(5));
}

}  // namespace
}  // namespace horvil::sim
