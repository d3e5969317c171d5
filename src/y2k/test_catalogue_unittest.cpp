/*
 * Checks the test catalogue on a fake machine: where outcomes are shown and stored, how one is
 * recorded, how the category follows from them, and how the final screen ends a run. CatalogueRun
 * fills the outcome tables that RecordOutcome reads, and FinishedRun adds the finish flag that
 * decides the exit status. In the final screen tests ScriptedAnswers supplies the keys and notes
 * the status and prompt text at each wait, so the list of waits shows the path taken.
 * ShowFinalScreen either ends the program, seen here as a thrown ProgramEnd, or returns after a
 * restart that did not happen.
 */
#include "y2k/test_catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "screen/boxes.h"
#include "screen/results_grid.h"
#include "screen/tones.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"

namespace horvil {
namespace {

using platform::MakeAttribute;
using platform::colour::blue;
using platform::colour::brightWhite;
using platform::colour::red;
using platform::colour::yellow;
using testing::FakePc;
using testing::Note;
using testing::NotedWait;
using testing::ScriptedAnswers;

// The padding is part of the text: the noted waits are compared with the whole string, blanks
// included.
constexpr std::string_view kPressAnyKey = "    Press Any Key To Continue     ";
constexpr std::string_view kPressAnyKeyToClose = "      Press any key to close      ";
constexpr std::string_view kDone = "               Done               ";
constexpr std::string_view kLogPath = "C:\\Horvil.Log";

// A run on fakes with the outcome tables filled and the test fields named
// as the run record names them.
struct CatalogueRun {
    // RecordOutcome takes the shown and stored word from the run's outcome labels, so the tables
    // must be filled before a test records anything. The field labels turn up in the log, as in
    // "The value of Test #1 = Pass #1".
    CatalogueRun() {
        FillOutcomeTables(run.outcomeLabels, run.rollovers);
        for (int test = 1; test <= 11; ++test) {
            run.record.SetLabel(TestField(test), "Test #" + std::to_string(test));
        }
        // A start from the fixed disk. Tests of a diskette start change this to "A:".
        run.locations.runDrive = "C:";
    }
    // Screen columns count from 1 and string positions from 0, so column 50 is read from position
    // 49. Four characters hold the longest label; "N/A" is read with a blank after it.
    std::string Cell(int row, int column) const {
        return fake.screen.RowBytes(row).substr(static_cast<std::size_t>(column - 1), 4);
    }
    std::vector<std::string> LogLines() const {
        return testing::LinesOf(fake.files.Content(kLogPath));
    }

