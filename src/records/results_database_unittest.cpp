#include "records/results_database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"

namespace horvil {
namespace {

using platform::FileError;
using testing::FakePc;
using testing::FileOperation;
using testing::SetHomeLocation;
using testing::SetWorkLocation;

constexpr const char* kDatabase = "N:\\RESULTS\\Horvil.Dat";

// The header line as the labels of the run record give it.
const std::string kHeader =
    "Init. Field, Command line, Win. Dir., Cur. Disk, Current Directory, Installation Name, "
    "Contact Name, Phone Number, Machine Identifier, Temp. Directory, Init. Date/Time, OS Ver., "
    "Prog. Ver., Mach. Type, BIOS Date, Test #1, Test #2, Test #3, Test #4, Test #5, Test #6, "
    "Test #7, Test #8, Test #9, Test #10, Boot Disk, Temp File, Reboot date/time, Test #11, "
    "Finish Date and Time, Category Report, Finish Flag, Finish Message\r\n";

// The data line of a record whose field n holds "v<n>", except those given.
std::string DataLine(const std::vector<std::pair<int, std::string>>& special = {}) {
    std::string line;
    for (int number = 1; number <= field::count; ++number) {
        std::string value = "v" + std::to_string(number);
        for (const auto& [n, text] : special) {
            if (n == number) {
                value = text;
            }
        }
        line += (number > 1 ? ", \"" : "\"") + value + "\"";
    }
    return line + "\r\n";
}

struct DatabaseFixture : ::testing::Test {
    DatabaseFixture() {
        fake.files.AddDirectory("N:\\RESULTS");
        fake.files.AddDirectory("C:\\Y2K");
        run.locations.mappedPath = "N:\\RESULTS\\";
        SetHomeLocation(run.locations, "C:", "\\Y2K");
        SetWorkLocation(run.locations, "C:", "\\Y2K");
        run.locations.runDrive = "C:";
        run.options.zoomMode = true;  // no step waits for a key
        SetRunRecordLabels(run.record);
        FillRecord();
    }
    void FillRecord() {
        for (int number = 1; number <= field::count; ++number) {
            run.record.ReplaceValue(number, "v" + std::to_string(number));
        }
    }
    // Runs EndRunIncomplete and returns the exit code it ended with.
    int EndIncomplete(std::string_view message) { return EndIncomplete(run, message); }
    static int EndIncomplete(horvil::Run& which, std::string_view message) {
        try {
            EndRunIncomplete(which, message);
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        }
        return -1;
    }

    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(DatabaseFixture, FirstRunCreatesTheFileWithHeaderAndLineSecondAddsOneLine) {
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + DataLine());
    run.record.ReplaceValue(field::finishFlag, "Complete");
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase),
              kHeader + DataLine() + DataLine({{field::finishFlag, "Complete"}}));
    // Nothing is left beside the database.
    EXPECT_EQ(fake.files.Paths(), (std::vector<std::string>{kDatabase}));
    EXPECT_EQ(fake.files.openHandles(), 0u);
}

TEST_F(DatabaseFixture, EmptyValuesAreTwoQuotesCommasStayAndDoubleQuotesBecomeSingle) {
    run.record.ReplaceValue(field::commandLine, "/AQ, REPORT1.RPT");
    run.record.ReplaceValue(field::machineIdentifier, "15\" monitor, \"quoted\" word");
    run.record.ReplaceValue(field::winDir, "");
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase),
              kHeader + DataLine({{field::commandLine, "/AQ, REPORT1.RPT"},
                                  {field::machineIdentifier, "15' monitor, 'quoted' word"},
                                  {field::winDir, ""}}));
}

TEST_F(DatabaseFixture, LinesGoInAsLockedAppendsAfterAnyTornLastLine) {
    // A machine died in the middle of its line: the next line still starts
    // on a line of its own.
    fake.files.Put(kDatabase, kHeader + "\"torn");
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + "\"torn\r\n" + DataLine());
}

