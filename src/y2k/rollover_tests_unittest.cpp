/*
 * Runs the two rollovers on a simulated machine whose chip, BIOS and operating system can each be
 * made to misbehave. Each test builds a LayeredTestRun from a starting moment, a behaviour and
 * options, may script an Escape for a given message, and calls the rollover functions. It then
 * compares grid cells, record fields, outcome counts, logged messages with their clock times, and
 * the interrupts that set the clocks. Together the tests cover a sound machine, single faulty
 * layers and an Escape at each stage of a rollover. The last one adds the century tests for a
 * complete rating.
 */
#include "y2k/rollover_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "screen/clock_display.h"
#include "testing/system/layered_test_run.h"
#include "testing/system/scripted_answers.h"
#include "y2k/century_tests.h"

namespace horvil {
namespace {

using testing::BehaviourWith;
using testing::ClockBehaviour;
using testing::kEscape;
using testing::LayeredTestRun;
using testing::Moment;

// 1999-03-12 10:20:30, given as century, year, month, day, hours, minutes and seconds.
constexpr Moment kSpring1999{19, 99, 3, 12, 10, 20, 30};

const std::string kPass = "Pass";
const std::string kFail = "Fail";
const std::string kSkip = "Skip";

// The outcomes in the order CMOS, BIOS, OS, from grid rows 8, 10 and 12. Column 55 belongs to the
// midnight rollover and 60 to the leap day.
std::vector<std::string> Column(const LayeredTestRun& t, int column) {
    return {t.Cell(8, column), t.Cell(10, column), t.Cell(12, column)};
}

// The texts logged from the first `from` onwards up to the first `to`.
std::vector<std::string> MessagesBetween(const LayeredTestRun& t, const std::string& from,
                                         const std::string& to) {
    const std::vector<std::string> all = t.Messages();
    // The end is searched for from the start message onwards. This matters because "Initial date
    // and time restored" is logged once for each rollover, and the one wanted is the first after
    // `from`.
    const auto begin = std::find(all.begin(), all.end(), from);
    const auto end = std::find(begin, all.end(), to);
    // The closing message is included. If it is missing, the rest of the log is returned, and if
    // `from` is missing the result is empty; either way a comparison with the full list fails and
    // shows what was logged.
    return {begin, end == all.end() ? end : end + 1};
}

// Keeps the calls that set a clock, in the order they were made, and drops the reads: BIOS
// services 03 (time) and 05 (date), DOS services 2D (time) and 2B (date).
std::vector<platform::Registers> SetCalls(const LayeredTestRun& t) {
    std::vector<platform::Registers> sets;
    for (const auto& call : t.machine.calls()) {
        const std::uint8_t service = platform::HighByte(call.in.ax);
        if ((call.vector == platform::kBiosClockInterrupt &&
             (service == 0x03 || service == 0x05)) ||
            (call.vector == platform::kDosInterrupt && (service == 0x2B || service == 0x2D))) {
            sets.push_back(call.in);
        }
    }
    return sets;
}

TEST(RolloverTests, UnderOptionNTheRepairMarkIsFiledButNotDrawnBelowTheShortGrid) {
    LayeredTestRun t(kSpring1999, {});
    t.run.options.noRebootTest = true;
    RunRolloverTests(t.run);

    // The cell stays blank because the grid has no row for test 11 under this option. The record
    // and the counts still get the N/A.
    EXPECT_EQ(t.Cell(18, 55), "    ");
    EXPECT_EQ(t.run.record.Value(field::test11), "N/A #11");
    // Passes are the second count, skips the fourth and not applicable the last: six passes from
    // tests 5 to 10 and the one N/A.
    EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 6, 0, 0, 1}}));
}