    // Must stand before the run, which is initialized from fake.pc().
    FakePc fake;
    Run run{fake.pc()};
};

// A run at its final screen: the finish has filed how the run ended.
struct FinishedRun : CatalogueRun {
    // Without a filed flag RunExitStatus gives 1, so tests that expect exit code 0 need this
    // start.
    FinishedRun() { run.record.ReplaceValue(field::finishFlag, "Complete"); }
};

// The notes that tone `number` plays, heard on a machine of its own.
std::vector<Note> NotesOfTone(int number) {
    // The expected notes come from PlayTone itself on a second machine. The tests thus check which
    // tone number was played and stay valid if the notes of a tone change.
    FakePc other;
    PlayTone(other.pc(), number, RunOptions{});
    return other.speaker.notes();
}

// The grid column follows the kind of test: 50 for setting a clock, 55 for the rollover, 60 for
// the leap day. The record fields run from 16 to 25 for tests 1 to 10, but test 11 has field 29,
// so a field number cannot be worked out by adding 15 to the test number throughout.
TEST(PlaceOfTest, EveryTestHasItsCellAndField) {
    struct Expected {
        int test, row, column, field;
    };
    const Expected table[] = {
        {1, 8, 50, 16},  {2, 10, 50, 17},  {3, 12, 50, 18},  {4, 16, 50, 19},
        {5, 8, 55, 20},  {6, 10, 55, 21},  {7, 12, 55, 22},  {8, 8, 60, 23},
        {9, 10, 60, 24}, {10, 12, 60, 25}, {11, 18, 55, 29},
    };
    for (const Expected& e : table) {
        const TestPlace place = PlaceOfTest(e.test);
        EXPECT_EQ(place.gridRow, e.row) << "test " << e.test;
        EXPECT_EQ(place.gridColumn, e.column) << "test " << e.test;
        EXPECT_EQ(place.recordField, e.field) << "test " << e.test;
    }
}

// Each rollover holds the day before the date it is about: 1999-12-31 for the year 2000 and
// 2000-02-28 for the leap day. Its column is the one where the outcomes of that rollover are
// shown, 55 or 60.
TEST(FillOutcomeTables, LabelsAndRollovers) {
    OutcomeLabels labels;
    RolloverTable rollovers;
    FillOutcomeTables(labels, rollovers);
    EXPECT_EQ(labels.Label(1), "Pass");
    EXPECT_EQ(labels.Label(2), "Fail");
    EXPECT_EQ(labels.Label(3), "Skip");
    EXPECT_EQ(labels.Label(4), "N/A");
    const Rollover& midnight = rollovers.At(1);
    EXPECT_EQ(midnight.name, "Year 2000");
    EXPECT_EQ(midnight.year + "-" + midnight.month + "-" + midnight.day, "1999-12-31");
    EXPECT_EQ(midnight.gridColumn, 55);
    const Rollover& leap = rollovers.At(2);
    EXPECT_EQ(leap.name, "Y2K leap day");
    EXPECT_EQ(leap.year + "-" + leap.month + "-" + leap.day, "2000-02-28");
    EXPECT_EQ(leap.gridColumn, 60);
}

// One call of RecordOutcome and all it may change. The counts are indexed by outcome code with
// index 0 unused, so {0, 0, 0, 1, 0} is one skip.
struct OutcomeCase {
    const char* name;
    int test, row, column, code, field;
    std::string_view displayText;
    bool silent;
    std::string cell;  // the four cells from (row, column)
    OutcomeCounts counts;
    int tone;  // 0: nothing is played
    bool recorded;
    std::string stored;
};

// Pass, Fail and Skip are counted, sounded and stored. N/A is shown and stored, but RecordOutcome
// neither counts it nor plays a tone. Code 5 shows the given text and returns before anything else
// happens. Silent mode takes away only the tone: the outcome still counts as recorded.
TEST(RecordOutcome, Table) {
    const OutcomeCase cases[] = {
        {"skip of test 3",
         3,
         12,
         50,
         3,
         18,
         {},
         false,
         "Skip",
         {{0, 0, 0, 1, 0}},
         3,
         true,
         "Skip #3"},
        {"skip of test 3, silent",
         3,
         12,
         50,
         3,
         18,
         {},
         true,
         "Skip",
         {{0, 0, 0, 1, 0}},
         0,
         true,
         "Skip #3"},
        {"pass of test 1",
         1,
         8,
         50,
         1,
         16,
         {},
         false,
         "Pass",
         {{0, 1, 0, 0, 0}},
         1,
         true,
         "Pass #1"},
        {"fail of test 10",
         10,
         12,
         60,
         2,
         25,
         {},
         false,
         "Fail",
         {{0, 0, 1, 0, 0}},
         2,
         true,
         "Fail #10"},
        {"N/A of test 11", 11, 18, 55, 4, 29, {}, false, "N/A ", {}, 0, false, "N/A #11"},
        {"display only", 7, 12, 55, 5, 0, "Fail", false, "Fail", {}, 0, false, ""},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueRun t;
        t.run.options.silentMode = c.silent;
        // Drawn first because the outcome is written over the grid. The colour check below then
        // shows that the cell took the prompt colours, yellow on blue.
        DrawResultsGrid(t.fake.pc(), t.run.options);

        RecordOutcome(t.run, c.test, c.row, c.column, c.code, c.field, c.displayText);

        EXPECT_EQ(t.Cell(c.row, c.column), c.cell);
        EXPECT_EQ(t.fake.screen.At(c.row, c.column).attribute, MakeAttribute(yellow, blue));
        EXPECT_EQ(t.run.outcomeCounts, c.counts);
        EXPECT_EQ(t.fake.speaker.notes(), c.tone == 0 ? std::vector<Note>{} : NotesOfTone(c.tone));
        EXPECT_EQ(t.run.status.outcomeRecorded, c.recorded);
        // Goes through the whole record to show that no other field was touched. The display-only
        // case has field 0, which matches none, so there all fields must be empty.
        for (int field = 1; field <= field::count; ++field) {
            EXPECT_EQ(t.run.record.Value(field), field == c.field ? c.stored : "")
                << "field " << field;
        }
    }
}

// The record keeps the first text it is given for a field, while the cell is overwritten and the
// counts add up. One test recorded twice therefore counts twice, here as one fail and one pass.
// ComputeCategory reads both sources, so recording a test again can make them disagree.
TEST(RecordOutcome, TheFirstOutcomeStaysStoredWhileCellAndCountsFollowLaterOnes) {
    CatalogueRun t;
    RecordOutcome(t.run, 5, 8, 55, outcome::fail, 20);
    RecordOutcome(t.run, 5, 8, 55, outcome::pass, 20);
    EXPECT_EQ(t.run.record.Value(20), "Fail #5");
    EXPECT_EQ(t.Cell(8, 55), "Pass");
    EXPECT_EQ(t.run.outcomeCounts[outcome::pass], 1);
    EXPECT_EQ(t.run.outcomeCounts[outcome::fail], 1);
}

TEST(RecordOutcome, LogsTheStoredTextWithTheChipsMoment) {
    CatalogueRun t;
    t.run.options.logAll = true;
    ASSERT_TRUE(t.run.log.Open(t.fake.files, kLogPath));
    // Century 20 and year 99 make 2099, the year expected in the log line, so the time stamp comes
    // from the CMOS clock.
    t.fake.SetCmosClock(20, 99, 3, 12, 10, 25, 40);
    RecordOutcome(t.run, 1, 8, 50, outcome::pass, 16);
    // Leaves no line in the log, because a display-only outcome returns before TraceValue is
    // reached.
    RecordOutcome(t.run, 7, 12, 55, outcome::displayOnly, 0, "Skip");
    EXPECT_EQ(t.LogLines(),
              std::vector<std::string>{"2099-03-12 / 10:25:40 / The value of Test #1 = Pass #1"});
}

// RecordOutcome sets outcomeRecorded when it plays a tone. The prompt box that comes next plays
// nothing and clears the flag, so the outcome's tone is not followed at once by a second sound.
TEST(RecordOutcome, TheNextPromptStaysSilentAfterAnOutcomeTone) {
    CatalogueRun t;
    RecordOutcome(t.run, 2, 10, 50, outcome::fail, 17);
    // Drops the notes of the Fail tone, so that what is heard afterwards can only come from the
    // prompt box.
    t.fake.speaker.ClearNotes();
    ShowPromptBox(t.fake.pc(), prompt::pressAnyKey, t.run.options, t.run.status);
    EXPECT_TRUE(t.fake.speaker.notes().empty());
    EXPECT_FALSE(t.run.status.outcomeRecorded);
}

// Counts and stored texts are given separately because ComputeCategory takes the totals from the
// one and tests 5, 6 and 11 from the other.
struct CategoryCase {
    const char* name;
    OutcomeCounts counts;  // passes, failures, skips, N/A at 1 to 4
    std::string test5, test6, test11;
    int category;
};

// The rules are tried in order, and the first that fits wins. A skip gives 5 whatever else
// happened. Ten passes with exactly one N/A give 1. With tests 5 and 6 both failed, a pass of test
// 11 gives 2; otherwise the total decides: 8 + 2 = 10 outcomes give 6, and 8 + 3 = 11 give 3. What
// is left is 4, which includes ten passes without an N/A and a test 5 that has no stored text.
TEST(ComputeCategory, Table) {
    const CategoryCase cases[] = {
        {"one skip", {{0, 9, 0, 1, 0}}, "Pass #5", "Pass #6", "", 5},
        {"one skip beside ten passes and an N/A",
         {{0, 10, 0, 1, 1}},
         "Pass #5",
         "Pass #6",
         "N/A #11",
         5},
        {"one skip with 5 and 6 failed and 11 passed",
         {{0, 8, 2, 1, 0}},
         "Fail #5",
         "Fail #6",
         "Pass #11",
         5},
        {"5 and 6 failed, 11 passed", {{0, 9, 2, 0, 0}}, "Fail #5", "Fail #6", "Pass #11", 2},
        {"5 and 6 failed, 11 failed, eleven outcomes",
         {{0, 8, 3, 0, 0}},
         "Fail #5",
         "Fail #6",
         "Fail #11",
         3},
        {"5 and 6 failed, no outcome for 11, ten outcomes",
         {{0, 8, 2, 0, 0}},
         "Fail #5",
         "Fail #6",
         "",
         6},
        {"5 failed, 6 passed", {{0, 9, 1, 0, 0}}, "Fail #5", "Pass #6", "", 4},
        {"5 failed, 6 passed, 11 passed", {{0, 10, 1, 0, 0}}, "Fail #5", "Pass #6", "Pass #11", 4},
        {"6 failed, 5 not recorded", {{0, 8, 1, 0, 0}}, "", "Fail #6", "Pass #11", 4},
        {"ten passes and one N/A", {{0, 10, 0, 0, 1}}, "Pass #5", "Pass #6", "N/A #11", 1},
        {"ten passes and no N/A", {{0, 10, 0, 0, 0}}, "Pass #5", "Pass #6", "", 4},
        {"only the first character counts", {{0, 9, 2, 0, 0}}, "F", "Fxx", "P", 2},
    };
    for (const CategoryCase& c : cases) {
        RunRecord record;
        record.FillValue(TestField(5), c.test5);
        record.FillValue(TestField(6), c.test6);
        record.FillValue(TestField(11), c.test11);
        EXPECT_EQ(ComputeCategory(c.counts, record), c.category) << c.name;
    }
}

TEST(CategoryName, NamesOneToSix) {
    EXPECT_EQ(CategoryName(1), "One");
    EXPECT_EQ(CategoryName(2), "Two");
    EXPECT_EQ(CategoryName(3), "Three");
    EXPECT_EQ(CategoryName(4), "Four");
    EXPECT_EQ(CategoryName(5), "Five");
    EXPECT_EQ(CategoryName(6), "Six");
    // Numbers on either side of the range give an empty name. ShowFinalScreen draws no category
    // box for an empty name.
    EXPECT_EQ(CategoryName(0), "");
    EXPECT_EQ(CategoryName(7), "");
}

// Runs the final screen; the exit code when the program ended, nothing when
// the screen returned (a restart that did not take place).
std::optional<int> ExitCodeOfFinalScreen(Run& run) {
    try {
        ShowFinalScreen(run);
    } catch (const platform::ProgramEnd& end) {
        return end.exitCode;
    }
    // Reached when RestartMachine came back: on the fake machine the boot command does not restart
    // anything.
    return std::nullopt;
}

// The status box says what the flags say; the exit status follows the run's
// finish flag, and results that were not saved make it 1 whatever the flag.
struct CompletionCase {
    bool resultsNotSaved, testsIncomplete;
    std::string finishFlag;
    std::string message;
    int exitCode;
};

// The status text and the exit code are decided apart. Unsaved results come first in the text,
// even when tests are incomplete too. The exit code is 0 only for the flag "Complete" with the
// results not marked as unsaved, so a skipped test can show "All tests were not completed" and
// still end with 0.
TEST(ShowFinalScreen, CompletionMessageWaitAndExitCode) {
    const CompletionCase cases[] = {
        {true, false, "Complete", "Test results were not saved", 1},
        {true, true, "Incomplete", "Test results were not saved", 1},
        // A skipped test: the finish is complete, category Five.
        {false, true, "Complete", "All tests were not completed", 0},
        {false, true, "Incomplete", "All tests were not completed", 1},
        {false, false, "Complete", "All tests were completed", 0},
        // A failure after every test was done, the finish replaced.
        {false, false, "Incomplete", "All tests were completed", 1},
        // No finish filed is no complete run.
        {false, false, "", "All tests were completed", 1},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.message + " / flag " + c.finishFlag);
        FinishedRun t;
        ScriptedAnswers answers(t.fake);
        t.run.status.resultsNotSaved = c.resultsNotSaved;
        t.run.status.testsIncomplete = c.testsIncomplete;
        // FinishedRun has already filed "Complete", so the value must be replaced here, with an
        // empty one in the last case.
        t.run.record.ReplaceValue(field::finishFlag, c.finishFlag);

        EXPECT_EQ(RunExitStatus(t.run), c.exitCode);
        EXPECT_EQ(ExitCodeOfFinalScreen(t.run), c.exitCode);
        EXPECT_TRUE(t.run.status.testingFinished);
        // Exactly one wait. The prompt speaks of closing because no Windows name is set and no
        // restart is pending.
        EXPECT_EQ(answers.waits,
                  (std::vector<NotedWait>{{c.message, std::string(kPressAnyKeyToClose)}}));
        EXPECT_TRUE(t.fake.commands.lines().empty());
    }
}

TEST(ShowFinalScreen, ShowsTheCategoryBoxWhenACategoryWasComputed) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.locations.categoryName = "Three";
    std::string boxAtWait;
    // Wraps the poll handler already in place so that row 15 is read at the first poll, while the
    // program waits. The earlier handler must still be called, or the wait would get no scripted
    // key.
    t.fake.keyboard.onPoll = [&, inner = t.fake.keyboard.onPoll](int poll) {
        if (boxAtWait.empty()) {
            boxAtWait = t.fake.screen.RowText(15);
        }
        inner(poll);
    };

    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);

    auto& screen = t.fake.screen;
    // The columns follow from centring on 80: a text of 16 characters leaves 64, half of that is
    // 32, so it starts at column 33. With 28 characters it starts at 27, and with 45 at 18.
    EXPECT_EQ(testing::ScreenWords(t.fake, 13, 33, 16), "This Computer Is");
    EXPECT_EQ(testing::ScreenWords(t.fake, 15, 27, 28), ">>>>>  Category Three  <<<<<");
    EXPECT_EQ(testing::ScreenWords(t.fake, 17, 18, 45),
              "If you are labelling this computer you should");
    EXPECT_EQ(testing::ScreenWords(t.fake, 18, 18, 45),
              "write the date and the category on the label.");
    // The four corners of the frame, rows 11 and 19 by columns 15 and 66, each with a character of
    // its own.
    EXPECT_EQ(screen.At(11, 15).character, 218);
    EXPECT_EQ(screen.At(11, 66).character, 183);
    EXPECT_EQ(screen.At(19, 15).character, 212);
    EXPECT_EQ(screen.At(19, 66).character, 188);
    // One place within the category text and one on a row without text: the warning colours must
    // fill the box, not only the words.
    EXPECT_EQ(screen.At(15, 40).attribute, MakeAttribute(brightWhite, red));
    EXPECT_EQ(screen.At(16, 20).attribute, MakeAttribute(brightWhite, red));
    // The box was there while the program waited.
    EXPECT_NE(boxAtWait.find(">>>>>  Category Three  <<<<<"), std::string::npos);
    EXPECT_EQ(
        answers.waits,
        (std::vector<NotedWait>{{"All tests were completed", std::string(kPressAnyKeyToClose)}}));
}