// A database left without its header (the disk filled as it was created,
// leaving it empty, or runs appended to such a file) gets the header first,
// the lines it held after it, and then the run's line.
TEST_F(DatabaseFixture, AHeaderLessDatabaseGetsItsHeaderBeforeTheLinesItHolds) {
    const std::string earlier = DataLine({{field::finishFlag, "earlier"}});
    for (const std::string& found : {std::string(), earlier, earlier + "\"torn"}) {
        fake.files.Put(kDatabase, found);
        WriteResultsDatabase(run);
        std::string lines = found;
        if (!lines.empty() && !lines.ends_with("\r\n")) {
            lines += "\r\n";
        }
        EXPECT_EQ(fake.files.Content(kDatabase), kHeader + lines + DataLine()) << found;
        EXPECT_EQ(fake.files.Paths(), (std::vector<std::string>{kDatabase}));
        WriteResultsDatabase(run);
        EXPECT_EQ(fake.files.Content(kDatabase), kHeader + lines + DataLine() + DataLine())
            << "a database with its header is only appended to";
    }
}

TEST_F(DatabaseFixture, OptionPAndResultsNotSavedWriteNothing) {
    run.options.personalUse = true;
    WriteResultsDatabase(run);
    EXPECT_FALSE(fake.files.Exists(kDatabase));
    run.options.personalUse = false;
    run.status.resultsNotSaved = true;
    WriteResultsDatabase(run);
    EXPECT_FALSE(fake.files.Exists(kDatabase));
}

TEST_F(DatabaseFixture, ARunEndedBeforeItsDataLocationWasFixedAsksNothingAndSavesNothing) {
    run.locations.mappedPath.clear();  // a fatal end before the start-up fixes it
    const std::uint64_t screenBefore = fake.screen.version();
    WriteResultsDatabase(run);
    EXPECT_TRUE(run.status.resultsNotSaved);
    EXPECT_EQ(fake.screen.version(), screenBefore) << "no mapped-drive box";
    EXPECT_FALSE(fake.files.Exists("Horvil.Dat"));
    EXPECT_FALSE(fake.files.Exists(kDatabase));
}

TEST_F(DatabaseFixture, OpenRetriedUpTo101AttemptsInAll) {
    fake.files.Put(kDatabase, kHeader);
    struct RetryCase {
        int failures;
        bool saved;
    };
    for (const RetryCase& c : {RetryCase{0, true}, RetryCase{1, true}, RetryCase{100, true},
                               RetryCase{101, false}, RetryCase{102, false}}) {
        FakePc machine;
        machine.files.Put(kDatabase, kHeader);
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options.zoomMode = true;
        other.record = run.record;
        int appendOpens = 0;
        machine.files.faultHook = [&](FileOperation operation,
                                      std::string_view path) -> std::optional<FileError> {
            if (operation == FileOperation::open && path == kDatabase) {
                // The existence check opens for input first; count the rest.
                if (++appendOpens > 1 && appendOpens - 1 <= c.failures) {
                    return FileError::accessDenied;
                }
            }
            return std::nullopt;
        };
        WriteResultsDatabase(other);
        EXPECT_EQ(other.status.resultsNotSaved, !c.saved) << c.failures;
        EXPECT_EQ(machine.files.Content(kDatabase), c.saved ? kHeader + DataLine() : kHeader)
            << c.failures;
        // The existence check, then the appends: at most 101.
        EXPECT_EQ(appendOpens - 1, std::min(c.failures + 1, 101)) << c.failures;
        if (!c.saved) {
            EXPECT_EQ(machine.screen.RowBytes(20).substr(14, 53),
                      "Could not open N:\\RESULTS\\Horvil.Dat to save the test");
            EXPECT_EQ(other.resultsFailure,
                      "Could not open N:\\RESULTS\\Horvil.Dat to save the test results");
        }
    }
}

TEST_F(DatabaseFixture, FailedOpensGoOnToTheFinalScreensNotSavedMessage) {
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        if (operation == FileOperation::open && path == kDatabase) {
            return FileError::accessDenied;
        }
        return std::nullopt;
    };
    EXPECT_EQ(EndIncomplete("Program terminated by operator"), 1);
    EXPECT_TRUE(run.status.resultsNotSaved);
    EXPECT_EQ(fake.screen.RowBytes(20).substr(14, 27), "Test results were not saved");
}

TEST_F(DatabaseFixture, HeaderOfANewFileIsPutInPlaceWithItsFirstLineIntact) {
    // Another machine creates the database between this machine's look for
    // it and its own creation: its header and line stay first, this
    // machine writes only its line.
    bool othersWritten = false;
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        if (operation == FileOperation::rename && !othersWritten) {
            othersWritten = true;
            fake.files.Put(kDatabase, kHeader + DataLine({{1, "other"}}));
        }
        (void)path;
        return std::nullopt;
    };
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + DataLine({{1, "other"}}) + DataLine());
    EXPECT_EQ(fake.files.Paths(), (std::vector<std::string>{kDatabase}));
}