TEST(RolloverTests, ASoundMachinePassesBothRolloversAndNeedsNoRepair) {
    LayeredTestRun t(kSpring1999, {});
    RunRolloverTests(t.run);

    EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kPass, kPass, kPass}));
    EXPECT_EQ(Column(t, 60), (std::vector<std::string>{kPass, kPass, kPass}));
    // The midnight check of the chip marks test 11, since a chip that carried the century to 20
    // needs no repair. Grid cells are four characters wide, so "N/A " ends in a space.
    EXPECT_EQ(t.Cell(18, 55), "N/A ");
    EXPECT_EQ(t.run.record.Value(field::test11), "N/A #11");
    for (int test = 5; test <= 10; ++test) {
        EXPECT_EQ(t.run.record.Value(TestField(test)), "Pass #" + std::to_string(test));
    }
    // The N/A of test 11 is counted as unnecessary.
    EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 6, 0, 0, 1}}));
    EXPECT_FALSE(t.run.status.testsIncomplete);

    // The value of test 11 is logged before that of test 5, because the repair is marked as not
    // needed before the CMOS outcome is reported.
    EXPECT_EQ(MessagesBetween(t, "Ready to test for proper Y2K midnight rollover",
                              "Initial date and time restored"),
              (std::vector<std::string>{
                  "Ready to test for proper Y2K midnight rollover",
                  "Waiting for the Year 2000.  Five seconds.",
                  "Waiting for five more seconds",
                  "Rollover complete",
                  "The value of Test #11 = N/A #11",
                  "The value of Test #5 = Pass #5",
                  "CMOS handles Year 2000 rollover correctly",
                  "The value of Test #6 = Pass #6",
                  "BIOS handles Year 2000 rollover correctly",
                  "The value of Test #7 = Pass #7",
                  "OS handles Year 2000 rollover correctly",
                  "Ready to restore the original date and time",
                  "Initial date and time restored",
              }));
    // The leap-day list has no line for test 11, which depends on the century alone.
    EXPECT_EQ(MessagesBetween(t, "Ready to test for Y2K leap day rollover",
                              "Initial date and time restored"),
              (std::vector<std::string>{
                  "Ready to test for Y2K leap day rollover",
                  "Waiting for the Y2K leap day.  Five seconds.",
                  "Waiting for five more seconds",
                  "Rollover complete",
                  "The value of Test #8 = Pass #8",
                  "CMOS handles Y2K leap day rollover correctly",
                  "The value of Test #9 = Pass #9",
                  "BIOS handles Y2K leap day rollover correctly",
                  "The value of Test #10 = Pass #10",
                  "OS handles Y2K leap day rollover correctly",
                  "Ready to restore the original date and time",
                  "Initial date and time restored",
              }));
    // The clocks ran from five seconds before midnight to second 6 of the
    // new day.
    EXPECT_EQ(t.MomentOf("Waiting for the Year 2000.  Five seconds."), "1999-12-31 / 23:59:55");
    EXPECT_EQ(t.MomentOf("Waiting for five more seconds"), "2000-01-01 / 00:00:00");
    // The wait needs more than five seconds on both the chip and the operating system, so it ends
    // at second 6 and not 5.
    EXPECT_EQ(t.MomentOf("Rollover complete"), "2000-01-01 / 00:00:06");
    EXPECT_EQ(t.MomentOf("Waiting for the Y2K leap day.  Five seconds."), "2000-02-28 / 23:59:55");
    EXPECT_EQ(t.MomentOf("CMOS handles Y2K leap day rollover correctly"), "2000-02-29 / 00:00:06");
}

TEST(RolloverTests, TheClocksAreSetInOrderTimesFirst) {
    LayeredTestRun t(kSpring1999, {});
    RunRolloverTest(t.run, 1);
    const auto sets = SetCalls(t);
    // Asks for at least four calls because restoring the clocks afterwards adds settings of its
    // own.
    ASSERT_GE(sets.size(), 4U);
    // The service number is in the high byte of AX; likewise the high byte of DX holds the seconds
    // of a time and the month of a date.
    EXPECT_EQ(sets[0].ax >> 8, 0x03);
    // The BIOS takes BCD, so 23:59 is 0x2359. DOS takes binary, so the same time below is (23 <<
    // 8) | 59, which is 0x173B.
    EXPECT_EQ(sets[0].cx, 0x2359);
    EXPECT_EQ(sets[0].dx >> 8, 0x55);
    EXPECT_EQ(sets[1].ax >> 8, 0x2D);
    EXPECT_EQ(sets[1].cx, (23 << 8) | 59);
    EXPECT_EQ(sets[1].dx >> 8, 55);
    EXPECT_EQ(sets[2].ax >> 8, 0x05);
    // Dates follow times. Here too the BIOS gets BCD digits, 0x1999 and 0x1231, and DOS the plain
    // numbers 1999, 12 and 31.
    EXPECT_EQ(sets[2].cx, 0x1999);
    EXPECT_EQ(sets[2].dx, 0x1231);
    EXPECT_EQ(sets[3].ax >> 8, 0x2B);
    EXPECT_EQ(sets[3].cx, 1999);
    EXPECT_EQ(sets[3].dx, (12 << 8) | 31);
}

