/*
 * Checks CmosPorts through its port calls, with a real chip, call gate and virtual clock behind
 * it. A test builds a PortsFixture holding 23:59:55 on 31 December 1999, drives the ports with Out
 * and In, and compares the bytes with the known clock or with the chip asked directly. Port
 * accesses move the virtual clock, so the tests also check when an access happens, and that
 * OutThenIn matches an Out followed by an In in its bytes, times, chip state and call count.
 */
#include "platform/sim/chip/cmos_ports.h"

#include <gtest/gtest.h>

namespace horvil::sim {
namespace {

using platform::kCmosDataPort;
using platform::kCmosIndexPort;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(10);

// Members are built in the order they are declared, and later ones take earlier ones as arguments:
// the clock must come first and the ports last.
struct PortsFixture {
    PortsFixture()
        : time(kStart),
          programTime(time),
          gate(programTime, ticks),
          chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart)),
          ports(gate, chip, time) {
        // Century first and day of the week last, in BCD, as a fresh chip has the binary mode off.
        // The last update is set at kStart, so the next one is due a second later.
        WriteChipClock(chip, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6}, kStart);
    }
    // Takes two port accesses, so the byte is read later than the register is selected.
    std::uint8_t ReadRegister(std::uint8_t index) {
        ports.Out(kCmosIndexPort, index);
        return ports.In(kCmosDataPort);
    }

    VirtualTimeBase time;
    ProgramTime programTime;
    platform::TickDelivery ticks;
    platform::CallGate gate;
    RtcChip chip;
    CmosPorts ports;
};

TEST(CmosPorts, TheIndexPortSelectsAndTheDataPortReadsAndWrites) {
    PortsFixture f;
    EXPECT_EQ(f.ReadRegister(kHoursRegister), 0x23);
    EXPECT_EQ(f.ReadRegister(kYearRegister), 0x99);
    EXPECT_EQ(f.ReadRegister(kCenturyRegister), 0x19);
    f.ports.Out(kCmosIndexPort, 0x40);
    f.ports.Out(kCmosDataPort, 0x5A);
    EXPECT_EQ(f.chip.Read(0x40, f.time.Now()), 0x5A);
    EXPECT_EQ(f.ports.In(kCmosDataPort), 0x5A) << "the index stays selected";
}

TEST(CmosPorts, BitSevenOfTheIndexIsTheNmiMaskAndIgnored) {
    PortsFixture f;
    EXPECT_EQ(f.ReadRegister(0x80 | kMinutesRegister), 0x59);
    EXPECT_EQ(f.ReadRegister(0x80 | kCenturyRegister), 0x19);
}

TEST(CmosPorts, TheDataPortSeesTheChipAtTheMachineTimeOfTheAccess) {
    PortsFixture f;
    // Five updates carry 23:59:55 to 00:00:00 and year 99 to 00. The port accesses that follow add
    // far less than a second.
    f.time.LetPass(seconds(5));
    EXPECT_EQ(f.ReadRegister(kSecondsRegister), 0x00);
    EXPECT_EQ(f.ReadRegister(kYearRegister), 0x00);
}

TEST(CmosPorts, OtherPortsReadFFAndIgnoreWrites) {
    PortsFixture f;
    f.ports.Out(kCmosIndexPort, kSecondsRegister);
    EXPECT_EQ(f.ports.In(kCmosIndexPort), kOpenBusByte);
    for (const std::uint16_t port : {0x0060, 0x0072, 0x0073, 0x0378}) {
        f.ports.Out(port, 0x12);
        EXPECT_EQ(f.ports.In(port), kOpenBusByte) << port;
    }
    EXPECT_EQ(f.ports.In(kCmosDataPort), 0x55) << "the selection survived";
}

TEST(CmosPorts, ThePortsItAnswersAreTheChipsAndTheTimersOnly) {
    for (const std::uint16_t port : {0x0070, 0x0071, 0x0042, 0x0043, 0x0061}) {
        EXPECT_TRUE(CmosPorts::Answers(port)) << port;
    }
    for (const std::uint16_t port : {0x0040, 0x0041, 0x0060, 0x0064, 0x0072, 0x0080, 0x03F8}) {
        EXPECT_FALSE(CmosPorts::Answers(port)) << port;
    }
}

