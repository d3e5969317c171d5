/*
 * Drives the endings of a run on a fake PC and checks the record, the files, the screen, the clock
 * calls and the exit status they leave. The ending procedures do not return: they leave by
 * throwing ProgramEnd or MachineRestart, which the helpers catch and turn into values the tests
 * can compare. The AfterRestart fixture prepares a run as the restart leaves it, and its tests
 * change options or single fields before calling Finish. The table test at the end goes through
 * FinishAndEnd, which sets up a whole run from one EndingCase.
 */
#include "y2k/finish.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock_access.h"
#include "platform/program_end.h"
#include "records/results_database.h"
#include "records/run_record_fill.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

using testing::FakePc;

// A run after the restart: the transfer data read back (tests 1 to 10 and
// field 28), Autoexec.bat already restored, the chip's century as the BIOS
// left it, the stamp holding the chip's time and the rolled-over date.
// Options P and Z keep the report, the menu and the waits out unless a test
// asks for them.
class AfterRestart : public ::testing::Test {
protected:
    AfterRestart() {
        fake.files.AddDirectory("C:\\Y2K");
        // The category texts the report takes in.
        for (int n = 1; n <= 6; ++n) {
            fake.files.Put("C:\\Y2K\\Y2Kat" + std::to_string(n) + ".Dat", "Category text\r\n");
        }
        RunLocations& l = run.locations;
        // Home and work location are the same directory, so the report, the transfer file and the
        // database all turn up in C:\Y2K.
        testing::SetHomeLocation(l, "C:", "\\Y2K");
        testing::SetWorkLocation(l, "C:", "\\Y2K");
        l.runDrive = "C:";
        l.mappedPath = "C:\\Y2K\\";
        InitRunTables(run);
        SetRunRecordLabels(run.record);
        // AfterRestartRoutine ends the run early unless the record carries this mark.
        run.record.ReplaceValue(field::initField, "New Test");
        for (int test = 1; test <= 10; ++test) {
            run.record.ReplaceValue(TestField(test), "Pass #" + std::to_string(test));
        }
        // Replaces the "Pass #5" of the loop, so the record holds exactly one failure, which can
        // be recognised on the redrawn grid.
        run.record.ReplaceValue(TestField(5), "Fail #5");
        // The time differs from the 10:21:45 of the chip, so a test can tell which of the two
        // sources a value was taken from.
        run.record.ReplaceValue(field::rebootDateTime, "1998-07-01 / 10:20:30");
        // The stamp runs from seconds up to century, the reverse of the order SetCmosClock takes
        // below. Both describe the same moment.
        run.actualTime = {45, 21, 10, 1, 1, 0, 19};  // 1900-01-01 10:21:45
        run.options.restartRun = true;
        run.options.personalUse = true;
        run.options.zoomMode = true;
        fake.SetCmosClock(19, 0, 1, 1, 10, 21, 45);
        answerer = std::make_unique<testing::ScriptedAnswers>(fake);
    }

    // The exit code, or -1 for a restart.
    int Finish(void (*procedure)(horvil::Run&)) {
        // Either exception is a proper ending. A procedure that comes back adds a failure and
        // gives -2, which keeps it apart from the -1 of a restart.
        try {
            procedure(run);
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        } catch (const platform::MachineRestart&) {
            return -1;
        }
        ADD_FAILURE() << "returned";
        return -2;
    }

    std::vector<platform::Registers> ClockSets(std::uint8_t vector, std::uint8_t ah) {
        // Collects the registers on entry, in call order: front() is the first time the clock was
        // set, and an empty result means that this service was not called.
        std::vector<platform::Registers> sets;
        for (const auto& call : fake.interrupts.calls()) {
            if (call.vector == vector && platform::HighByte(call.in.ax) == ah) {
                sets.push_back(call.in);
            }
        }
        return sets;
    }

    // Has to stay ahead of run, which is built from fake.pc(): members are constructed in the
    // order of declaration and destroyed in reverse, so the machine outlives the run and the
    // answers.
    FakePc fake;
    horvil::Run run{fake.pc()};
    std::unique_ptr<testing::ScriptedAnswers> answerer;
};

