/*
 * Runs the four century tests on a simulated machine and compares what they leave behind with what
 * the behaviour of its layers should give. A LayeredTestRun is built from a start moment, a
 * ClockBehaviour and, where needed, run options; it carries the run, the machine and the scripted
 * answers. After RunCenturyTests returns, the tests read the grid cells, the record, the messages
 * and waits, and the clock interrupts that were called. Answers and options have to be in place
 * before that call.
 */
#include "y2k/century_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/clock_display.h"
#include "testing/system/layered_test_run.h"

namespace horvil {
namespace {

using testing::BehaviourWith;
using testing::ClockBehaviour;
using testing::kEscape;
using testing::LayeredTestRun;
using testing::Moment;

// The century starts at 19, so a 20 seen later comes from the tests themselves. Month 7 and day 1
// differ, so swapped bytes would show in the dx checks.
constexpr Moment kMidsummer1998{19, 98, 7, 1, 10, 0, 0};

const std::string kPass = "Pass";
const std::string kFail = "Fail";

// The Set column: tests 1 to 4.
std::vector<std::string> SetColumn(const LayeredTestRun& t) {
    // Row 14 is left out because it shows the actual moment; test 4 has its cell below it, in row
    // 16.
    return {t.Cell(8, 50), t.Cell(10, 50), t.Cell(12, 50), t.Cell(16, 50)};
}

// The calls of one service, in order.
std::vector<platform::Registers> CallsOf(const LayeredTestRun& t, std::uint8_t vector,
                                         std::uint8_t service) {
    std::vector<platform::Registers> found;
    for (const auto& call : t.machine.calls()) {
        // The service number is the high byte of ax (AH), so the low byte plays no part in the
        // match. Without a match the result is empty, which the Escape test relies on.
        if (call.vector == vector && platform::HighByte(call.in.ax) == service) {
            found.push_back(call.in);
        }
    }
    return found;
}

TEST(CenturyTests, ASoundMachinePassesAllFourAndWaitsAtEveryQuestion) {
    LayeredTestRun t(kMidsummer1998, {});
    RunCenturyTests(t.run);

    EXPECT_EQ(SetColumn(t), (std::vector<std::string>{kPass, kPass, kPass, kPass}));
    EXPECT_EQ(t.run.record.Value(16), "Pass #1");
    EXPECT_EQ(t.run.record.Value(17), "Pass #2");
    EXPECT_EQ(t.run.record.Value(18), "Pass #3");
    EXPECT_EQ(t.run.record.Value(19), "Pass #4");
    // Index 1 counts the passes; the Escape test below finds its four skips at index 3.
    EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 4, 0, 0, 0}}));
    EXPECT_FALSE(t.run.status.testsIncomplete);
    EXPECT_EQ(t.Messages(), (std::vector<std::string>{
                                "Ready to reset all dates to the year 2000",
                                "The value of Test #1 = Pass #1",
                                "The BIOS can set the CMOS to the year 2000",
                                "The value of Test #2 = Pass #2",
                                "The BIOS Properly reflects the year 2000",
                                "The value of Test #3 = Pass #3",
                                "The OS correctly accepts the year 2000 value",
                                "The value of Test #4 = Pass #4",
                                "OS succeeded in setting the CMOS chip",
                            }));
    // Only the question steps wait for a key: the opening question and one result for each test,
    // so 5 of the 9 messages above appear here.
    std::vector<std::string> waitedAt;
    for (const auto& wait : t.answers.waits) {
        waitedAt.push_back(wait.status);
    }
    EXPECT_EQ(waitedAt, (std::vector<std::string>{
                            "Ready to reset all dates to the year 2000",
                            "The BIOS can set the CMOS to the year 2000",
                            "The BIOS Properly reflects the year 2000",
                            "The OS correctly accepts the year 2000 value",
                            "OS succeeded in setting the CMOS chip",
                        }));
}

TEST(CenturyTests, OnlyTheCenturyOfTheChipsDateIsChanged) {
    LayeredTestRun t(kMidsummer1998, {});
    RunCenturyTests(t.run);

    // 1998-07-01 becomes 2098-07-01, not 2000-07-01.
    const auto biosSets = CallsOf(t, platform::kBiosClockInterrupt, 0x05);
    ASSERT_FALSE(biosSets.empty());
    // The BIOS takes packed BCD: 0x20 is the century and 0x98 the year, then 0x07 the month and
    // 0x01 the day. The first call is the one of test 1; later ones put the clocks back.
    EXPECT_EQ(biosSets.front().cx, 0x2098);
    EXPECT_EQ(biosSets.front().dx, 0x0701);
    EXPECT_EQ(t.MomentOf("The BIOS can set the CMOS to the year 2000").substr(0, 10), "2098-07-01");
    // The clocks are put back after test 2; then the operating system's date
    // becomes the year 2000 with month and day kept: 2000-07-01.
    const auto dosSets = CallsOf(t, platform::kDosInterrupt, 0x2B);
    // One call each from the SetAllClocks after test 2, from test 3 itself, and from the
    // SetAllClocks after test 4.
    ASSERT_EQ(dosSets.size(), 3U);
    // DOS takes the year as a plain binary number, so it is compared with decimal 1998 and not
    // with 0x1998.
    EXPECT_EQ(dosSets[0].cx, 1998);
    EXPECT_EQ(dosSets[1].cx, 2000);
    EXPECT_EQ(dosSets[1].dx, 0x0701);
    EXPECT_EQ(dosSets[2].cx, 1998);
}

