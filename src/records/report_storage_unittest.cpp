/*
 * Runs StoreReport and the two name functions against a simulated PC whose files, keyboard and
 * screen live in memory. Each storing test starts from a setup in which the store can succeed,
 * then changes one thing: names already taken, a missing source, a refused open or a missing
 * drive. A fault hook stands between the store and the files, where it can count operations, make
 * one fail or change the folder in the middle of a step. The tests then compare the returned name
 * or ending message, the files left behind and, where the operator is asked, the rows on the
 * screen.
 */
#include "records/report_storage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "run/unexpected_failure.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"

namespace horvil {
namespace {

using platform::FileError;
using testing::FakePc;
using testing::FileOperation;
using testing::QueuedKeyboard;
using testing::SetHomeLocation;
using testing::SetWorkLocation;
namespace scan = platform::scan;

// The source that Store() uses by default. It lies in the home and work directory set up by the
// fixture.
constexpr const char* kTransient = "C:\\Y2K\\~KatRpt.Tmp";
// The closing backslash is needed: Reports() joins a file name directly to this text.
constexpr const char* kReports = "N:\\REPORTS\\";
// Each line already ends in CR LF, so a copy made line by line must equal this text byte for byte.
const std::string kReportText = "Year 2000 Hardware Test Report\r\n\r\nCategory One\r\n";

struct StorageFixture : ::testing::Test {
    StorageFixture() {
        fake.files.AddDirectory("N:\\REPORTS");
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.Put(kTransient, kReportText);
        run.locations.mappedPath = kReports;
        SetHomeLocation(run.locations, "C:", "\\Y2K");
        SetWorkLocation(run.locations, "C:", "\\Y2K");
        run.locations.runDrive = "C:";
        run.options.zoomMode = true;
        run.status.savingLeftover = true;
        // DatabaseHeaderLine builds its line from these labels when a run that ends writes the
        // results database.
        SetRunRecordLabels(run.record);
    }
    // The stored name, or the message the run ended with.
    std::string Store(std::string_view source = kTransient) {
        // Only a ProgramEnd is turned into text. An UnexpectedFailure passes through and fails the
        // test, so the disk failure test calls StoreReport itself.
        try {
            return StoreReport(run, source);
        } catch (const platform::ProgramEnd& end) {
            ended = true;
            exitCode = end.exitCode;
            // Stored names begin with "Y2K", so the prefix keeps an ending from being mistaken for
            // a stored name in a comparison.
            return "ended: " + run.record.Value(field::finishMessage);
        }
    }
    std::string Reports(std::string_view name) const {
        return std::string(kReports) + std::string(name);
    }

