/*
 * Runs ReadKey against a fake PC whose keyboard releases each scripted key only after a given
 * number of polls. The first poll empties the buffer, so the delay decides whether a key is thrown
 * away or returned. Between polls the fake can move the CMOS clock, which lets a test tell a fresh
 * reading on the screen from a stale one. The call records of the fake's interrupts, ports and
 * screen then show how much work the waiting loop did.
 */
#include "screen/read_key.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/clock_access.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::KeyPress;
using testing::FakePc;
using testing::ToBcd;

struct KeyCase {
    KeyPress key;
    const char* text;
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, ReadKeyReturnsTheKeyCodeText) {
    FakePc fake;
    RunStatus status;
    // The delay of 1 holds the key back from the poll that empties the buffer; without it ReadKey
    // would discard the key.
    fake.keyboard.Push(GetParam().key, 1);
    EXPECT_EQ(ReadKey(fake.pc(), status, ClockStamp{}, RunOptions{}), GetParam().text);
    EXPECT_EQ(KeyCodeText(GetParam().key), GetParam().text);
}

// The code is hexadecimal without padding, so 0x0D gives D and not 0D. An extended key, whose
// character is 0, gets a 0 in front of its scan code: 0x3B gives 03B and 0x0F gives 0F, which
// stays distinct from the F of character 0x0F.
INSTANTIATE_TEST_SUITE_P(Screen, KeyCodes,
                         ::testing::Values(KeyCase{{0x1B, 0x01}, "1B"}, KeyCase{{0x0D, 0x1C}, "D"},
                                           KeyCase{{' ', 0x39}, "20"}, KeyCase{{'Y', 0x15}, "59"},
                                           KeyCase{{'y', 0x15}, "79"}, KeyCase{{0x05, 0x00}, "5"},
                                           KeyCase{{0, 0x3B}, "03B"}, KeyCase{{0, 0x44}, "044"},
                                           KeyCase{{0, 0x47}, "047"}, KeyCase{{0, 0x48}, "048"},
                                           KeyCase{{0, 0x49}, "049"}, KeyCase{{0, 0x4F}, "04F"},
                                           KeyCase{{0, 0x50}, "050"}, KeyCase{{0, 0x51}, "051"},
                                           KeyCase{{0, 0x0F}, "0F"},
                                           // A character key with a scan code is not extended.
                                           KeyCase{{0xE0, 0x48}, "E0"}));

TEST(ReadKey, KeyPressedBeforeTheCallIsDiscarded) {
    FakePc fake;
    RunStatus status;
    fake.keyboard.PushCharacter('x');
    fake.keyboard.PushExtended(platform::scan::f1);
    fake.keyboard.PushCharacter('y', 3);
    EXPECT_EQ(ReadKey(fake.pc(), status, ClockStamp{}, RunOptions{}), "79");
    EXPECT_EQ(fake.keyboard.pending(), 0u);
}

TEST(ReadKey, RefreshesTheClockValuesBetweenPollsWhileTheGridIsShown) {
    FakePc fake;
    RunStatus status;
    status.gridShown = true;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 0);
    // The chip's seconds follow the polls: the display must show the latest.
    fake.keyboard.onPoll = [&](int poll) { fake.ports.SetRegister(cmos::seconds, ToBcd(poll)); };
    fake.keyboard.PushCharacter('\r', 4);
    // The stamp starts with the seconds and ends with the century: 2000-01-01 00:00:05, far from
    // the CMOS time, so the rows cannot be mixed up.
    const ClockStamp stamp{5, 0, 0, 1, 1, 0, 20};
    EXPECT_EQ(ReadKey(fake.pc(), status, stamp, RunOptions{}), "D");
    // Polls 1 (emptying the buffer) to 5 (the key): a refresh before each of
    // polls 2 to 5, the last one after poll 4.
    EXPECT_EQ(fake.keyboard.polls(), 5);
    // Poll 4 set the seconds register to 4 before the last refresh read it.
    EXPECT_EQ(fake.screen.RowBytes(8).substr(39, 8), "23:59:04");
    EXPECT_EQ(fake.screen.RowBytes(14).substr(17, 10), "2000-01-01");
    EXPECT_EQ(fake.screen.RowBytes(14).substr(39, 8), "00:00:05");
    // Each refresh reads the BIOS and DOS date and time once.
    EXPECT_EQ(fake.interrupts.calls().size(), 4u * 4u);
}

TEST(ReadKey, LeavesTheScreenAloneWithoutTheGrid) {
    FakePc fake;
    RunStatus status;
    // With a delay of 5 the loop polls several times, so a refresh made without gridShown would
    // leave traces in the records below.
    fake.keyboard.PushCharacter('a', 5);
    EXPECT_EQ(ReadKey(fake.pc(), status, ClockStamp{}, RunOptions{}), "61");
    EXPECT_EQ(fake.screen.version(), 1u);
    EXPECT_TRUE(fake.interrupts.calls().empty());
    EXPECT_TRUE(fake.ports.accesses().empty());
}

}  // namespace
}  // namespace horvil
