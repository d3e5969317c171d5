/*
 * Checks the once-a-second tick on its own and through the gate. The TickDelivery tests pass the
 * moments in by hand, so each tick's due time is exact. The CallGate tests let a stepped time move
 * by a set cost per call, so entering the gate is what makes ticks due. Handlers there also call
 * the gate again or throw, which exercises the running flag that blocks nested delivery.
 */
#include "platform/call_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "testing/fakes/stepped_time.h"

namespace horvil::platform {
namespace {

using std::chrono::microseconds;
using namespace std::chrono_literals;

using horvil::testing::SteppedTime;

TEST(TickDelivery, OneCallPerWholeSecondSinceRegistration) {
    TickDelivery ticks;
    int calls = 0;
    ticks.Register([&] { ++calls; }, 500ms);
    ticks.DeliverDue(1499ms);
    EXPECT_EQ(calls, 0);
    ticks.DeliverDue(1500ms);
    EXPECT_EQ(calls, 1);
    ticks.DeliverDue(1500ms);
    EXPECT_EQ(calls, 1);
    // 4700 ms is 4200 ms after the start, so four whole seconds are due and one is already
    // delivered.
    ticks.DeliverDue(4700ms);  // three more seconds passed at once: three calls
    EXPECT_EQ(calls, 4);
}

TEST(TickDelivery, NothingBeforeRegistrationOrAfterUnregistering) {
    TickDelivery ticks;
    ticks.DeliverDue(10s);
    int calls = 0;
    // The count starts at this moment, not at zero: the ticks fall due at 11 s and 12 s.
    ticks.Register([&] { ++calls; }, 10s);
    ticks.DeliverDue(12s);
    ticks.Unregister();
    ticks.DeliverDue(20s);
    EXPECT_EQ(calls, 2);
}

TEST(TickDelivery, NextDueIsTheFirstTickNotYetDelivered) {
    TickDelivery ticks;
    EXPECT_EQ(ticks.NextDue(), std::nullopt);
    ticks.Register([] {}, 500ms);
    EXPECT_EQ(ticks.NextDue(), microseconds(1500ms));
    ticks.DeliverDue(1499ms);
    EXPECT_EQ(ticks.NextDue(), microseconds(1500ms));
    ticks.DeliverDue(3600ms);  // the ticks of 1.5, 2.5 and 3.5 s delivered
    EXPECT_EQ(ticks.NextDue(), microseconds(4500ms));
    ticks.Unregister();
    EXPECT_EQ(ticks.NextDue(), std::nullopt);
}

TEST(CallGate, CountsTheCallsThatReachTheMachinesClocks) {
    SteppedTime time;
    TickDelivery ticks;
    CallGate gate(time, ticks);
    for (const CallKind kind : {CallKind::keyboardPoll, CallKind::screenWrite,
                                CallKind::fileOperation, CallKind::commandRun, CallKind::other}) {
        gate.Enter(kind);
    }
    EXPECT_EQ(gate.machineCalls(), 0U);
    for (const CallKind kind :
         {CallKind::portAccess, CallKind::interrupt, CallKind::memoryAccess}) {
        gate.Enter(kind);
    }
    EXPECT_EQ(gate.machineCalls(), 3U);
}

TEST(CallGate, TicksFallBetweenCallsAndAreNeverReEntered) {
    SteppedTime time;
    time.SetCostOfEveryCall(400ms);
    TickDelivery ticks;
    CallGate gate(time, ticks);
    std::vector<microseconds> seen;
    int depth = 0;
    int deepest = 0;
    ticks.Register(
        [&] {
            ++depth;
            deepest = std::max(deepest, depth);
            seen.push_back(time.Elapsed());
            // The first tick comes at 1200 ms, so these calls reach 1600 and 2000 ms. The second
            // tick is due by then but waits for the outer call at 2400 ms.
            gate.Enter(CallKind::portAccess);  // a call from inside the handler
            gate.Enter(CallKind::portAccess);
            --depth;
        },
        0s);
    for (int i = 0; i < 10; ++i) {
        gate.Enter(CallKind::keyboardPoll);
    }
    // Seconds that passed inside the last handler call are due at the next call.
    time.SetCostOfEveryCall(0s);
    // The tenth outer call leaves the time at 13600 ms with 12 ticks delivered; this free call
    // delivers the 13th.
    gate.Enter(CallKind::other);
    EXPECT_EQ(deepest, 1);
    // 10 outer calls and 2 inner calls per tick; time is 400 ms a call.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 1200ms);
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), time.Elapsed() / 1s);
}

struct EndOfStart {};

TEST(CallGate, AHandlerThatEndsTheProgramLeavesTheGateUsable) {
    SteppedTime time;
    time.SetCostOfEveryCall(1s);
    TickDelivery ticks;
    CallGate gate(time, ticks);
    int calls = 0;
    ticks.Register(
        [&] {
            ++calls;
            throw EndOfStart{};
        },
        0s);
    EXPECT_THROW(gate.Enter(CallKind::other), EndOfStart);
    // A second throw needs the running flag cleared while the first unwound; otherwise this call
    // would deliver nothing. The first tick was counted before its handler ran, so it is not
    // repeated.
    EXPECT_THROW(gate.Enter(CallKind::other), EndOfStart);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace horvil::platform