TEST(RolloverTests, AfterwardsEveryClockShowsTheActualMomentThatRanOnMeanwhile) {
    LayeredTestRun t(kSpring1999, {});
    RunRolloverTests(t.run);
    // Draws the clock rows afresh, so the checks read the state after both restores and not what
    // the last wait loop left on the screen.
    ShowClockValues(t.machine.pc(), t.run.actualTime, t.run.status.shownClocks);

    EXPECT_EQ(t.DateOnRow(14), "1999-03-12");
    const int actual = testing::SecondsOfDay(t.TimeOnRow(14));
    // Two rollovers of at least eleven seconds each have passed.
    EXPECT_GE(actual, testing::SecondsOfDay("10:20:52"));
    for (int row : {8, 10, 12}) {
        EXPECT_EQ(t.DateOnRow(row), "1999-03-12") << row;
        // Row 14 shows the actual time and the other rows the three clocks. One second of
        // difference is allowed, as the clocks need not change their second together.
        EXPECT_LE(std::abs(testing::SecondsOfDay(t.TimeOnRow(row)) - actual), 1) << row;
    }
}

TEST(RolloverTests, WithTheThreeMinuteDelayTheClocksStartAt235655) {
    RunOptions options;
    options.threeMinuteDelay = true;
    LayeredTestRun t(kSpring1999, {}, options);
    // Measured on the fake machine's own time, so the three minutes pass without the test really
    // waiting for them.
    const auto before = t.machine.fake.time.Elapsed();
    RunRolloverTest(t.run, 1);
    const auto spent = t.machine.fake.time.Elapsed() - before;

    const auto sets = SetCalls(t);
    ASSERT_GE(sets.size(), 2U);
    EXPECT_EQ(sets[0].cx, 0x2356);
    EXPECT_EQ(sets[0].dx >> 8, 0x55);
    EXPECT_EQ(sets[1].cx, (23 << 8) | 56);
    EXPECT_EQ(t.MomentOf("Waiting for the Year 2000.  3 to 4 minutes."), "1999-12-31 / 23:56:55");
    EXPECT_EQ(t.MomentOf("Waiting for five more seconds"), "2000-01-01 / 00:00:00");
    // The option moves the start alone: the seconds after midnight are the same as without it.
    EXPECT_EQ(t.MomentOf("Rollover complete"), "2000-01-01 / 00:00:06");
    // Three minutes and five seconds to midnight, six more seconds after it,
    // and little besides.
    EXPECT_GE(spent, std::chrono::seconds(191));
    EXPECT_LT(spent, std::chrono::seconds(195));
    EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kPass, kPass, kPass}));
}

// One faulty layer, or pair of layers, and the result expected of it. The index picks the
// rollover, 1 for midnight and 2 for the leap day, and with it the grid column.
struct LayerCase {
    const char* name;
    int index;
    ClockBehaviour behaviour;
    std::vector<std::string> outcomes;  // CMOS, BIOS, OS
    std::vector<std::string> messages;
};