void RunAfterRestart(horvil::Run& run) {
    AfterRestartRoutine(run);
}
void RunFinish(horvil::Run& run) {
    FinishRun(run);
}

TEST_F(AfterRestart, TakesTheDateBackFromTheRecordAndTheTimeFromTheChip) {
    // With 20 in the chip, the 19 expected below can only come from the date in the record.
    fake.ports.SetRegister(cmos::century, 0x20);
    Finish(RunAfterRestart);
    EXPECT_EQ(run.actualTime.century, 19);
    EXPECT_EQ(run.actualTime.year, 98);
    EXPECT_EQ(run.actualTime.month, 7);
    EXPECT_EQ(run.actualTime.day, 1);
    const auto dates = ClockSets(platform::kBiosClockInterrupt, 0x05);
    ASSERT_FALSE(dates.empty());
    // The first date set is already the recorded one, in packed BCD: 0x19 and 0x98, then month
    // 0x07 and day 0x01.
    EXPECT_EQ(dates.front().cx, 0x1998);
    EXPECT_EQ(dates.front().dx, 0x0701);
    const auto times = ClockSets(platform::kBiosClockInterrupt, 0x03);
    ASSERT_FALSE(times.empty());
    // Hours and minutes are in cx and the seconds in the high byte of dx. This is the chip's
    // 10:21:45, not the 10:20:30 of the record.
    EXPECT_EQ(times.front().cx, 0x1021);
    EXPECT_EQ(platform::HighByte(times.front().dx), 0x45);
}

TEST_F(AfterRestart, ARepairedCenturyPassesTest11AndAnUnrepairedOneFails) {
    struct Case {
        std::uint8_t century;
        const char* stored;
        const char* cell;
    };
    // The third case shows that a century of 00 counts as not repaired, just as 19 does.
    for (const Case c : {Case{0x20, "Pass #11", "Pass"}, Case{0x19, "Fail #11", "Fail"},
                         Case{0x00, "Fail #11", "Fail"}}) {
        // Each case gets a machine and a run of its own, because an ending uses up both.
        // Locations, record, options and outcome labels are copied from the fixture, as
        // InitRunTables is not called here.
        FakePc machine;
        machine.files.AddDirectory("C:\\Y2K");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.record = run.record;
        other.options = run.options;
        other.outcomeLabels = run.outcomeLabels;
        // The messages are checked through the log file, so logging is switched on and the file
        // opened before the routine starts.
        other.options.logAll = true;
        ASSERT_TRUE(other.log.Open(machine.files, "C:\\Y2K\\Horvil.Log").ok());
        machine.ports.SetRegister(cmos::century, c.century);
        testing::ScriptedAnswers keys(machine);
        try {
            AfterRestartRoutine(other);
        } catch (const platform::ProgramEnd&) {
        }
        EXPECT_EQ(other.record.Value(field::test11), c.stored);
        // RowBytes counts columns from 0. Offset 54 in row 18 is the cell of test 11; in row 8 it
        // is the cell of test 5, and offset 49 that of test 1.
        EXPECT_EQ(machine.screen.RowBytes(18).substr(54, 4), c.cell);
        const std::string log = machine.files.Content("C:\\Y2K\\Horvil.Log");
        const std::string message =
            c.century == 0x20 ? "CMOS was repaired on reboot" : "CMOS was not repaired on reboot";
        // Searching with the separator in front and the line end behind makes sure that the
        // message stands whole at the end of its log line.
        EXPECT_NE(log.find(" / " + message + "\r\n"), std::string::npos) << message;
        // Tests 1 to 10 are redrawn from the record.
        EXPECT_EQ(machine.screen.RowBytes(8).substr(54, 4), "Fail");
        EXPECT_EQ(machine.screen.RowBytes(8).substr(49, 4), "Pass");
    }
}

TEST_F(AfterRestart, WithoutTransferDataTheRunEndsBeforeAnyClockIsSet) {
    run.record.ReplaceValue(field::initField, "");
    EXPECT_EQ(Finish(RunAfterRestart), 1);
    EXPECT_EQ(run.record.Value(field::finishMessage), "Corrupted Temp. data file after reboot");
    EXPECT_TRUE(ClockSets(platform::kBiosClockInterrupt, 0x03).empty());
    EXPECT_TRUE(ClockSets(platform::kBiosClockInterrupt, 0x05).empty());
    EXPECT_TRUE(ClockSets(platform::kDosInterrupt, 0x2B).empty());
    EXPECT_TRUE(ClockSets(platform::kDosInterrupt, 0x2D).empty());
    // The year is still the 0 of the fixture and not 98, so the run ended before the recorded date
    // was taken back.
    EXPECT_EQ(run.actualTime.year, 0);
}