// ShowFinalScreen clears gridShown once the box is drawn. If it stayed set, the waits would go on
// writing clock values into rows that the box now covers.
TEST(ShowFinalScreen, TheWaitsOverTheCategoryBoxLeaveItsClockRowsAlone) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.locations.categoryName = "Two";
    t.run.status.gridShown = true;  // the grid under the box, its clocks running

    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);

    // Rows 12 and 14 hold the OS and ACTUAL clock values on the grid; inside
    // the box they stay blank while the program waits for the key.
    for (int row : {12, 14}) {
        // Columns 16 to 65 lie just inside the frame, whose sides are at 15 and 66.
        for (int column = 16; column <= 65; ++column) {
            EXPECT_EQ(t.fake.screen.At(row, column).character, ' ') << row << "," << column;
        }
    }
}

// The category name is left empty, which is the only condition for leaving out the box. The grid
// is not drawn here either, so the rows must be entirely blank.
TEST(ShowFinalScreen, WithoutACategoryNoBoxIsDrawn) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    for (int row = 11; row <= 18; ++row) {
        EXPECT_EQ(t.fake.screen.RowBytes(row), std::string(80, ' ')) << row;
    }
}

TEST(ShowFinalScreen, UnderWindowsThePromptAsksForAnyKeyToContinue) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    // One of the two spellings is enough for the prompt to change from closing to continuing. The
    // diskette message needs both.
    t.fake.environment.Set("windir", "C:\\WINDOWS");
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    ASSERT_FALSE(answers.waits.empty());
    EXPECT_EQ(answers.waits.front(),
              (NotedWait{"All tests were completed", std::string(kPressAnyKey)}));
}