// Each layer's behaviour decides its own outcome; a BIOS clock that stands
// still does not hold up the waits.
TEST(RolloverTests, OutcomesFollowEachLayersBehaviour) {
    // The BIOS date follows the chip, so a chip that stays at 19 fails both layers while the
    // operating system, with its own count, passes. An operating system that does not count days
    // stays on 1999-12-31 or 02-28, so the century 20 or the day 29 is missing.
    const LayerCase cases[] = {
        {"a chip whose century stays 19",
         1,
         BehaviourWith([](ClockBehaviour& b) { b.chipCarriesCentury = false; }),
         {kFail, kFail, kPass},
         {"CMOS handles Year 2000 rollover incorrectly",
          "BIOS handles Year 2000 rollover incorrectly",
          "OS handles Year 2000 rollover correctly"}},
        {"a BIOS that reports 2000 over a chip that stays 19",
         1,
         BehaviourWith([](ClockBehaviour& b) {
             b.chipCarriesCentury = false;
             // Breaks the link between BIOS and chip: the BIOS reports 20 although the chip still
             // holds 19, so the BIOS layer passes alone above a failed chip.
             b.biosCorrectsCentury = true;
         }),
         {kFail, kPass, kPass},
         {"CMOS handles Year 2000 rollover incorrectly",
          "BIOS handles Year 2000 rollover correctly", "OS handles Year 2000 rollover correctly"}},
        {"an OS that does not count the day",
         1,
         BehaviourWith([](ClockBehaviour& b) { b.dosCountsDays = false; }),
         {kPass, kPass, kFail},
         {"CMOS handles Year 2000 rollover correctly", "BIOS handles Year 2000 rollover correctly",
          "OS handles Year 2000 rollover incorrectly"}},
        {"a BIOS clock that stands still at midnight",
         1,
         BehaviourWith([](ClockBehaviour& b) { b.biosClockStopped = true; }),
         {kPass, kFail, kPass},
         {"CMOS handles Year 2000 rollover correctly",
          "BIOS handles Year 2000 rollover incorrectly",
          "OS handles Year 2000 rollover correctly"}},
        {"a BIOS that goes from 02-28 to 03-01",
         2,
         BehaviourWith([](ClockBehaviour& b) { b.biosMissesLeapDay = true; }),
         {kPass, kFail, kPass},
         {"CMOS handles Y2K leap day rollover correctly",
          "BIOS handles Y2K leap day rollover incorrectly",
          "OS handles Y2K leap day rollover correctly"}},
        {"a BIOS clock that stands still on the leap day",
         2,
         BehaviourWith([](ClockBehaviour& b) { b.biosClockStopped = true; }),
         {kPass, kFail, kPass},
         {"CMOS handles Y2K leap day rollover correctly",
          "BIOS handles Y2K leap day rollover incorrectly",
          "OS handles Y2K leap day rollover correctly"}},
        {"an OS that does not count the leap day",
         2,
         BehaviourWith([](ClockBehaviour& b) { b.dosCountsDays = false; }),
         {kPass, kPass, kFail},
         {"CMOS handles Y2K leap day rollover correctly",
          "BIOS handles Y2K leap day rollover correctly",
          "OS handles Y2K leap day rollover incorrectly"}},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so clocks, counts and log start afresh.
        LayeredTestRun t(kSpring1999, c.behaviour);
        // A stopped BIOS clock cannot block this call, because both waits look at the chip's
        // registers and the DOS time and not at the BIOS.
        RunRolloverTest(t.run, c.index);
        EXPECT_EQ(Column(t, c.index == 1 ? 55 : 60), c.outcomes);
        std::vector<std::string> judged;
        for (const std::string& message : t.Messages()) {
            // Both words are needed to pick out the judgements: "Aborting Year 2000 rollover test"
            // would match the first but not the second.
            if (message.find(" rollover ") != std::string::npos &&
                message.find("handles") != std::string::npos) {
                judged.push_back(message);
            }
        }
        EXPECT_EQ(judged, c.messages);
        // A failed layer is still a finished test; it is skipping or aborting that makes the run
        // incomplete.
        EXPECT_FALSE(t.run.status.testsIncomplete);
    }
}

TEST(RolloverTests, AChipWhoseCenturyStays19FailsTest5AndLeavesTest11Open) {
    LayeredTestRun t(kSpring1999,
                     BehaviourWith([](ClockBehaviour& b) { b.chipCarriesCentury = false; }));
    RunRolloverTest(t.run, 1);
    // Field 20 of the record is the one that holds test 5, read here by its plain number.
    EXPECT_EQ(t.run.record.Value(20), "Fail #5");
    EXPECT_EQ(t.Cell(18, 55), "    ");
    // A failed chip leaves test 11 blank in the grid, the record and the counts, so that the
    // restart test can still supply its outcome.
    EXPECT_EQ(t.run.record.Value(field::test11), "");
    EXPECT_EQ(t.run.outcomeCounts[outcome::notApplicable], 0);
    // The year went from 99 to 00 without the century following, so the chip reads 1900.
    EXPECT_EQ(t.MomentOf("Rollover complete"), "1900-01-01 / 00:00:06");
}