TEST_F(AfterRestart, TheFinishFillsTheLastFields) {
    EXPECT_EQ(Finish(RunFinish), 0);
    // FinishRun does not take the date back itself. Called directly, it records what the chip
    // shows, here still 1900.
    EXPECT_EQ(run.record.Value(field::finishDateTime), "1900-01-01 / 10:21:45");
    EXPECT_EQ(run.record.Value(field::finishFlag), "Complete");
    EXPECT_EQ(run.record.Value(field::finishMessage), "Normal Program completion");
}

TEST_F(AfterRestart, JustDataWritesNoReportAsksNothingAndRecordsNone) {
    // Personal use and zoom are switched off, so that just-data alone is what keeps the report and
    // the menu out.
    run.options.personalUse = false;
    run.options.zoomMode = false;
    run.options.justData = true;
    run.options.restartRun = false;
    Finish(RunFinish);
    EXPECT_EQ(run.record.Value(field::categoryReport), "None");
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~KatRpt.Tmp"));
    for (const std::string& wait : answerer->Statuses()) {
        EXPECT_NE(wait, "F1 for report menu or any other key to finish");
    }
    // Leaving out the report does not leave out the results: the database is still written.
    EXPECT_TRUE(fake.files.Exists("C:\\Y2K\\Horvil.Dat"));
}

TEST_F(AfterRestart, AStoredReportNameIsKeptWhenJustDataWouldSetNone) {
    run.options.personalUse = false;
    run.options.justData = true;
    // Stands for a report name recorded earlier in the run; the "None" of the finish must not
    // replace it.
    run.record.FillValue(field::categoryReport, "Y2Kataaa.Rpt");
    Finish(RunFinish);
    EXPECT_EQ(run.record.Value(field::categoryReport), "Y2Kataaa.Rpt");
}

TEST_F(AfterRestart, PersonalUseWritesNoReportAndNoResultsWithOrWithoutNetworkReboot) {
    for (const bool network : {false, true}) {
        FakePc machine;
        machine.files.AddDirectory("C:\\Y2K");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.record = run.record;
        other.options = run.options;
        other.options.restartRun = false;
        other.options.networkReboot = network;
        testing::ScriptedAnswers keys(machine);
        try {
            FinishRun(other);
        } catch (const platform::ProgramEnd&) {
        } catch (const platform::MachineRestart&) {
        }
        // The directory itself is not listed, so an empty list means that no database, transfer
        // file or report was left in either round.
        EXPECT_EQ(machine.files.Paths(), std::vector<std::string>{}) << "network " << network;
        for (const std::string& wait : keys.Statuses()) {
            EXPECT_NE(wait, "F1 for report menu or any other key to finish");
        }
    }
}

TEST_F(AfterRestart, NetworkRebootSavesTheRecordInTheTransferFileInstead) {
    run.options.personalUse = false;
    run.options.networkReboot = true;
    run.options.restartRun = false;
    // The finish message is printed if the check fails, as it tells which step ended the run.
    EXPECT_EQ(Finish(RunFinish), 0) << run.record.Value(field::finishMessage);
    EXPECT_TRUE(fake.files.Exists("C:\\Y2K\\~Y2KDat.Tmp"));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\Horvil.Dat"));
    // The report is not stored in this run, so its name is still open in the record that is passed
    // on.
    EXPECT_EQ(run.record.Value(field::categoryReport), "");
}

// ---- The ways a run ends: finish flag, finish message and exit status ----