// Zoom mode skips the waits but not the boxes: the completion message is still shown, and the
// keyboard is not polled even once.
TEST(ShowFinalScreen, ZoomModeNeverWaits) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.options.zoomMode = true;
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    EXPECT_EQ(t.fake.keyboard.polls(), 0);
    EXPECT_EQ(testing::StatusText(t.fake), "All tests were completed");
}

// Quick mode drops only the wait after the drive A: warning. The wait at the completion message
// depends on zoom mode alone.
TEST(ShowFinalScreen, QuickModeStillWaitsAtTheCompletionMessage) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.options.quickMode = true;
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    EXPECT_EQ(
        answers.waits,
        (std::vector<NotedWait>{{"All tests were completed", std::string(kPressAnyKeyToClose)}}));
}

TEST(ShowFinalScreen, APendingRestartFromTheFixedDiskWarnsAboutDrive_A_AndRestarts) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.options.restartRun = true;

    // No exit code: the path ends in RestartMachine, which returns here, and ShowFinalScreen must
    // not go on to EndProgram after it.
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), std::nullopt);

    // Guards the two indexed reads below.
    ASSERT_GE(answers.waits.size(), 2U);
    EXPECT_EQ(answers.waits[0],
              (NotedWait{"Make sure no diskette is in drive A:", std::string(kPressAnyKey)}));
    // A pending restart makes this prompt ask to continue, although no Windows name is set.
    EXPECT_EQ(answers.waits[1], (NotedWait{"All tests were completed", std::string(kPressAnyKey)}));
    ASSERT_FALSE(t.fake.commands.lines().empty());
    EXPECT_NE(t.fake.commands.lines().back().find("~Y2KBoot.Com"), std::string::npos);
}