    // Must stay declared before `run`: members are built in the order of declaration, and `run` is
    // built from fake.pc().
    FakePc fake;
    horvil::Run run{fake.pc()};
    bool ended = false;
    // Stays -1 until a run ends, so a test that expects exit code 1 cannot pass without an ending.
    int exitCode = -1;
};

// The letters are digits in base 26 with a = 0. Number 26 is 1 * 26, so the middle letter becomes
// b; 676 is 26 * 26, so the first does; 17575 is 25 * 676 + 25 * 26 + 25, which gives zzz.
TEST(StoredReportNames, ThreeLettersCountLikeDigitsLastFastest) {
    EXPECT_EQ(StoredReportName(0), "Y2Kataaa.Rpt");
    EXPECT_EQ(StoredReportName(1), "Y2Kataab.Rpt");
    EXPECT_EQ(StoredReportName(25), "Y2Kataaz.Rpt");
    EXPECT_EQ(StoredReportName(26), "Y2Kataba.Rpt");
    EXPECT_EQ(StoredReportName(676), "Y2Katbaa.Rpt");
    EXPECT_EQ(StoredReportName(17575), "Y2Katzzz.Rpt");
}

// The number of a name, in any spelling, is the number that names it; no
// other name has one.
TEST(StoredReportNames, EachNameInAnySpellingGivesItsNumberBack) {
    for (int number = 0; number < kReportNameCount; ++number) {
        // ASSERT stops at the first wrong number instead of reporting up to 17576 of them.
        ASSERT_EQ(StoredReportNumber(StoredReportName(number)), number);
    }
    EXPECT_EQ(StoredReportNumber("y2kATAAB.rpt"), 1);
    EXPECT_EQ(StoredReportNumber("Y2KATZZZ.RPT"), kReportNameCount - 1);
    // Each name breaks one part of the pattern. The characters '{' and '@' come directly after 'z'
    // and directly before 'A', so they catch a letter range that is one too wide at either end.
    for (const char* other :
         {"Y2Kataa.Rpt", "Y2Kataaaa.Rpt", "Y2Kata{a.Rpt", "Y2Kat@aa.Rpt", "Y2Kata1a.Rpt",
          "X2Kataaa.Rpt", "Y2Kataaa.Rpx", "Y2Kataaa.Rpt.Bak", "Y2Kataaa", ""}) {
        EXPECT_EQ(StoredReportNumber(other), std::nullopt) << other;
    }
}

TEST_F(StorageFixture, NextFreeNameIsTaken) {
    // `present` holds the names in the folder before the store, and `stored` the one it must take.
    struct NameCase {
        std::vector<std::string> present;
        std::string stored;
    };
    std::vector<std::string> aaaToAaz;
    // With all 26 last letters used up, the next name has to carry into the middle letter: aaz is
    // followed by aba.
    for (char c = 'a'; c <= 'z'; ++c) {
        aaaToAaz.push_back(std::string("Y2Kataa") + c + ".Rpt");
    }
    // With only aab present the answer is aaa: the lowest free name is taken, not the one after
    // the highest. The last case has names in other spellings, which count as taken just the same.
    for (const NameCase& c :
         {NameCase{{}, "Y2Kataaa.Rpt"}, NameCase{{"Y2Kataaa.Rpt"}, "Y2Kataab.Rpt"},
          NameCase{aaaToAaz, "Y2Kataba.Rpt"}, NameCase{{"Y2Kataab.Rpt"}, "Y2Kataaa.Rpt"},
          NameCase{{"y2kataaa.rpt", "Y2KATAAB.RPT"}, "Y2Kataac.Rpt"}}) {
        // Each case gets a PC of its own, since a report stored by one case would be a taken name
        // for the next.
        FakePc machine;
        machine.files.AddDirectory("N:\\REPORTS");
        machine.files.Put(kTransient, kReportText);
        for (const std::string& name : c.present) {
            machine.files.Put(Reports(name), "earlier report\r\n");
        }
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options = run.options;
        other.status.savingLeftover = true;
        EXPECT_EQ(StoreReport(other, kTransient), c.stored);
        EXPECT_EQ(machine.files.Content(Reports(c.stored)), kReportText);
        // The reports that were there before must keep their content.
        for (const std::string& name : c.present) {
            EXPECT_EQ(machine.files.Content(Reports(name)), "earlier report\r\n") << name;
        }
    }
}

TEST_F(StorageFixture, AllNamesTakenEndsTheRun) {
    // Fills the whole range, so no number is left and the run has to end instead of starting again
    // at aaa.
    for (int number = 0; number < kReportNameCount; ++number) {
        fake.files.Put(Reports(StoredReportName(number)), "x");
    }
    EXPECT_EQ(Store(), "ended: Can't write report.  Out of names");
    EXPECT_EQ(exitCode, 1);
}

// A folder of many reports is looked at once, not once a name: the store
// lists the folder one time and opens only the report name it takes.
TEST_F(StorageFixture, AFolderOfManyReportsIsListedOnceAndOnlyTheFreeNameOpened) {
    constexpr int kStored = 2000;
    for (int number = 0; number < kStored; ++number) {
        fake.files.Put(Reports(StoredReportName(number)), "x");
    }
    // A file that is no report must neither use up a number nor disturb the search.
    fake.files.Put(Reports("NOTES.TXT"), "not a report");
    int listings = 0;
    // The hook sees each file operation first. Returning no error lets the operation go on as
    // usual, so this one only counts.
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view) -> std::optional<FileError> {
        listings += operation == FileOperation::directoryNames ? 1 : 0;
        return std::nullopt;
    };
    // Opens made before the store are left out of the check by starting at this position.
    const std::size_t opensBefore = fake.files.opened().size();
    // Numbers 0 to 1999 are taken, so number 2000 is next: 2 * 676 + 24 * 26 + 24, or
    // Y2Katcyy.Rpt.
    EXPECT_EQ(Store(), StoredReportName(kStored));
    EXPECT_EQ(listings, 1);
    std::vector<std::string> reportOpens;
    for (std::size_t i = opensBefore; i < fake.files.opened().size(); ++i) {
        if (fake.files.opened()[i].starts_with(Reports("Y2Kat"))) {  // the drive check aside
            reportOpens.push_back(fake.files.opened()[i]);
        }
    }
    // Exactly one open is allowed, the creation itself. A separate look for the free name by
    // opening it would show up here as a second entry.
    EXPECT_EQ(reportOpens, std::vector<std::string>{Reports(StoredReportName(kStored))});
    EXPECT_EQ(fake.files.Content(Reports(StoredReportName(kStored))), kReportText);
}

// A folder that cannot be listed: each name is looked for on its own, as
// before, and the first free one still taken.
TEST_F(StorageFixture, AFolderThatCannotBeListedStillGivesTheFirstFreeName) {
    fake.files.Put(Reports("Y2Kataaa.Rpt"), "x");
    fake.files.Put(Reports("Y2Kataab.Rpt"), "x");
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view) -> std::optional<FileError> {
        // Only the listing is refused; opens still work, so the search by single names can
        // succeed.
        if (operation == FileOperation::directoryNames) {
            return FileError::accessDenied;
        }
        return std::nullopt;
    };
    EXPECT_EQ(Store(), "Y2Kataac.Rpt");
    EXPECT_EQ(fake.files.Content(Reports("Y2Kataac.Rpt")), kReportText);
}