TEST(RolloverTests, EscapeAtTheFirstQuestionChangesNoClockAndSkipsTheMidnightTests) {
    for (const bool noRebootTest : {false, true}) {
        SCOPED_TRACE(noRebootTest ? "with N" : "without N");
        RunOptions options;
        options.noRebootTest = noRebootTest;
        LayeredTestRun t(kSpring1999, {}, options);
        t.answers.byMessage["Ready to test for proper Y2K midnight rollover"] = kEscape;
        RunRolloverTest(t.run, 1);

        // The question is asked before a clock is set, so an Escape leaves nothing to restore.
        EXPECT_TRUE(SetCalls(t).empty());
        EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kSkip, kSkip, kSkip}));
        EXPECT_TRUE(t.run.status.testsIncomplete);
        // RecordSkips clears the flag on its way out, so the next rollover does not start as
        // aborted.
        EXPECT_FALSE(t.run.waitAborted);
        // Three skips and nothing else: the N/A filed for test 11 on this path does not enter the
        // counts, unlike the one that follows a passed CMOS check.
        EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 0, 0, 3, 0}}));
        for (int test = 5; test <= 7; ++test) {
            EXPECT_EQ(t.run.record.Value(TestField(test)), "Skip #" + std::to_string(test));
        }
        // Under option N a skipped midnight test files nothing for test 11, whereas a passed one
        // files its N/A even then.
        if (noRebootTest) {
            EXPECT_EQ(t.run.record.Value(field::test11), "");
        } else {
            EXPECT_EQ(t.Cell(18, 55), "N/A ");
            EXPECT_EQ(t.run.record.Value(field::test11), "N/A #11");
        }
        // Message 0 is the question itself; the note about skipping follows at once, with no clock
        // message between them.
        EXPECT_EQ(t.Messages().at(1), "Skipping Y2K midnight rollover tests");
    }
}

TEST(RolloverTests, TheLeapDayTestFollowsASkippedMidnightTest) {
    LayeredTestRun t(kSpring1999, {});
    t.answers.byMessage["Ready to test for proper Y2K midnight rollover"] = kEscape;
    RunRolloverTests(t.run);
    EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kSkip, kSkip, kSkip}));
    // Shows that the abort flag was cleared. Were it still set, the second rollover would run its
    // waits, then leave the layers unjudged and record skips.
    EXPECT_EQ(Column(t, 60), (std::vector<std::string>{kPass, kPass, kPass}));
}

TEST(RolloverTests, EscapeAtTheLeapDayQuestionSkipsColumn60) {
    LayeredTestRun t(kSpring1999, {});
    t.answers.byMessage["Ready to test for Y2K leap day rollover"] = kEscape;
    RunRolloverTest(t.run, 2);
    EXPECT_EQ(Column(t, 60), (std::vector<std::string>{kSkip, kSkip, kSkip}));
    // Skipping the leap day leaves test 11 alone; the N/A is tied to the midnight rollover.
    EXPECT_EQ(t.Cell(18, 55), "    ");
    EXPECT_TRUE(t.run.status.testsIncomplete);
    EXPECT_EQ(t.Messages().at(1), "Skipping Y2K Leap Day rollover tests");
}