// The restart is pending, but the drive A: warning and RestartMachine are both left out for a
// diskette start. The first 'x' answers the completion message, the second is refused at the
// diskette message, and Escape ends it. That makes one completion wait and two diskette waits.
TEST(ShowFinalScreen, ADisketteStartIsNotRestartedButAsksForTheDisketteToBeRemoved) {
    FinishedRun t;
    // A key that is not Escape does not end the last wait.
    ScriptedAnswers answers(t.fake, {'x', 'x', testing::kEscape});
    t.run.locations.runDrive = "A:";
    t.run.options.restartRun = true;

    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);

    const NotedWait remove{"Remove or replace diskette and reboot normally", std::string(kDone)};
    EXPECT_EQ(answers.waits,
              (std::vector<NotedWait>{
                  {"All tests were completed", std::string(kPressAnyKey)}, remove, remove}));
    EXPECT_TRUE(t.fake.commands.lines().empty());
}

// Nothing is pending here; having both spellings set is what brings up the diskette message. The
// 'x' answers the completion message and Escape the diskette one.
TEST(ShowFinalScreen, ADisketteStartUnderWindowsWithBothNamesAsksForTheDiskette) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake, {'x', testing::kEscape});
    t.run.locations.runDrive = "A:";
    t.fake.environment.Set("WINDIR", "C:\\WINDOWS");
    t.fake.environment.Set("windir", "C:\\WINDOWS");

    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    ASSERT_GE(answers.waits.size(), 2U);
    EXPECT_EQ(answers.waits[1],
              (NotedWait{"Remove or replace diskette and reboot normally", std::string(kDone)}));
}

