/*
 * Checks the virtual and the host-driven machine clock by exact sums, and the saturating
 * arithmetic beneath them. Virtual time is moved by call costs and by LetPass. Host time mostly
 * runs on FakeHost, whose clock stands still until a sleep or the test moves it, so scaled waits
 * can be compared exactly; one last test sleeps on the real clock. Both clocks are also driven to
 * the end of the 64-bit range, where they must stop.
 */
#include "platform/sim/time/time_base.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace horvil::sim {
namespace {

using platform::CallKind;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The costs go through the call gate, as a program's would, and add up: 1000 + 1 + 5 = 1006 us.
// Elapsed leaves out the 50 s at which the machine started.
TEST(VirtualTime, EveryPlatformCallCostsItsFixedAmount) {
    VirtualTimeBase time(seconds(50));
    ProgramTime program(time);
    platform::TickDelivery ticks;
    platform::CallGate gate(program, ticks);
    gate.Enter(CallKind::keyboardPoll);
    EXPECT_EQ(time.Now(), seconds(50) + milliseconds(1));
    gate.Enter(CallKind::portAccess);
    EXPECT_EQ(time.Now(), seconds(50) + microseconds(1001));
    gate.Enter(CallKind::interrupt);
    EXPECT_EQ(time.Now(), seconds(50) + microseconds(1006));
    EXPECT_EQ(program.Elapsed(), microseconds(1006));
}

// The price of each kind, as the time base's description gives them; a
// machine's whole timeline rests on them.
TEST(VirtualTime, EachKindOfCallHasItsPrice) {
    const struct {
        CallKind kind;
        microseconds cost;
    } kCases[] = {
        {CallKind::keyboardPoll, milliseconds(1)}, {CallKind::portAccess, microseconds(1)},
        {CallKind::interrupt, microseconds(5)},    {CallKind::memoryAccess, microseconds(1)},
        {CallKind::screenWrite, microseconds(2)},  {CallKind::fileOperation, microseconds(50)},
        {CallKind::commandRun, milliseconds(1)},   {CallKind::other, microseconds(10)},
    };
    for (const auto& c : kCases) {
        VirtualTimeBase time(seconds(50));
        ProgramTime program(time);
        // The cost is charged once through the program's time and then once on the clock itself,
        // hence twice the price below. A screen write gives 2 us here and 4 us there. Each case
        // has a new clock, so no earlier price is carried over.
        EXPECT_EQ(program.SpendThenElapsed(c.kind), c.cost) << static_cast<int>(c.kind);
        time.Spend(c.kind);
        EXPECT_EQ(time.Now(), seconds(50) + 2 * c.cost) << static_cast<int>(c.kind);
    }
}

TEST(VirtualTime, LetPassAddsTheDurationAtOnce) {
    VirtualTimeBase time(seconds(50));
    time.LetPass(std::chrono::hours(24));
    EXPECT_EQ(time.Now(), seconds(50 + 86400));
    // LetPass ignores durations of zero or less, so the clock stays where it is.
    time.LetPass(microseconds(-5));
    EXPECT_EQ(time.Now(), seconds(50 + 86400)) << "time never goes back";
}

TEST(VirtualTime, TicksFollowTheProgramStartsElapsedTime) {
    VirtualTimeBase time(seconds(50));
    time.LetPass(seconds(7));
    ProgramTime program(time);  // a second program start
    EXPECT_EQ(program.start(), seconds(57));
    platform::TickDelivery ticks;
    platform::CallGate gate(program, ticks);
    int delivered = 0;
    // Registering at the current elapsed time, zero here, makes the ticks count from this program
    // start and not from the machine's 57 s.
    ticks.Register([&] { ++delivered; }, program.Elapsed());
    for (int poll = 0; poll < 2500; ++poll) {
        gate.Enter(CallKind::keyboardPoll);
    }
    EXPECT_EQ(delivered, 2) << "2.5 s of 1 ms polls";
    // The 2500 polls of 1 ms moved the machine to 59.5 s. Restart takes that as the new origin,
    // and elapsed time is zero again.
    program.Restart();
    EXPECT_EQ(program.Elapsed(), microseconds(0));
    EXPECT_EQ(program.start(), seconds(57) + milliseconds(2500));
}

// One pair of operands with the expected a + b and a - b, each stopped at the range's ends.
struct SaturatingCase {
    std::int64_t a;
    std::int64_t b;
    std::int64_t sum;
    std::int64_t difference;
};

class SaturatingTest : public ::testing::TestWithParam<SaturatingCase> {};

TEST_P(SaturatingTest, StopsAtTheEndsOfTheRange) {
    const SaturatingCase& c = GetParam();
    EXPECT_EQ(SaturatingAdd(MachineTime(c.a), MachineTime(c.b)).count(), c.sum);
    EXPECT_EQ(SaturatingSubtract(MachineTime(c.a), MachineTime(c.b)).count(), c.difference);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The pairs sit on both sides of each limit: kMax - 1 plus 1 is still exact, plus 2 stops at kMax.
// 0 - kMin would be 2^63, one more than fits, so it gives kMax. Operands of opposite sign cannot
// overflow a sum: kMax + kMin is exactly -1.
INSTANTIATE_TEST_SUITE_P(
    Times, SaturatingTest,
    ::testing::Values(SaturatingCase{5, 3, 8, 2}, SaturatingCase{-5, 3, -2, -8},
                      SaturatingCase{kMax - 1, 1, kMax, kMax - 2},
                      SaturatingCase{kMax - 1, 2, kMax, kMax - 3},
                      SaturatingCase{kMax, kMax, kMax, 0},
                      SaturatingCase{kMin + 1, -1, kMin, kMin + 2},
                      SaturatingCase{kMin + 1, -2, kMin, kMin + 3},
                      SaturatingCase{kMin, kMin, kMin, 0}, SaturatingCase{kMax, kMin, -1, kMax},
                      SaturatingCase{kMin, kMax, -1, kMin}, SaturatingCase{0, kMin, kMin, kMax}));

TEST(VirtualTime, StopsAtTheLastMachineTimeInsteadOfWrappingBack) {
    VirtualTimeBase time(MachineTime(kMax) - microseconds(3));
    // The poll costs 1000 us with only 3 us left.
    time.Spend(CallKind::keyboardPoll);
    EXPECT_EQ(time.Now(), MachineTime(kMax));
    time.LetPass(std::chrono::hours(1));
    EXPECT_EQ(time.Now(), MachineTime(kMax));
}

// A host clock that moves only when the base sleeps or the test says so.
struct FakeHost {
    // A start other than zero shows whether the base measures from its own first reading of the
    // host clock.
    HostClock::TimePoint now{std::chrono::hours(1)};
    int sleeps = 0;
    // The functions hold a pointer to this object, so it must outlive the time base and stay in
    // place.
    HostClock Clock() {
        return HostClock{.now = [this] { return now; },
                         .sleepUntil =
                             [this](HostClock::TimePoint when) {
                                 ++sleeps;
                                 // Sleeping until a moment already past must not turn the clock
                                 // back.
                                 now = std::max(now, when);
                             },
                         .calendarNow = [] { return std::chrono::system_clock::time_point{}; }};
    }
};

TEST(HostTime, RunsSpeedTimesTheHostClockFromTheSavedMachineTime) {
    FakeHost host;
    HostTimeBase time(seconds(1000), 4.0, host.Clock());
    EXPECT_EQ(time.Now(), seconds(1000));
    host.now += milliseconds(250);
    EXPECT_EQ(time.Now(), seconds(1001));
    ProgramTime program(time);
    program.Spend(CallKind::keyboardPoll);
    EXPECT_EQ(time.Now(), seconds(1001)) << "calls cost nothing on host time";
    host.now += microseconds(3);
    // 3 us of host time at speed 4 are 12 us for the machine.
    EXPECT_EQ(program.Elapsed(), microseconds(12));
}

TEST(HostTime, LetPassSleepsToTheDeadlineInHostTime) {
    FakeHost host;
    HostTimeBase time(seconds(1000), 4.0, host.Clock());
    const auto hostBefore = host.now;
    time.LetPass(milliseconds(10));
    EXPECT_EQ(time.Now(), seconds(1000) + milliseconds(10));
    // 10 ms of machine time at speed 4 take 2.5 ms of the host's, reached in a single sleep.
    EXPECT_EQ(host.now - hostBefore, microseconds(2500));
    EXPECT_EQ(host.sleeps, 1);

    // A sleep that overslept: the next deadline is counted from the new now.
    host.now += microseconds(1);
    time.LetPass(milliseconds(1));
    // The extra host microsecond is 4 us of machine time, so the second wait runs from 10.004 ms
    // to 11.004 ms.
    EXPECT_EQ(time.Now(), seconds(1000) + milliseconds(11) + microseconds(4));
}

// A front end shows its screen before the machine stands still: the hook
// runs before LetPass sleeps, and not for a keyboard's own rest (Idle).
TEST(HostTime, LetPassRunsTheBeforeWaitHookBeforeItSleeps) {
    FakeHost host;
    HostTimeBase time(seconds(1000), 1.0, host.Clock());
    std::vector<int> sleepsAtHook;
    time.SetBeforeWait([&] { sleepsAtHook.push_back(host.sleeps); });
    time.LetPass(milliseconds(3));
    time.Idle(milliseconds(3));
    // A zero duration runs neither the hook nor a sleep.
    time.LetPass(MachineTime::zero());
    time.LetPass(milliseconds(1));
    // The first hook sees no sleep yet; the second sees two, LetPass's and that of Idle, which ran
    // no hook.
    EXPECT_EQ(sleepsAtHook, (std::vector<int>{0, 2}));
    EXPECT_EQ(host.sleeps, 3);
}

TEST(HostTime, HostTimeUntilAMachineTimeIsItsDistanceOverTheSpeed) {
    FakeHost host;
    HostTimeBase time(seconds(1000), 4.0, host.Clock());
    EXPECT_EQ(time.HostTimeUntil(seconds(1000) + milliseconds(10)), microseconds(2500));
    // Rounded up: a wait of it never ends before the machine time has come.
    EXPECT_EQ(time.HostTimeUntil(seconds(1000) + microseconds(1)), std::chrono::nanoseconds(250));
    HostTimeBase third(seconds(0), 3.0, host.Clock());
    // 1000 / 3 is 333.3 ns, rounded up to 334.
    EXPECT_EQ(third.HostTimeUntil(microseconds(1)), std::chrono::nanoseconds(334));
    EXPECT_EQ(time.HostTimeUntil(seconds(999)), std::chrono::nanoseconds::zero());
    // The scaled distance is past the 64-bit nanosecond count and stops at its end, about 292
    // years.
    EXPECT_GT(time.HostTimeUntil(MachineTime::max()), std::chrono::hours(24 * 365));
    VirtualTimeBase virtualTime(seconds(0));
    EXPECT_EQ(virtualTime.HostTimeUntil(seconds(5)), std::chrono::nanoseconds::zero());
}

TEST(HostTime, ASpeedOfZeroOrBelowIsOne) {
    FakeHost host;
    // Waits divide by the speed, so a zero must not be kept.
    HostTimeBase time(seconds(0), 0.0, host.Clock());
    EXPECT_EQ(time.speed(), 1.0);
    host.now += milliseconds(5);
    EXPECT_EQ(time.Now(), milliseconds(5));
}

TEST(HostTime, StopsAtTheLastMachineTimeInsteadOfWrappingBack) {
    FakeHost host;
    HostTimeBase time(MachineTime(kMax) - seconds(1), 1'000'000.0, host.Clock());
    host.now += seconds(10);  // ten million machine seconds
    EXPECT_EQ(time.Now(), MachineTime(kMax));
    // A century of host time at that speed is past every 64-bit count.
    host.now += std::chrono::hours(24 * 365 * 100);
    EXPECT_EQ(time.Now(), MachineTime(kMax));
    // The deadline saturates to the present time, so the sleep loop is not entered.
    time.LetPass(seconds(5));
    EXPECT_EQ(time.Now(), MachineTime(kMax));
    EXPECT_EQ(host.sleeps, 0) << "nothing left to wait for";
}

TEST(HostTime, TheSteadyClockSleepsForReal) {
    HostTimeBase time(seconds(0));
    const auto before = std::chrono::steady_clock::now();
    time.LetPass(milliseconds(20));
    // Only lower bounds are checked, because the host may oversleep.
    EXPECT_GE(std::chrono::steady_clock::now() - before, milliseconds(20));
    EXPECT_GE(time.Now(), milliseconds(20));
}

}  // namespace
}  // namespace horvil::sim