TEST_F(StorageFixture, NamedReportIsCopiedLineByLineNotMoved) {
    fake.files.Put("C:\\Y2K\\REPORT1.RPT", "first\nsecond\r\nthird");
    EXPECT_EQ(Store("C:\\Y2K\\REPORT1.RPT"), "Y2Kataaa.Rpt");
    EXPECT_EQ(fake.files.Content("C:\\Y2K\\REPORT1.RPT"), "first\nsecond\r\nthird");
    // Each line is written with CR LF whatever ended it in the source: a bare LF is replaced, and
    // the last line, which had no end, gets one.
    EXPECT_EQ(fake.files.Content(Reports("Y2Kataaa.Rpt")), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(StorageFixture, MissingSourceEndsTheRun) {
    // The message differs from that of a source which exists but cannot be opened, so the operator
    // can tell the two apart.
    EXPECT_EQ(Store("C:\\Y2K\\NONE.RPT"), "ended: Can't find temporary report file");
}

TEST_F(StorageFixture, SourceThatIsThereButCannotBeOpenedEndsTheRun) {
    // The existence check opens the file and gets it; the open for copying
    // is refused.
    int opens = 0;
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        // The order of the conditions matters: `opens` goes up only for an open of the source, so
        // the drive check and other files do not shift the count.
        if (operation == FileOperation::open && path == kTransient && ++opens == 2) {
            return FileError::accessDenied;
        }
        return std::nullopt;
    };
    EXPECT_EQ(Store(), "ended: Can't open temporary report file");
    EXPECT_EQ(exitCode, 1);
    // Two opens in all mean that the refused open is not tried again.
    EXPECT_EQ(opens, 2);
    // A source that cannot be read must leave no report behind under the first free name.
    EXPECT_FALSE(fake.files.Exists(Reports("Y2Kataaa.Rpt")));
}

TEST_F(StorageFixture, NameTakenByAnotherMachineAtTheSameMomentMovesOnToTheNext) {
    int creates = 0;
    fake.files.faultHook = [&](FileOperation operation,
                               std::string_view path) -> std::optional<FileError> {
        // Only the first creation of this name is met. The other machine's file is put in place
        // inside the hook, after the search and before the creation, which is the gap the test is
        // about.
        if (operation == FileOperation::open && path == Reports("Y2Kataaa.Rpt") && ++creates == 1) {
            // The look for the name (spelt ".rpt") found it free; by the
            // creation another machine has it.
            fake.files.Put(Reports("Y2Kataaa.Rpt"), "the other machine's report\r\n");
            return FileError::fileExists;
        }
        return std::nullopt;
    };
    // fileExists means that the name is lost, so the store goes on to the next one. The test below
    // uses accessDenied, which makes it try the same name again.
    EXPECT_EQ(Store(), "Y2Kataab.Rpt");
    EXPECT_EQ(fake.files.Content(Reports("Y2Kataaa.Rpt")), "the other machine's report\r\n");
    EXPECT_EQ(fake.files.Content(Reports("Y2Kataab.Rpt")), kReportText);
}

TEST_F(StorageFixture, CreationFailing101TimesEndsWithTimeOut) {
    struct FailCase {
        int failures;
        bool stored;
    };
    // The two cases stand on either side of kReportCreateAttempts: after 100 failures the 101st
    // creation succeeds, while 101 failures leave no attempt.
    for (const FailCase& c : {FailCase{100, true}, FailCase{101, false}}) {
        FakePc machine;
        machine.files.AddDirectory("N:\\REPORTS");
        machine.files.AddDirectory("C:\\Y2K");
        machine.files.Put(kTransient, kReportText);
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options = run.options;
        other.status.savingLeftover = true;
        SetRunRecordLabels(other.record);
        // Counted through the platform: every create of the report name
        // under N: fails while failures remain.
        int creates = 0;
        machine.files.faultHook = [&](FileOperation operation,
                                      std::string_view path) -> std::optional<FileError> {
            if (operation == FileOperation::open && path == Reports("Y2Kataaa.Rpt")) {
                // Existence checks use ".rpt"; only the creation uses ".Rpt".
                if (++creates <= c.failures) {
                    return FileError::accessDenied;
                }
            }
            return std::nullopt;
        };
        std::string result;
        try {
            result = StoreReport(other, kTransient);
        } catch (const platform::ProgramEnd& end) {
            result = "ended " + std::to_string(end.exitCode) + ": " +
                     other.record.Value(field::finishMessage);
        }
        EXPECT_EQ(result, c.stored ? "Y2Kataaa.Rpt" : "ended 1: Time out writing to network")
            << c.failures;
        // Both cases come to 101 creations: min(100 + 1, 101) and min(101 + 1, 101). The second
        // shows that no attempt follows the last failure.
        EXPECT_EQ(creates, std::min(c.failures + 1, 101)) << c.failures;
    }
}

TEST_F(StorageFixture, EscapeInTheRedBoxDeletesTheTransientReportUnlessJ) {
    for (bool justData : {false, true}) {
        FakePc machine;
        machine.files.AddDirectory("C:\\Y2K");
        machine.files.Put(kTransient, kReportText);
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.locations.mappedPath = "Q:\\MISSING\\";
        other.options = run.options;
        other.options.justData = justData;
        other.status.savingLeftover = true;
        SetRunRecordLabels(other.record);
        QueuedKeyboard& keys = machine.keyboard;
        keys.FeedEscape();
        std::vector<std::string> box;
        // The rows are copied as the key is handed over, while the box is still on the screen.
        // Rows 8 to 16 give nine entries, so box[1] is row 9, and substr(15, 50) takes columns 16
        // to 65.
        keys.onKeyFed = [&]() {
            for (int row = 8; row <= 16; ++row) {
                box.push_back(machine.screen.RowBytes(row).substr(15, 50));
            }
        };
        try {
            StoreReport(other, kTransient);
            ADD_FAILURE() << "the run went on";
        } catch (const platform::ProgramEnd& end) {
            EXPECT_EQ(end.exitCode, 1);
        }
        // The transient report outlives the ending only when justData is set.
        EXPECT_EQ(machine.files.Exists(kTransient), justData);
        EXPECT_TRUE(other.status.resultsNotSaved);
        EXPECT_EQ(other.record.Value(field::finishMessage), "Can't find mapped drive");
        // Nine entries also mean that just one key was asked for. ASSERT is needed because the
        // lines below index into the vector.
        ASSERT_EQ(box.size(), 9u);
        EXPECT_NE(box[1].find("The mapped drive and path specified"), std::string::npos);
        EXPECT_NE(box[3].find("\"Q:\\MISSING\\\" does not exist."), std::string::npos);
        EXPECT_NE(box[5].find("Save test results to a different location?"), std::string::npos);
        EXPECT_NE(box[7].find("Esc - Abort    F2 - Retry    F3 - Change"), std::string::npos);
    }
}

TEST_F(StorageFixture, AFolderThatFailsTheDisksWayEndsAsAFailureWithoutAQuestion) {
    // The probe's open or its close fails with a full or failing disk: no
    // box asks for a key; the failure goes to the top of the run, named, and
    // the results are not to be saved there.
    struct Case {
        FileOperation operation;
        FileError error;
        const char* failure;
    };
    for (const Case& c :
         {Case{FileOperation::open, FileError::ioError,
               "cannot create a file in N:\\REPORTS\\ (General failure)"},
          Case{FileOperation::close, FileError::diskFull,
               "cannot create a file in N:\\REPORTS\\ (Insufficient disk space)"}}) {
        // No source report is put on this PC. The expected failure therefore also shows that the
        // folder is checked before the source is looked for.
        FakePc machine;
        machine.files.AddDirectory("N:\\REPORTS");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options = run.options;
        bool probing = false;
        machine.files.faultHook = [&](FileOperation operation,
                                      std::string_view path) -> std::optional<FileError> {
            if (operation == FileOperation::open) {
                // Remembers whether the latest open was inside the report folder, so that a
                // failing close hits the probe file and not a file elsewhere. rfind with position
                // 0 tests for a prefix.
                probing = path.rfind(kReports, 0) == 0;
            }
            if (operation == c.operation && probing) {
                return c.error;
            }
            return std::nullopt;
        };
        // Three outcomes are kept apart: a plain return, a ProgramEnd and the expected
        // UnexpectedFailure, whose text names the folder and the disk error.
        std::string what = "returned";
        try {
            StoreReport(other, kTransient);
        } catch (const UnexpectedFailure& failure) {
            what = failure.what();
        } catch (const platform::ProgramEnd&) {
            what = "ended";
        }
        EXPECT_EQ(what, c.failure);
        EXPECT_TRUE(other.status.resultsNotSaved);
    }
}

TEST_F(StorageFixture, AReadOnlyFolderIsReportedAsReadOnlyNotAsMissing) {
    // The folder is there and can be read; no file may be created in it.
    fake.files.faultHook = [](FileOperation operation,
                              std::string_view path) -> std::optional<FileError> {
        // Refuses each open inside the folder, while the folder itself still exists on the
        // simulated disk.
        if (operation == FileOperation::open && path.rfind(kReports, 0) == 0) {
            return FileError::accessDenied;
        }
        return std::nullopt;
    };
    fake.keyboard.FeedEscape();
    std::vector<std::string> box;
    fake.keyboard.onKeyFed = [&]() {
        for (int row = 8; row <= 16; ++row) {
            box.push_back(fake.screen.RowBytes(row).substr(15, 50));
        }
    };
    // The ending is the same as for a missing drive; only the text in the box tells the operator
    // which it was.
    EXPECT_EQ(Store(), "ended: Can't find mapped drive");
    ASSERT_EQ(box.size(), 9u);
    EXPECT_NE(box[1].find("The mapped drive and path specified"), std::string::npos);
    EXPECT_NE(box[3].find("\"N:\\REPORTS\\\" is read-only."), std::string::npos) << box[3];
    EXPECT_EQ(box[3].find("does not exist"), std::string::npos) << box[3];
    EXPECT_NE(box[5].find("Save test results to a different location?"), std::string::npos);
    EXPECT_TRUE(run.status.resultsNotSaved);
}

TEST_F(StorageFixture, F2RetriesAndShowsTheRedBoxAgainWhileTheDriveIsMissing) {
    run.locations.mappedPath = "N:\\LATER\\";
    QueuedKeyboard& keys = fake.keyboard;
    // Each round takes two keys: F2 answers the red box, and the blank answers the box that waits
    // for the retry.
    keys.FeedExtended(scan::f2).FeedCharacter(' ').FeedExtended(scan::f2).FeedCharacter(' ');
    std::vector<std::string> row9;
    std::vector<std::string> row10;
    int handed = 0;
    keys.onKeyFed = [&]() {
        row9.push_back(fake.screen.RowBytes(9));
        row10.push_back(fake.screen.RowBytes(10));
        // The folder appears while the fourth key is handed over, so the first retry still finds
        // it missing and the second finds it.
        if (++handed == 4) {
            fake.files.AddDirectory("N:\\LATER");  // mapped while the operator waits
        }
    };
    EXPECT_EQ(Store(), "Y2Kataaa.Rpt");
    EXPECT_EQ(fake.files.Content("N:\\LATER\\Y2Kataaa.Rpt"), kReportText);
    // Four keys give four pictures of the screen, alternating between the red box and the retry
    // box.
    ASSERT_EQ(row9.size(), 4u);
    EXPECT_NE(row9[0].find("The mapped drive and path specified"), std::string::npos);
    EXPECT_NE(row9[1].find("Please press a key when ready to retry"), std::string::npos);
    EXPECT_NE(row9[2].find("The mapped drive and path specified"), std::string::npos);
    EXPECT_NE(row9[3].find("Please press a key when ready to retry"), std::string::npos);
    // The retry box names the drive and path from column 22.
    const std::string named = "The mapped drive:  N:\\LATER\\";
    ASSERT_EQ(row10.size(), 4u);
    EXPECT_EQ(row10[1].substr(21, named.size()), named);
    EXPECT_EQ(row10[3].substr(21, named.size()), named);
}

TEST_F(StorageFixture, F3NewPathIsUsedAndKeptForLaterSaves) {
    run.locations.mappedPath = "Q:\\MISSING\\";
    QueuedKeyboard& keys = fake.keyboard;
    keys.FeedExtended(scan::f3);
    // The entry field starts with the old path, and "Q:\MISSING\" has 11 characters, so 11
    // backspaces empty it.
    for (int i = 0; i < 11; ++i) {
        keys.FeedCharacter('\b');
    }
    keys.FeedText("N:\\REPORTS").FeedEnter();
    EXPECT_EQ(Store(), "Y2Kataaa.Rpt");
    // The path was typed without a closing backslash; the kept one has it, as file names are
    // joined directly to it.
    EXPECT_EQ(run.locations.mappedPath, "N:\\REPORTS\\");
    EXPECT_EQ(fake.files.Content(Reports("Y2Kataaa.Rpt")), kReportText);
    // A later save in the same run goes there without asking.
    EXPECT_EQ(Store(), "Y2Kataab.Rpt");
    // The first store used up all the keys that were fed, so the second had none to answer a
    // question with.
    EXPECT_EQ(keys.left(), 0u);
}

}  // namespace
}  // namespace horvil