// Counterpart of the two tests above: with neither a restart run nor the Windows names, a diskette
// start ends after the completion message.
TEST(ShowFinalScreen, ADisketteStartWithNothingPendingJustEnds) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    t.run.locations.runDrive = "A:";
    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 0);
    EXPECT_EQ(
        answers.waits,
        (std::vector<NotedWait>{{"All tests were completed", std::string(kPressAnyKeyToClose)}}));
}

// After the restart test a database line that could not be written ends the
// run on the final screen, the file named below the boxes: the restart that
// would bring the machine back to its own configuration would clear it.
TEST(ShowFinalScreen, ResultsNotSavedAfterTheRestartStayOnTheScreenWithTheFileNamed) {
    FinishedRun t;
    ScriptedAnswers answers(t.fake);
    // This alone would make a restart pending. RestartIsPending looks at resultsNotSaved last, so
    // the unsaved results overrule it, and the prompt asks to close instead of continue.
    t.run.options.restartRun = true;
    t.run.status.resultsNotSaved = true;
    t.run.resultsFailure = "Could not write C:\\Y2K\\Horvil.Dat to save the test results";

    EXPECT_EQ(ExitCodeOfFinalScreen(t.run), 1);
    EXPECT_TRUE(t.fake.commands.lines().empty());
    ASSERT_FALSE(answers.waits.empty());
    EXPECT_EQ(answers.waits.back(),
              (NotedWait{"Test results were not saved", std::string(kPressAnyKeyToClose)}));
    // The prefix "Error : " has 8 characters and the failure text 58, which makes the 66 compared
    // here.
    EXPECT_EQ(t.fake.screen.RowText(25).substr(0, 66),
              "Error : Could not write C:\\Y2K\\Horvil.Dat to save the test results");
}