TEST(CmosPorts, EveryAccessCostsAPortCall) {
    PortsFixture f;
    f.ReadRegister(kStatusA);
    EXPECT_EQ(f.time.Now(), kStart + 2 * CallCost(platform::CallKind::portAccess));
}

// A select at 70h and a read at 71h made as one pair answer what the two
// accesses made one by one answer, at the same machine times: across the
// update in progress, the update and register C's flags, and with the ports
// of the timer or the open bus in either place.
TEST(CmosPorts, APairOfAccessesIsTheTwoAccessesOneByOne) {
    struct Pair {
        std::uint16_t outPort;
        std::uint8_t value;
        std::uint16_t inPort;
    };
    // The order matters: the fourth pair leaves the century register selected, so the 0x33 of the
    // fifth lands there, and the last pair reads it back, its own select having gone to a port
    // that ignores it. The timer pair latches channel 2 and reads one byte, so low and high bytes
    // alternate from step to step.
    const Pair pairs[] = {
        {kCmosIndexPort, kStatusA, kCmosDataPort},
        {kCmosIndexPort, kSecondsRegister, kCmosDataPort},
        {kCmosIndexPort, 0x80 | kStatusC, kCmosDataPort},
        {kCmosIndexPort, kCenturyRegister, kCmosIndexPort},
        {kCmosDataPort, 0x33, kCmosDataPort},
        {kTimerControlPort, 0x80, kTimerChannel2Port},
        {0x0080, kYearRegister, kCmosDataPort},
    };
    PortsFixture oneByOne;
    PortsFixture paired;
    bool sawUpdateInProgress = false;
    // Over the rollover to 2000, each step first inside an update in
    // progress, then just past its update.
    for (int step = 0; step < 12; ++step) {
        for (const Pair& pair : pairs) {
            oneByOne.ports.Out(pair.outPort, pair.value);
            const std::uint8_t expected = oneByOne.ports.In(pair.inPort);
            EXPECT_EQ(paired.ports.OutThenIn(pair.outPort, pair.value, pair.inPort), expected)
                << "step " << step << ", " << pair.outPort << " " << int{pair.value} << " "
                << pair.inPort;
            if (pair.value == kStatusA && (expected & kUpdateInProgressBit) != 0) {
                sawUpdateInProgress = true;
            }
        }
        // Stops at the first difference, since the waits below are reckoned from one fixture and
        // applied to both.
        ASSERT_EQ(paired.time.Now(), oneByOne.time.Now());
        ASSERT_EQ(paired.chip.State(), oneByOne.chip.State()) << "step " << step;
        const MachineTime next = oneByOne.chip.NextUpdate();
        // The wait after step 0 ends 1 ms before the first update, the wait after step 1 ends 300
        // us past it. The wait after step 9 passes the fifth update, the one that makes 00:00:00.
        MachineTime wait = (step % 2 == 0 ? next - std::chrono::microseconds(1'000)
                                          : next + std::chrono::microseconds(300)) -
                           oneByOne.time.Now();
        // A target already behind the clock moves on by a second, which keeps its place relative
        // to an update.
        if (wait < MachineTime::zero()) {
            wait += seconds(1);
        }
        oneByOne.time.LetPass(wait);
        paired.time.LetPass(wait);
    }
    // Without this the test could pass having never met the bit it is meant to cover.
    EXPECT_TRUE(sawUpdateInProgress);
    EXPECT_EQ(paired.gate.machineCalls(), oneByOne.gate.machineCalls());
}

// A tick due at the pair's second access runs between the select and the
// read, as it runs between two accesses made one by one.
TEST(CmosPorts, ATickDueAtThePairsReadRunsAfterTheSelect) {
    PortsFixture f;
    // Differs from kHoursRegister, so a tick that never ran would fail the last check.
    std::uint8_t selectedAtTick = 0;
    int ticks = 0;
    f.ticks.Register(
        [&] {
            ++ticks;
            selectedAtTick = f.chip.Selected();
        },
        2 * CallCost(platform::CallKind::portAccess) - seconds(1));
    EXPECT_EQ(f.ports.OutThenIn(kCmosIndexPort, kHoursRegister, kCmosDataPort), 0x23);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(selectedAtTick, kHoursRegister);
}

}  // namespace
}  // namespace horvil::sim