TEST_F(DatabaseFixture, EveryHeaderFileNameTakenWaitsForTheMachinesPlacingTheDatabase) {
    // A hundred other machines each hold a header file name while they put
    // the new database in place; one of them has done so by the time this
    // machine has tried every name. This machine adds no header of its own.
    int taken = 0;
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        if (operation == FileOperation::open && path.find("~Y2KH") != std::string_view::npos) {
            if (++taken == 100) {
                fake.files.Put(kDatabase, kHeader + DataLine({{1, "other"}}));
            }
            return FileError::fileExists;
        }
        return std::nullopt;
    };
    WriteResultsDatabase(run);
    EXPECT_EQ(taken, 100) << "one round over the names, then the database was there";
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + DataLine({{1, "other"}}) + DataLine());
}

TEST_F(DatabaseFixture, HeaderFileNamesTakenForGoodStillGiveOneHeaderFirst) {
    // Every name is taken by header files that machines killed long ago left
    // behind: after its rounds this machine writes the header itself, first.
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        if (operation == FileOperation::open && path.find("~Y2KH") != std::string_view::npos) {
            return FileError::fileExists;
        }
        return std::nullopt;
    };
    WriteResultsDatabase(run);
    EXPECT_FALSE(run.status.resultsNotSaved);
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + DataLine());
}

TEST_F(DatabaseFixture, AFullDiskLeavesNoEmptyDatabaseWhereNoneWas) {
    // The disk is full: neither the header file nor the database itself
    // takes a byte. No empty or header-less database stays behind, and the
    // final screen says the results were not saved.
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        (void)path;
        if (operation == FileOperation::write || operation == FileOperation::appendRecord) {
            return FileError::diskFull;
        }
        return std::nullopt;
    };
    WriteResultsDatabase(run);
    EXPECT_TRUE(run.status.resultsNotSaved);
    EXPECT_EQ(fake.files.Paths(), (std::vector<std::string>{}));
    EXPECT_EQ(fake.screen.RowBytes(20).substr(14, 54),
              "Could not write N:\\RESULTS\\Horvil.Dat to save the test");
    // The final screen names it again, after the status box has moved on.
    EXPECT_EQ(run.resultsFailure,
              "Could not write N:\\RESULTS\\Horvil.Dat to save the test results");
    // With room again, the next run creates it whole.
    fake.files.faultHook = nullptr;
    run.status.resultsNotSaved = false;
    WriteResultsDatabase(run);
    EXPECT_EQ(fake.files.Content(kDatabase), kHeader + DataLine());
}