// A run whose tests are done, at its finish: the report is made, the menu
// offered, the report stored in C:\Y2K and the database line written there.
// The operator answers every wait with 'x', or F1 then F10 in the finish
// menu. Tests 1 to 10 as in the record above (test 5 failed): category Four,
// or Five with four skips.
struct EndingCase {
    // The defaults let a case name only what sets it apart. Designated initialisers have to follow
    // the order of declaration, so a new member must be placed where the cases below can name it
    // in turn.
    const char* name;
    bool afterRestart = false;     // the start after the restart test
    bool skipped = false;          // four tests skipped by the operator
    bool operatorEnds = false;     // F1, then F10 in the finish menu
    bool reportTimesOut = false;   // every stored report name fails to open
    bool categoryMissing = false;  // Y2Kat4.Dat is not there
    bool reportLost = false;       // the made report is gone when it is stored
    const char* flag;
    const char* message;
    int exitStatus;
    bool restarts = false;  // ends by restarting the machine, with the status
};

// Unlike Finish above, this keeps the exit status and the restart apart, because a restart has a
// status of its own to check.
struct RunEnding {
    int exitStatus = -1;
    bool restarted = false;
};

RunEnding FinishAndEnd(const EndingCase& c, FakePc& fake, horvil::Run& run) {
    fake.files.AddDirectory("C:\\Y2K");
    for (int n = 1; n <= 6; ++n) {
        // With test 5 failed the run falls into category Four, so text 4 is the one the report
        // will ask for.
        if (!(c.categoryMissing && n == 4)) {
            fake.files.Put("C:\\Y2K\\Y2Kat" + std::to_string(n) + ".Dat", "Category text\r\n");
        }
    }
    RunLocations& l = run.locations;
    testing::SetHomeLocation(l, "C:", "\\Y2K");
    testing::SetWorkLocation(l, "C:", "\\Y2K");
    l.runDrive = "C:";
    l.mappedPath = "C:\\Y2K\\";
    SetAutoexecNames(l);
    InitRunTables(run);
    SetRunRecordLabels(run.record);
    run.record.ReplaceValue(field::initField, "New Test");
    for (int test = 1; test <= 10; ++test) {
        run.record.ReplaceValue(TestField(test), "Pass #" + std::to_string(test));
    }
    run.record.ReplaceValue(TestField(5), "Fail #5");
    if (c.skipped) {
        // Puts the run in the state SkipCenturyTests leaves: four "Skip" fields, a skip count of 4
        // and the incomplete flag. The record, the count and the flag have to agree.
        for (int test = 1; test <= 4; ++test) {
            run.record.ReplaceValue(TestField(test), "Skip #" + std::to_string(test));
        }
        run.outcomeCounts[outcome::skip] = 4;
        run.status.testsIncomplete = true;
    }
    // A run after the restart test ends by restarting the machine once more, which the cases with
    // afterRestart expect.
    run.options.restartRun = c.afterRestart;
    fake.SetCmosClock(19, 99, 3, 12, 10, 21, 45);
    run.actualTime = {45, 21, 10, 12, 3, 99, 19};

    int reportOpens = 0;
    fake.files.faultHook = [&](testing::FileOperation operation,
                               std::string_view path) -> std::optional<platform::FileError> {
        // Only opening a file can fail here; nullopt lets an operation go through as usual.
        if (operation != testing::FileOperation::open) {
            return std::nullopt;
        }
        const std::string name(path);
        // Fits stored names such as Y2Kataaa.Rpt but not the category texts, which end in .Dat. As
        // each such name fails, trying another one does not help.
        if (c.reportTimesOut && name.starts_with("C:\\Y2K\\Y2Kat") && name.ends_with(".Rpt")) {
            return platform::FileError::ioError;
        }
        // The report is made and found; then it is gone when it is stored.
        if (c.reportLost && name == "C:\\Y2K\\~KatRpt.Tmp" && ++reportOpens > 2) {
            // The count goes up only when this path is opened in a case with reportLost. Opens 1
            // and 2 go through; the third and later ones fail.
            return platform::FileError::ioError;
        }
        return std::nullopt;
    };
    bool menuAsked = false;
    bool endAsked = false;
    fake.keyboard.onPoll = [&](int /*poll*/) {
        // A key that is still waiting is left to be read first, so keys do not pile up from one
        // poll to the next.
        if (fake.keyboard.pending() != 0) {
            return;
        }
        // F1 is sent only once the finish question is on the screen, and F10 at the next poll that
        // finds no key waiting, by then inside the menu. Before and after that, each wait gets an
        // 'x'.
        if (c.operatorEnds && !menuAsked &&
            testing::StatusText(fake) == "F1 for report menu or any other key to finish") {
            menuAsked = true;
            fake.keyboard.PushExtended(platform::scan::f1, 1);
        } else if (menuAsked && !endAsked) {
            endAsked = true;
            fake.keyboard.PushExtended(platform::scan::f10, 1);
        } else {
            fake.keyboard.PushCharacter('x', 1);
        }
    };
    fake.commands.handler = [](std::string_view line) -> int {
        // Starting this program is what restarts the machine, so the fake leaves the run by
        // exception at that point. Other commands just report success.
        if (line.ends_with("~Y2KBoot.Com")) {
            throw platform::MachineRestart{};
        }
        return 0;
    };

    RunEnding ending;
    try {
        FinishRun(run);
        ADD_FAILURE() << "the finish returned";
    } catch (const platform::ProgramEnd& end) {
        ending.exitStatus = end.exitCode;
    } catch (const platform::MachineRestart& restart) {
        ending.exitStatus = restart.exitCode;
        ending.restarted = true;
    }
    return ending;
}