// The waits for midnight and for five more seconds only poll the keyboard
// for Escape: they need no key. The question before them waits for one.
TEST(RolloverTests, TheWaitsOnlyPollTheKeyboardAndTheQuestionWaitsForAKey) {
    LayeredTestRun t(kSpring1999, {});
    auto& keyboard = t.machine.fake.keyboard;
    std::map<std::string, std::set<platform::KeyRead>> readsByStatus;
    // The handler already installed is kept and called from the new one, so that the scripted
    // answers go on working and the questions still get their keys.
    const auto answer = keyboard.onPoll;
    keyboard.onPoll = [&](int poll) {
        // Noted before the answer is given, under the text that was showing when the read was
        // made.
        readsByStatus[testing::StatusText(t.machine.fake)].insert(*keyboard.lastRead());
        answer(poll);
    };
    RunRolloverTest(t.run, 1);

    using platform::KeyRead;
    for (const char* wait :
         {"Waiting for the Year 2000.  Five seconds.", "Waiting for five more seconds"}) {
        // The exact set is compared, so a single awaited read fails the check, and so does a wait
        // whose text did not appear.
        EXPECT_EQ(readsByStatus[wait], std::set<KeyRead>{KeyRead::polled}) << wait;
    }
    EXPECT_EQ(readsByStatus["Ready to test for proper Y2K midnight rollover"],
              std::set<KeyRead>{KeyRead::awaited});
}

TEST(RolloverTests, EscapeWhileWaitingForFiveMoreSecondsStillCompletesTheRollover) {
    LayeredTestRun t(kSpring1999, {});
    t.answers.byMessage["Waiting for five more seconds"] = kEscape;
    RunRolloverTest(t.run, 1);

    // "Rollover complete" is logged even after an Escape in the second wait, because that message
    // follows the wait whatever its result. The judgement of the layers is what is left out: no
    // "handles" message comes before the restore.
    EXPECT_EQ(MessagesBetween(t, "Waiting for five more seconds", "The value of Test #5 = Skip #5"),
              (std::vector<std::string>{
                  "Waiting for five more seconds",
                  "Rollover complete",
                  "Aborting Year 2000 rollover test",
                  "Ready to restore the original date and time",
                  "Initial date and time restored",
                  "Skipping Y2K midnight rollover tests",
                  "The value of Test #5 = Skip #5",
              }));
    EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kSkip, kSkip, kSkip}));
    // After an abort test 11 is filed as not applicable without a look at the chip's century.
    EXPECT_EQ(t.run.record.Value(field::test11), "N/A #11");
    EXPECT_TRUE(t.run.status.testsIncomplete);
    EXPECT_FALSE(t.run.waitAborted);
    // The clocks were put back.
    EXPECT_EQ(t.machine.chip().century * 100 + t.machine.chip().year, 1999);
    EXPECT_EQ(t.machine.chip().month, 3);
}

TEST(RolloverTests, EscapeWhileWaitingForMidnightGoesStraightToTheRestore) {
    LayeredTestRun t(kSpring1999, {});
    t.answers.byMessage["Waiting for the Year 2000.  Five seconds."] = kEscape;
    RunRolloverTest(t.run, 1);

    // Neither "Waiting for five more seconds" nor "Rollover complete" may appear, since both are
    // announced after midnight has been reached. The clocks are restored all the same, because
    // they were set before the wait.
    EXPECT_EQ(MessagesBetween(t, "Waiting for the Year 2000.  Five seconds.",
                              "Skipping Y2K midnight rollover tests"),
              (std::vector<std::string>{
                  "Waiting for the Year 2000.  Five seconds.",
                  "Aborting Year 2000 rollover test",
                  "Ready to restore the original date and time",
                  "Initial date and time restored",
                  "Skipping Y2K midnight rollover tests",
              }));
    EXPECT_EQ(Column(t, 55), (std::vector<std::string>{kSkip, kSkip, kSkip}));
}

// Ten passes and the N/A of test 11 make eleven tests available and rate
// the computer "One".
TEST(RolloverTests, ARunThatPassesAllTenRatesOne) {
    LayeredTestRun t(kSpring1999, {});
    // Supplies the other four passes, which with the six of the rollovers make ten.
    RunCenturyTests(t.run);
    RunRolloverTests(t.run);
    EXPECT_EQ(t.run.outcomeCounts, (OutcomeCounts{{0, 10, 0, 0, 1}}));
    // The rating is worked out from the counts and the record together, so both test groups have
    // to run on the same run object first.
    EXPECT_EQ(ComputeCategory(t.run.outcomeCounts, t.run.record), 1);
}

}  // namespace
}  // namespace horvil