TEST(CenturyTests, AfterwardsEveryRowOfTheGridShowsTheActualMoment) {
    LayeredTestRun t(kMidsummer1998, {});
    RunCenturyTests(t.run);
    // Draws the clocks again as they stand now; without this the rows could still show values
    // drawn while the tests were running.
    ShowClockValues(t.machine.pc(), t.run.actualTime, t.run.status.shownClocks);

    EXPECT_EQ(t.DateOnRow(14), "1998-07-01");
    const int actual = testing::SecondsOfDay(t.TimeOnRow(14));
    EXPECT_GT(actual, 0);  // the stamp ran on meanwhile
    for (int row : {8, 10, 12}) {
        EXPECT_EQ(t.DateOnRow(row), "1998-07-01") << row;
        // The clocks are compared in seconds of the day and may differ by one second either way; a
        // difference of two fails.
        EXPECT_LE(std::abs(testing::SecondsOfDay(t.TimeOnRow(row)) - actual), 1) << row;
    }
    // Asks the chip and the operating system directly, so a correct screen alone is not enough: 19
    // * 100 + 98 = 1998.
    EXPECT_EQ(t.machine.chip().century, 19);
    EXPECT_EQ(t.machine.dos().century * 100 + t.machine.dos().year, 1998);
}

struct LayerCase {
    const char* name;
    ClockBehaviour behaviour;
    std::vector<std::string> outcomes;  // tests 1 to 4
    std::vector<std::string> messages;
};

// Each layer's behaviour decides its own outcome, and the run goes on.
TEST(CenturyTests, OutcomesFollowEachLayersBehaviour) {
    // Tests 1 and 4 read the chip, test 2 asks the BIOS and test 3 asks the operating system. With
    // a chip stuck at 19 only test 3 can pass. If the OS refuses 2000, its own date stays in 1998
    // and the chip gets no 20 from it, so tests 3 and 4 fail. If it keeps the date to itself, test
    // 3 passes and test 4 alone fails.
    const LayerCase cases[] = {
        {"a chip that keeps century 19",
         BehaviourWith([](ClockBehaviour& b) { b.biosWritesCentury = false; }),
         {kFail, kFail, kPass, kFail},
         {"The BIOS failed to set the CMOS to the year 2000",
          "The BIOS incorrectly reports the year 2000",
          "The OS correctly accepts the year 2000 value", "OS failed to set the CMOS chip"}},
        {"an OS that refuses the year 2000",
         BehaviourWith([](ClockBehaviour& b) { b.dosRefusesYear2000 = true; }),
         {kPass, kPass, kFail, kFail},
         {"The BIOS can set the CMOS to the year 2000", "The BIOS Properly reflects the year 2000",
          "The OS does not accept the year 2000 value", "OS failed to set the CMOS chip"}},
        {"an OS that does not pass its date to the chip",
         BehaviourWith([](ClockBehaviour& b) { b.dosWritesChip = false; }),
         {kPass, kPass, kPass, kFail},
         {"The BIOS can set the CMOS to the year 2000", "The BIOS Properly reflects the year 2000",
          "The OS correctly accepts the year 2000 value", "OS failed to set the CMOS chip"}},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayeredTestRun t(kMidsummer1998, c.behaviour);
        RunCenturyTests(t.run);
        EXPECT_EQ(SetColumn(t), c.outcomes);
        std::vector<std::string> announced;
        for (const auto& wait : t.answers.waits) {
            announced.push_back(wait.status);
        }
        // Makes begin() + 1 below valid; that step drops the opening question, which is the same
        // in each case.
        ASSERT_EQ(announced.size(), 5U);
        EXPECT_EQ(std::vector<std::string>(announced.begin() + 1, announced.end()), c.messages);
        // A failed test still counts as done; only skipping sets this flag.
        EXPECT_FALSE(t.run.status.testsIncomplete);
    }
}

TEST(CenturyTests, EscapeAtTheFirstQuestionSkipsAllFourWithoutTouchingAClock) {
    LayeredTestRun t(kMidsummer1998, {});
    t.answers.byMessage["Ready to reset all dates to the year 2000"] = kEscape;
    RunCenturyTests(t.run);

    EXPECT_EQ(SetColumn(t), (std::vector<std::string>{"Skip", "Skip", "Skip", "Skip"}));
    EXPECT_TRUE(t.run.status.testsIncomplete);
    EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 0, 0, 4, 0}}));
    for (int test = 1; test <= 4; ++test) {
        EXPECT_EQ(t.run.record.Value(TestField(test)), "Skip #" + std::to_string(test));
    }
    // BIOS services 0x05 and 0x03 set the date and the time of the chip; DOS services 0x2B and
    // 0x2D set those of the operating system.
    EXPECT_TRUE(CallsOf(t, platform::kBiosClockInterrupt, 0x05).empty());
    EXPECT_TRUE(CallsOf(t, platform::kBiosClockInterrupt, 0x03).empty());
    EXPECT_TRUE(CallsOf(t, platform::kDosInterrupt, 0x2B).empty());
    EXPECT_TRUE(CallsOf(t, platform::kDosInterrupt, 0x2D).empty());
    EXPECT_EQ(t.Messages().at(1), "Skipping century setting tests");
}

TEST(CenturyTests, WithZoomOrQuickTheTestsRunWithoutAKey) {
    for (const bool zoom : {true, false}) {
        SCOPED_TRACE(zoom ? "Z" : "Q");
        RunOptions options;
        options.zoomMode = zoom;
        options.quickMode = !zoom;
        LayeredTestRun t(kMidsummer1998, {}, options);
        RunCenturyTests(t.run);
        EXPECT_EQ(SetColumn(t), (std::vector<std::string>{kPass, kPass, kPass, kPass}));
        // No polls means that the questions were passed without looking at the keyboard, not that
        // a key happened to be there.
        EXPECT_EQ(t.machine.fake.keyboard.polls(), 0);
    }
}

}  // namespace
}  // namespace horvil