TEST_F(DatabaseFixture, EndRunIncompleteFilesIncompleteAndItsMessageOverAnEarlierFinish) {
    for (int number : {field::finishFlag, field::finishMessage}) {
        run.record.ReplaceValue(number, "");
    }
    EXPECT_EQ(EndIncomplete("Bad temp directory"), 1);
    EXPECT_TRUE(run.status.testsIncomplete);
    EXPECT_FALSE(run.status.gridShown);
    EXPECT_EQ(fake.files.Content(kDatabase),
              kHeader + DataLine({{field::finishFlag, "Incomplete"},
                                  {field::finishMessage, "Bad temp directory"}}));

    // The finish had filed "Complete" when the operator ended the run from
    // its menu: the line says how the run really ended, every other value
    // as it was.
    FakePc machine;
    horvil::Run filled(machine.pc());
    filled.locations = run.locations;
    filled.options.zoomMode = true;
    filled.options.logAll = true;
    machine.files.AddDirectory("N:\\RESULTS");
    machine.files.AddDirectory("C:\\Y2K");
    ASSERT_TRUE(filled.log.Open(machine.files, "C:\\Y2K\\Horvil.Log").ok());
    filled.record = run.record;
    filled.record.ReplaceValue(field::finishFlag, "Complete");
    filled.record.ReplaceValue(field::finishMessage, "Normal Program completion");
    EXPECT_EQ(EndIncomplete(filled, "Program terminated by operator"), 1);
    EXPECT_EQ(machine.files.Content(kDatabase),
              kHeader + DataLine({{field::finishFlag, "Incomplete"},
                                  {field::finishMessage, "Program terminated by operator"}}));
    // The log tells the replaced values as it tells any other.
    const std::string log = machine.files.Content("C:\\Y2K\\Horvil.Log");
    EXPECT_NE(log.find(" / The value of Finish Flag = Incomplete\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" / The value of Finish Message = Program terminated by operator\r\n"),
              std::string::npos)
        << log;
}

TEST_F(DatabaseFixture, GivingUpTheMappedDriveSavesNothingAndEndsIncomplete) {
    run.locations.mappedPath = "Q:\\NOWHERE\\";
    // The red box: Escape gives up.
    fake.keyboard.Push({platform::ascii::escape, 0}, 2);
    try {
        WriteResultsDatabase(run);
        ADD_FAILURE() << "the run went on";
    } catch (const platform::ProgramEnd& end) {
        EXPECT_EQ(end.exitCode, 1);
    }
    EXPECT_TRUE(run.status.resultsNotSaved);
    EXPECT_TRUE(run.status.testsIncomplete);
    EXPECT_EQ(fake.files.Paths(), std::vector<std::string>{});
}

// Writes a database of runs whose login values hold commas (and whose double
// quote the login form would have refused) where a reader outside can check
// it: the path in HORVIL_CSV_OUT, when set.
TEST_F(DatabaseFixture, DatabaseForOutsideReaders) {
    const std::vector<std::vector<std::pair<int, std::string>>> runs = {
        {{field::installationName, "Springfield Clinic, East Wing"},
         {field::contactName, "Byron, Ada"},
         {field::phoneNumber, "555-0142, ext. 12"},
         {field::machineIdentifier, "15 monitor, tower"},
         {field::commandLine, "/AQ, REPORT1.RPT"}},
        {{field::installationName, "Plain"}, {field::winDir, ""}},
    };
    std::string expected = kHeader;
    for (const auto& values : runs) {
        FillRecord();
        for (const auto& [number, text] : values) {
            run.record.ReplaceValue(number, text);
        }
        WriteResultsDatabase(run);
        expected += DataLine(values);
    }
    const std::string content = fake.files.Content(kDatabase);
    EXPECT_EQ(content, expected);
    if (const char* out = std::getenv("HORVIL_CSV_OUT")) {
        std::ofstream(out, std::ios::binary) << content;
    }
}

}  // namespace
}  // namespace horvil

namespace horvil {
namespace {

// A record whose field n holds `fill` followed by n.
RunRecord NumberedRecord(const std::string& fill) {
    RunRecord record;
    for (int number = 1; number <= field::count; ++number) {
        record.ReplaceValue(number, fill + std::to_string(number));
    }
    return record;
}

TEST(ParseDatabaseDataLine, ReadsBackWhatTheDataLineWrites) {
    // Commas and blanks inside a value are the value's own.
    RunRecord record = NumberedRecord("a, b ");
    record.ReplaceValue(field::machineIdentifier, "");
    const auto parsed = ParseDatabaseDataLine(DatabaseDataLine(record));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, record);
    // A line without its line end, and separators without blanks, read alike.
    std::string bare = DatabaseDataLine(record);
    bare.resize(bare.size() - 2);
    std::string tight;
    for (std::size_t at = 0; at < bare.size(); ++at) {
        if (bare.compare(at, 3, "\", ") == 0) {
            tight += "\",";
            at += 2;
        } else {
            tight += bare[at];
        }
    }
    ASSERT_TRUE(ParseDatabaseDataLine(bare).has_value());
    EXPECT_EQ(*ParseDatabaseDataLine(tight), record);
}

TEST(ParseDatabaseDataLine, RefusesLinesThatAreNotOneWholeDataLine) {
    const std::string whole = DatabaseDataLine(NumberedRecord("v"));
    const std::string withoutEnd = whole.substr(0, whole.size() - 2);
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"empty", ""},
        {"the header", "Init. Field, Command line"},
        {"torn inside the last value", withoutEnd.substr(0, withoutEnd.size() - 1)},
        {"torn after a separator", withoutEnd.substr(0, withoutEnd.find("\"v20\""))},
        {"one value more", withoutEnd + ", \"v34\""},
        {"one value fewer", withoutEnd.substr(0, withoutEnd.rfind(", \"v33\""))},
        {"text after the last quote", withoutEnd + "x"},
        {"two lines run together", withoutEnd + withoutEnd},
        {"a value without quotes", "v1, " + withoutEnd.substr(withoutEnd.find("\"v2\""))},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseDatabaseDataLine(c.line).has_value()) << c.what;
    }
}

}  // namespace
}  // namespace horvil
