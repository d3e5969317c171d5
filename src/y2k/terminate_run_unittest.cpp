/*
 * Ends runs through TerminateRun on a fake machine and checks what is left behind: the exit code,
 * the finish values in the record, Autoexec.bat, the clocks, the database line and the screen. The
 * end of the program reaches the tests as a thrown platform::ProgramEnd that carries the exit
 * code. TerminateRun resets the screen after the Date and Time commands, so the fixture copies the
 * screen and Autoexec.bat while Date runs. The table test builds a new machine for each case and
 * takes only the locations from the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/finish.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

using testing::FakePc;

// The two contents differ, so the text found at C:\Autoexec.Bat is enough to tell whether the
// machine's own file is back.
constexpr const char* kGenerated = "@Rem Horvil created this temporary file.\r\nHorvil.exe\r\n";
constexpr const char* kOwn = "PATH C:\\DOS\r\n";

// A generated Autoexec.bat in place with the machine's own set aside; the
// screen as it was when the Date command ran is kept.
class TerminateRunTest : public ::testing::Test {
protected:
    TerminateRunTest() {
        fake.files.AddDirectory("C:\\Y2K");
        RunLocations& l = run.locations;
        testing::SetHomeLocation(l, "C:", "\\Y2K");
        testing::SetWorkLocation(l, "C:", "\\Y2K");
        l.runDrive = "C:";
        l.mappedPath = "C:\\Y2K\\";
        SetAutoexecNames(l);
        SetRunRecordLabels(run.record);
        run.options.personalUse = true;  // no results line
        fake.files.Put("C:\\Autoexec.Bat", kGenerated);
        fake.files.Put("C:\\~Autoexe.Y2k", kOwn);
        // TerminateRun prints its explanation and repairs Autoexec.bat before it runs Date, and
        // clears the screen after Time. The moment of the Date command is therefore where both can
        // be seen together. The handler answers 0 to any command line.
        fake.commands.handler = [this](std::string_view line) {
            if (line == "Date") {
                screenAtDate = fake.screen.ScreenText();
                autoexecAtDate = fake.files.Content("C:\\Autoexec.Bat");
            }
            return 0;
        };
        answerer = std::make_unique<testing::ScriptedAnswers>(fake);
    }

    // Gives the exit code carried by the ProgramEnd that TerminateRun throws. A plain return is a
    // failure of its own, and the -1 then returned matches neither 0 nor 1, the codes the tests
    // expect.
    int ExitCode(std::string_view message) {
        try {
            TerminateRun(run, message);
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        }
        ADD_FAILURE() << "TerminateRun returned";
        return -1;
    }

    // Declared before the run, whose initializer calls fake.pc(). Members are destroyed in reverse
    // order, so the answerer and the run are gone before the fake they work on.
    FakePc fake;
    horvil::Run run{fake.pc()};
    std::unique_ptr<testing::ScriptedAnswers> answerer;
    std::string screenAtDate;
    std::string autoexecAtDate;
};

TEST_F(TerminateRunTest, RecordsTheEndExplainsItRestoresAutoexecAndRunsDateAndTime) {
    EXPECT_EQ(ExitCode("Corrupted Temp. data file after reboot"), 1);
    EXPECT_EQ(run.record.Value(field::finishFlag), "Incomplete");
    EXPECT_EQ(run.record.Value(field::finishMessage), "Corrupted Temp. data file after reboot");
    const std::vector<std::string> commands = {"Date", "Time"};
    // The whole list is compared: Date comes before Time, and no other command is run.
    EXPECT_EQ(fake.commands.lines(), commands);
    // Read while Date ran, so this proves the order too: the repair comes before the operator is
    // asked for the date.
    EXPECT_EQ(autoexecAtDate, kOwn);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    for (const char* line :
         {"Horvil has terminated prematurely", "Error : Corrupted Temp. data file after reboot",
          "There may have been an error that", "left the date and time incorrect",
          "Please check the date and time and", "fix them if necessary"}) {
        EXPECT_NE(screenAtDate.find(line), std::string::npos) << line;
    }
}

// The record already holds finish values here, so TerminateRun has to replace them. If it only
// filled empty fields, a run that failed late would still be filed as complete.
TEST_F(TerminateRunTest, AFailureAfterTheFinishFiledCompleteReplacesFlagAndMessage) {
    // The finish filed its values, then the report's category text was missing.
    run.options.personalUse = false;
    run.record.FillValue(field::finishFlag, "Complete");
    run.record.FillValue(field::finishMessage, "Normal Program completion");
    const std::string message = "Can't read the category text C:\\Y2K\\Y2Kat2.Dat";
    EXPECT_EQ(ExitCode(message), 1);
    EXPECT_EQ(run.record.Value(field::finishFlag), "Incomplete");
    EXPECT_EQ(run.record.Value(field::finishMessage), message);
    // The database line is written with them.
    const std::string database = fake.files.Content("C:\\Y2K\\Horvil.Dat");
    // Flag and message are the last two values of the database line, so the end of the file is
    // compared with them, line break included.
    const std::string lineEnd = "\"Incomplete\", \"" + message + "\"\r\n";
    // Stops the test when the file is too short. Otherwise the unsigned subtraction below would
    // wrap round and substr would throw.
    ASSERT_GE(database.size(), lineEnd.size());
    EXPECT_EQ(database.substr(database.size() - lineEnd.size()), lineEnd);
    EXPECT_EQ(database.find("Complete\", \"Normal"), std::string::npos);
    EXPECT_NE(screenAtDate.find("Error : " + message), std::string::npos);
}

// With personalUse off, the missing database file can only be due to clean-up mode, which skips
// both TraceFinish and WriteResultsDatabase. The repair and the two commands are outside that
// condition and still run.
TEST_F(TerminateRunTest, CleanUpModeShowsOnlyTheMessageAndStillRestoresAndAsks) {
    run.options.cleanUpMode = true;
    run.options.personalUse = false;
    std::string statusAtFirstFileCall;
    // The hook only watches: an empty optional lets the file operation go on. It keeps the first
    // status text it finds, which shows that the message is in the status box before the repair
    // touches a file and puts its own messages there.
    fake.files.faultHook = [&](testing::FileOperation, std::string_view) {
        if (statusAtFirstFileCall.empty()) {
            statusAtFirstFileCall = testing::StatusText(fake);
        }
        return std::optional<platform::FileError>{};
    };
    // The end of a clean-up start is its normal end.
    EXPECT_EQ(ExitCode("Please enter the correct date and time"), 0);
    EXPECT_EQ(statusAtFirstFileCall, "Please enter the correct date and time");
    EXPECT_EQ(run.record.Value(field::finishFlag), "");
    EXPECT_EQ(run.record.Value(field::finishMessage), "");
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\Horvil.Dat"));
    EXPECT_EQ(screenAtDate.find("terminated prematurely"), std::string::npos);
    EXPECT_EQ(autoexecAtDate, kOwn);
    // The repair's messages of clean-up mode were shown and waited for.
    const std::vector<std::string> statuses = answerer->Statuses();
    // The iterator range below needs three elements; begin() + 3 on a shorter vector would be
    // undefined.
    ASSERT_GE(statuses.size(), 3u);
    const std::vector<std::string> waits(statuses.begin(), statuses.begin() + 3);
    const std::vector<std::string> expected = {"Deleted temporary autoexec",
                                               "Restored original autoexec",
                                               "Reboot when done to fix configuration"};
    EXPECT_EQ(waits, expected);
    const std::vector<std::string> commands = {"Date", "Time"};
    EXPECT_EQ(fake.commands.lines(), commands);
}

// A test that ended the run while it held the clocks (the rollover had
// set them to the year 2000) leaves them there no longer: they are at the
// actual time before the operator is asked to check them. After the Date
// and Time commands the last screen still names why the run ended and what
// the repair could not do; a clean-up start whose repair failed does not
// end as finished.
TEST_F(TerminateRunTest, SetsTheClocksBackAndTheLastScreenNamesTheFailure) {
    struct Case {
        const char* name;
        bool cleanUp;
        bool repairFails;
        int exitCode;
        // The expected text from row 1 of the last screen downwards, without trailing blanks. The
        // row after the last of them must be blank.
        std::vector<std::string> lastRows;
    };
    // Built in two places: TerminateRun adds "Error : Unexpected failure: ", and the rest is the
    // text of the error that RestoreAutoexec returns.
    const std::string repairFailure =
        "Error : Unexpected failure: cannot delete C:\\Autoexec.Bat (Access denied)";
    const Case cases[] = {
        {"a run", false, false, 1, {"Error : ~Autoexe.y2k already exists"}},
        {"a run whose repair fails",
         false,
         true,
         1,
         {"Error : ~Autoexe.y2k already exists", repairFailure}},
        {"a clean-up start", true, false, 0, {}},
        {"a clean-up start whose repair fails", true, true, 1, {repairFailure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that the files, clocks and screen of one case cannot
        // show up in the next.
        FakePc machine;
        machine.files.AddDirectory("C:\\Y2K");
        horvil::Run ended(machine.pc());
        ended.locations = run.locations;
        SetRunRecordLabels(ended.record);
        ended.options.personalUse = true;
        ended.options.cleanUpMode = c.cleanUp;
        machine.files.Put("C:\\Autoexec.Bat", kGenerated);
        machine.files.Put("C:\\~Autoexe.Y2k", kOwn);
        if (c.repairFails) {
            // Refuses only the removal of the generated Autoexec.Bat. Other operations get no
            // fault, so the one failure named on the last screen is this one.
            machine.files.faultHook = [](testing::FileOperation operation, std::string_view path) {
                return operation == testing::FileOperation::remove && path == "C:\\Autoexec.Bat"
                           ? std::optional<platform::FileError>(platform::FileError::accessDenied)
                           : std::nullopt;
            };
        }
        // The BIOS clock stands at 2000-01-01, hour 0, as a rollover test would leave it.
        machine.interrupts.bios = {20, 0, 1, 1, 0, 0, 7};
        // A clean-up start has no actual time taken, so TerminateRun leaves the clocks alone and
        // 2000-01-01 stays. In the other cases the clock must come back to 1999-03-12, hour 10.
        if (!c.cleanUp) {
            ended.actualTime = {30, 20, 10, 12, 3, 99, 19};  // 1999-03-12 10:20:30
            ended.actualTimeTaken = true;
        }
        testing::ScriptedAnswers answers(machine);
        // Keeps this value if TerminateRun returns without ending the program, and then matches no
        // expected code.
        int exitCode = -1;
        try {
            TerminateRun(ended, "~Autoexe.y2k already exists");
        } catch (const platform::ProgramEnd& end) {
            exitCode = end.exitCode;
        }
        EXPECT_EQ(exitCode, c.exitCode);
        const auto& bios = machine.interrupts.bios;
        const std::vector<int> clock = {bios.century, bios.year, bios.month, bios.day, bios.hours};
        const std::vector<int> expected =
            c.cleanUp ? std::vector<int>{20, 0, 1, 1, 0} : std::vector<int>{19, 99, 3, 12, 10};
        EXPECT_EQ(clock, expected);
        for (std::size_t i = 0; i < c.lastRows.size(); ++i) {
            std::string row = machine.screen.RowText(static_cast<int>(i) + 1);
            // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
            // erased and compares as an empty string.
            row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(row, c.lastRows[i]);
        }
        // Nothing may follow the expected rows. For the clean-up start that succeeds there are
        // none, so row 1 itself must be blank.
        EXPECT_EQ(machine.screen.RowText(static_cast<int>(c.lastRows.size()) + 1),
                  std::string(80, ' '));
    }
}

// Zoom mode does not keep the line from being written: only clean-up mode skips that step in
// TerminateRun.
TEST_F(TerminateRunTest, WritesTheResultsLineOutsideCleanUpMode) {
    run.options.personalUse = false;
    run.options.zoomMode = true;
    EXPECT_EQ(ExitCode("Could not find temp. data file for saving"), 1);
    const std::string database = fake.files.Content("C:\\Y2K\\Horvil.Dat");
    EXPECT_NE(database.find("\"Incomplete\", \"Could not find temp. data file for saving\""),
              std::string::npos)
        << database;
}

}  // namespace
}  // namespace horvil