TEST(WaysARunEnds, TheDatabaseLineAndTheExitStatusFollowTheFinishTheRunReallyHad) {
    // The status goes with the flag: "Complete" gives 0 and "Incomplete" gives 1, with or without
    // a restart. Skipped tests change the category but leave the run complete.
    const EndingCase cases[] = {
        {.name = "every test done",
         .flag = "Complete",
         .message = "Normal Program completion",
         .exitStatus = 0},
        {.name = "four tests skipped: category Five",
         .skipped = true,
         .flag = "Complete",
         .message = "Normal Program completion",
         .exitStatus = 0},
        {.name = "the operator's F10 in the finish menu",
         .operatorEnds = true,
         .flag = "Incomplete",
         .message = "Program terminated by operator",
         .exitStatus = 1},
        {.name = "the report cannot be stored",
         .reportTimesOut = true,
         .flag = "Incomplete",
         .message = "Time out writing to network",
         .exitStatus = 1},
        {.name = "the category text is missing",
         .categoryMissing = true,
         .flag = "Incomplete",
         .message = "Can't read the category text C:\\Y2K\\Y2Kat4.Dat",
         .exitStatus = 1},
        {.name = "after the restart, four tests skipped",
         .afterRestart = true,
         .skipped = true,
         .flag = "Complete",
         .message = "Normal Program completion",
         .exitStatus = 0,
         .restarts = true},
        {.name = "after the restart, the report gone when it is stored",
         .afterRestart = true,
         .reportLost = true,
         .flag = "Incomplete",
         .message = "Can't find temporary report file",
         .exitStatus = 1,
         .restarts = true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc fake;
        horvil::Run run(fake.pc());
        const RunEnding ending = FinishAndEnd(c, fake, run);
        EXPECT_EQ(ending.exitStatus, c.exitStatus);
        EXPECT_EQ(ending.restarted, c.restarts);
        EXPECT_EQ(run.record.Value(field::finishFlag), c.flag);
        EXPECT_EQ(run.record.Value(field::finishMessage), c.message);
        // One line for the run, made from the record as it ended.
        const std::vector<std::string> lines =
            testing::LinesOf(fake.files.Content("C:\\Y2K\\Horvil.Dat"));
        // The file did not exist before, so it holds one line ahead of the data line of this run.
        // A third line would mean that the run was written twice.
        ASSERT_EQ(lines.size(), 2u);
        // LinesOf gives the lines without their ends, so the line end is put back for the
        // comparison.
        EXPECT_EQ(lines[1] + "\r\n", DatabaseDataLine(run.record));
        const std::string ending33 = std::string("\"") + c.flag + "\", \"" + c.message + "\"";
        // Keeps the subtraction below from wrapping round on a line that is too short, which would
        // make substr throw.
        ASSERT_GE(lines[1].size(), ending33.size());
        EXPECT_EQ(lines[1].substr(lines[1].size() - ending33.size()), ending33);
        EXPECT_TRUE(lines[1].starts_with("\"New Test\", "));
    }
}

}  // namespace
}  // namespace horvil
