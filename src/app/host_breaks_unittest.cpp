// The host's breaks: a Ctrl-C within 2 s of the one before repeats it; a
// SIGINT counts as Ctrl-C; SIGTERM and SIGHUP make every poll a break.
#include "app/host_breaks.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace horvil::app {
namespace {

using platform::BreakKind;
using Clock = std::chrono::steady_clock;

class HostBreaksTest : public ::testing::Test {
protected:
    // Host time for the watch, which moves only when a test adds to it. The lambda reads it at
    // each call, so a change counts from the next Check on.
    Clock::time_point now{};
    HostBreakWatch watch{[this] { return now; }};
};

TEST_F(HostBreaksTest, ACtrlCWithinTwoSecondsOfTheOneBeforeRepeatsIt) {
    EXPECT_EQ(watch.Check(false), BreakKind::none);
    EXPECT_EQ(watch.Check(true), BreakKind::once);
    // Just outside the 2 s window, so this press is a first one again and the window now runs from
    // it; 1999 ms later is inside.
    now += std::chrono::milliseconds(2001);
    EXPECT_EQ(watch.Check(true), BreakKind::once);
    now += std::chrono::milliseconds(1999);
    EXPECT_EQ(watch.Check(true), BreakKind::repeated);
}

TEST_F(HostBreaksTest, SigintIsACtrlC) {
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(watch.Check(false), BreakKind::once);
    // The poll before took the signal's count, but its time is kept, so the key 500 ms later
    // repeats it.
    EXPECT_EQ(watch.Check(false), BreakKind::none);
    now += std::chrono::milliseconds(500);
    EXPECT_EQ(watch.Check(true), BreakKind::repeated);
}

TEST_F(HostBreaksTest, SigtermAndSighupMakeEveryPollABreakThatNeverRepeats) {
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        // A new watch for each signal, since hostEnding stays set once a poll has seen one. Its
        // destructor puts back the handlers of the fixture's watch.
        HostBreakWatch ending([this] { return now; });
        EXPECT_FALSE(ending.hostEnding());
        ASSERT_EQ(raise(signalNumber), 0);
        for (int poll = 0; poll < 3; ++poll) {
            EXPECT_EQ(ending.Check(false), BreakKind::once) << signalNumber;
        }
        EXPECT_TRUE(ending.hostEnding());
    }
}

TEST_F(HostBreaksTest, ATerminalThatHasGoneEndsLikeSighup) {
    watch.HostEnds();
    EXPECT_EQ(watch.Check(false), BreakKind::once);
    EXPECT_EQ(watch.Check(false), BreakKind::once);
}

}  // namespace
}  // namespace horvil::app