// The inputs of RestartIsPending and its expected answer. In the case names, E and N stand for
// networkReboot with noRebootTest, and B for restartRun.
struct PendingCase {
    const char* name;
    bool networkReboot, noRebootTest, restartRun, savingLeftover, resultsNotSaved;
    const char* marker;  // nullptr: not set
    bool pending;
};

// A pending restart shows itself on the fixed disk by the drive A: warning.
TEST(ShowFinalScreen, WhenARestartIsPending) {
    // Later rules overrule earlier ones. E and N make a restart pending, but a leftover being
    // saved or an empty marker takes that back; any other marker text, such as "OTHER", lets it
    // stand. The marker "TRUE" and B set it again, so B wins even while a leftover is saved.
    // Results not saved come last and cancel a restart whatever asked for it.
    const PendingCase cases[] = {
        {"nothing", false, false, false, false, false, nullptr, false},
        {"E and N without the marker", true, true, false, false, false, nullptr, false},
        {"E and N with another marker", true, true, false, false, false, "OTHER", true},
        {"E and N while saving a leftover", true, true, false, true, false, "OTHER", false},
        {"E and N with results not saved", true, true, false, false, true, "OTHER", false},
        {"marker TRUE", false, false, false, false, false, "TRUE", true},
        // Results not saved stay on the screen: no restart clears it.
        {"marker TRUE with results not saved", false, false, false, false, true, "TRUE", false},
        {"B with results not saved", false, false, true, false, true, nullptr, false},
        {"B while saving a leftover", false, false, true, true, false, nullptr, true},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.name);
        FinishedRun t;
        ScriptedAnswers answers(t.fake);
        t.run.options.networkReboot = c.networkReboot;
        t.run.options.noRebootTest = c.noRebootTest;
        t.run.options.restartRun = c.restartRun;
        t.run.status.savingLeftover = c.savingLeftover;
        t.run.status.resultsNotSaved = c.resultsNotSaved;
        // A null pointer leaves the variable unset, which RestartIsPending treats like an empty
        // one.
        if (c.marker != nullptr) {
            t.fake.environment.Set("Y2KXORG", c.marker);
        }
        const std::optional<int> exitCode = ExitCodeOfFinalScreen(t.run);
        ASSERT_FALSE(answers.waits.empty());
        // Checked in both directions: the warning must come first when a restart is pending and
        // must not when none is.
        EXPECT_EQ(answers.waits.front().status == "Make sure no diskette is in drive A:",
                  c.pending);
        // The same answer seen at the other end: a pending restart returns without an exit code,
        // and otherwise the program ends with one.
        EXPECT_EQ(!exitCode.has_value(), c.pending);
    }
}

}  // namespace
}  // namespace horvil
