/*
 * Drives MainMenu against a fake PC with its own files, keyboard, screen and speaker, and checks
 * what a key does to the report on offer, the run record and the caller's status. The fixture
 * builds a home directory on C: and a report directory on N:; a test then adds its files, queues
 * keys that end with one that leaves the menu, and only then starts the menu. A hook copies the
 * screen as a key is fed, so entry i shows what stood there before key i took effect. Table-driven
 * tests build a FakePc and a Run for each case and borrow the fixture's locations.
 */
#include "run/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::Note;
using testing::QueuedKeyboard;
namespace scan = platform::scan;

// Work drive, work directory, separator and file name joined. It has to agree with the locations
// set in the fixture's constructor, or the menu finds no transient report.
constexpr const char* kTransient = "C:\\Y2K\\~KatRpt.Tmp";
// Whole notes are compared with this one, so a note that differs in either number is not counted
// as a refusal.
const Note kRefusedTone{150, 4};

// GoogleTest makes a new fixture for each test, so files, record and tones start fresh. Within one
// test they carry over from one Menu call to the next.
struct MenuFixture : ::testing::Test {
    MenuFixture() {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.AddDirectory("N:\\REPORTS");
        fake.files.SetCurrent('C', "\\Y2K");
        // Both documents exist by default. A test that needs one to be absent deletes it, as the
        // F2 test does, or builds its own machine.
        fake.files.Put("C:\\Y2K\\Horvil.Doc", "The documentation\r\n");
        fake.files.Put("C:\\Y2K\\Y2Kat.Doc", "The categories\r\n");
        run.locations.homeDrive = run.locations.workDrive = "C:";
        run.locations.homeDir = run.locations.workDir = "\\Y2K";
        run.locations.homeSep = run.locations.workSep = "\\";
        run.locations.runDrive = "C:";
        run.locations.mappedPath = "N:\\REPORTS\\";
        run.status.savingLeftover = true;
        run.options.zoomMode = true;  // the end of a run does not wait
        SetRunRecordLabels(run.record);
    }
    // Opens the menu; every key's screen is kept as the operator sees it
    // when pressing the key. The exit code when the run ended, else -1.
    int Menu(int reportStatus) {
        // The hook appends and does not clear. A test that opens the menu twice must empty
        // `screens` in between, or screens[0] still belongs to the first call.
        keys.onKeyFed = [this]() { screens.push_back(fake.screen.ScreenText()); };
        // MainMenu changes its argument through a reference; passing the member lets a test read
        // the lowered status after the menu has closed.
        status = reportStatus;
        // Ending the run throws ProgramEnd instead of returning from MainMenu, so the exit code
        // has to be taken from the exception.
        try {
            MainMenu(run, status);
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        }
        return -1;
    }
    int RefusedTones() const {
        int count = 0;
        for (const Note& note : fake.speaker.notes()) {
            count += note == kRefusedTone ? 1 : 0;
        }
        return count;
    }
    static bool Shows(const std::string& screen, const std::string& text) {
        return screen.find(text) != std::string::npos;
    }

    // `fake` must stay above `run` and `keys`: members are initialised in the order of
    // declaration, and both of these are built from it.
    FakePc fake;
    horvil::Run run{fake.pc()};
    QueuedKeyboard& keys = fake.keyboard;
    std::vector<std::string> screens;
    int status = 0;
};

// F1 to F4 are not listed under dumbMode but are pressed all the same. Each must be refused with
// one tone, which gives the four, and Escape adds the fifth screen.
TEST_F(MenuFixture, OptionDListsOnlyReportKeysF10AndEscape) {
    run.options.dumbMode = true;
    fake.files.Put(kTransient, "report\r\n");
    keys.FeedExtended(scan::f1)
        .FeedExtended(scan::f2)
        .FeedExtended(scan::f3)
        .FeedExtended(scan::f4)
        .FeedEscape();
    EXPECT_EQ(Menu(1), -1);
    ASSERT_EQ(screens.size(), 5u);
    const std::string& menu = screens[0];
    EXPECT_TRUE(Shows(menu, " Horvil : Main Menu Options "));
    EXPECT_FALSE(Shows(menu, "F1  - View The Quick-Help Screen"));
    EXPECT_FALSE(Shows(menu, "Documentation"));
    EXPECT_TRUE(Shows(menu, "F7  - View Report"));
    EXPECT_TRUE(Shows(menu, "F8  - Delete This Report"));
    EXPECT_TRUE(Shows(menu, "F9  - Save Report to Disk"));
    EXPECT_TRUE(Shows(menu, "F10 - Exit The Program"));
    EXPECT_TRUE(Shows(menu, "Escape - Resume the Program"));
    EXPECT_TRUE(Shows(menu, " The Current Test Report Is Ready "));
    EXPECT_EQ(RefusedTones(), 4);
}

// Here F10 is ignored rather than refused: the result -1 shows that the run did not end, and no
// tone sounds.
TEST_F(MenuFixture, OptionBHasNoF10AndF10DoesNothing) {
    run.options.restartRun = true;
    keys.FeedExtended(scan::f10).FeedEscape();
    EXPECT_EQ(Menu(0), -1);
    EXPECT_FALSE(Shows(screens[0], "F10 - Exit The Program"));
    EXPECT_TRUE(Shows(screens[0], "  No Reports Currently Available  "));
    EXPECT_EQ(RefusedTones(), 0);
    EXPECT_EQ(screens[1], screens[0]);  // not even drawn again
}

// Status 3 offers the named reports in order. The space answers the box about report 1, F9 stores
// report 2 and Escape leaves, so screens 0, 1 and 2 hold the box, the second offer and the menu
// without a report.
TEST_F(MenuFixture, TwoNamedReportsTheFirstMissing) {
    run.reportNames.SetEntry(1, "C:\\Y2K\\GONE.RPT");
    run.reportNames.SetEntry(2, "C:\\Y2K\\REPORT2.RPT");
    fake.files.Put("C:\\Y2K\\REPORT2.RPT", "second report\r\n");
    keys.FeedCharacter(' ').FeedExtended(scan::f9).FeedEscape();
    EXPECT_EQ(Menu(3), -1);
    ASSERT_EQ(screens.size(), 3u);
    // The red box stands over the menu of report 1 of 2.
    EXPECT_TRUE(Shows(screens[0], "  Named Report 1 Of 2 Is Queued  "));
    EXPECT_TRUE(Shows(screens[0], "File 1 of 2 named on the"));
    EXPECT_TRUE(Shows(screens[0], "command line does not exist."));
    EXPECT_TRUE(Shows(screens[0], "Press a key to continue."));
    // After the key the second file is offered.
    EXPECT_TRUE(Shows(screens[1], "  Named Report 2 Of 2 Is Queued  "));
    EXPECT_TRUE(Shows(screens[1], "F7  - View Report"));
    // F9 stores it (a copy: the file stays) and the reports are used up.
    EXPECT_EQ(fake.files.Content("N:\\REPORTS\\Y2Kataaa.Rpt"), "second report\r\n");
    EXPECT_TRUE(fake.files.Exists("C:\\Y2K\\REPORT2.RPT"));
    EXPECT_TRUE(Shows(screens[2], "  No Reports Currently Available  "));
    EXPECT_FALSE(Shows(screens[2], "F7  - View Report"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.record.Value(field::categoryReport), "");  // named reports leave field 31
}

// With one name in the list, deleting it uses up the reports and the status falls from 3 to 0. The
// F7 that follows therefore has nothing to show.
TEST_F(MenuFixture, F8OfTheLastNamedReportDeletesItAndHidesTheReportKeys) {
    run.reportNames.SetEntry(1, "C:\\Y2K\\REPORT1.RPT");
    fake.files.Put("C:\\Y2K\\REPORT1.RPT", "report\r\n");
    keys.FeedExtended(scan::f8).FeedExtended(scan::f7).FeedEscape();
    EXPECT_EQ(Menu(3), -1);
    EXPECT_TRUE(Shows(screens[0], "  Named Report 1 Of 1 Is Queued  "));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\REPORT1.RPT"));
    EXPECT_TRUE(Shows(screens[1], "  No Reports Currently Available  "));
    EXPECT_FALSE(Shows(screens[1], "F8  - Delete This Report"));
    EXPECT_EQ(RefusedTones(), 1);  // F7 with nothing offered
    EXPECT_EQ(status, 0);
}

TEST_F(MenuFixture, TransientReportF9StoresItAndF8DeletesIt) {
    struct KeyCase {
        std::uint8_t key;
        const char* field31;
        bool stored;
    };
    // Each case needs its own machine and run, because either key uses up the report and writes
    // field 31. On a shared machine the second case would start from what the first one left.
    for (const KeyCase& c :
         {KeyCase{scan::f9, "Y2Kataaa.Rpt", true}, KeyCase{scan::f8, "Deleted", false}}) {
        FakePc machine;
        machine.files.AddDirectory("N:\\REPORTS");
        machine.files.Put(kTransient, "this run's report\r\n");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options = run.options;
        // With mappedDrive set the F9 entry reads "Save Report to Network"; without it the entry
        // reads "Save Report to Disk", as the option D test expects.
        other.options.mappedDrive = true;
        other.status.savingLeftover = true;
        SetRunRecordLabels(other.record);
        QueuedKeyboard& fed = machine.keyboard;
        std::vector<std::string> seen;
        fed.onKeyFed = [&]() { seen.push_back(machine.screen.ScreenText()); };
        fed.FeedExtended(c.key).FeedEscape();
        int reportStatus = 2;
        MainMenu(other, reportStatus);
        EXPECT_TRUE(Shows(seen[0], " A Transient Test Report Was Found "));
        EXPECT_TRUE(Shows(seen[0], "F9  - Save Report to Network"));
        EXPECT_EQ(other.record.Value(field::categoryReport), c.field31);
        // The file is gone in both cases: F9 moves the transient report to the report directory,
        // while a named report is merely copied there.
        EXPECT_FALSE(machine.files.Exists(kTransient));
        EXPECT_EQ(machine.files.Exists("N:\\REPORTS\\Y2Kataaa.Rpt"), c.stored);
        EXPECT_EQ(reportStatus, 0);
        EXPECT_TRUE(Shows(seen[1], "  No Reports Currently Available  "));
    }
}

// No Escape is queued, since F10 itself leaves the menu. The stored file and field 31 show that
// the report is saved before the run ends with exit code 1.
TEST_F(MenuFixture, F10WithATransientReportStoresItThenEndsTheRun) {
    fake.files.Put(kTransient, "report\r\n");
    keys.FeedExtended(scan::f10);
    EXPECT_EQ(Menu(1), 1);
    EXPECT_EQ(fake.files.Content("N:\\REPORTS\\Y2Kataaa.Rpt"), "report\r\n");
    EXPECT_EQ(run.record.Value(field::categoryReport), "Y2Kataaa.Rpt");
    EXPECT_EQ(run.record.Value(field::finishMessage), "Program terminated by operator");
}

// The status decides what is listed and whether F7 works, but F8 goes by the file: with status 0
// it still deletes the transient report and records that. The single tone belongs to F7.
TEST_F(MenuFixture, StatusZeroWithATransientReportRefusesF7ButF8StillActs) {
    fake.files.Put(kTransient, "report\r\n");
    keys.FeedExtended(scan::f7).FeedExtended(scan::f8).FeedEscape();
    EXPECT_EQ(Menu(0), -1);
    EXPECT_FALSE(Shows(screens[0], "F7  - View Report"));
    EXPECT_EQ(RefusedTones(), 1);
    EXPECT_FALSE(fake.files.Exists(kTransient));
    EXPECT_EQ(run.record.Value(field::categoryReport), "Deleted");
}

// A report that cannot be deleted stays on offer: F8 is refused, and nothing
// says it was deleted.
TEST_F(MenuFixture, F8OfAReportThatCannotBeDeletedIsRefused) {
    // One case for each way a report is offered. The name is entered in the list in both, yet
    // status 2 still offers the transient report, so the status picks the source.
    struct Case {
        const char* report;
        int reportStatus;
        const char* offered;
    };
    for (const Case c : {Case{kTransient, 2, " A Transient Test Report Was Found "},
                         Case{"C:\\Y2K\\REPORT1.RPT", 3, "  Named Report 1 Of 1 Is Queued  "}}) {
        SCOPED_TRACE(c.report);
        FakePc machine;
        machine.files.AddDirectory("N:\\REPORTS");
        machine.files.Put(c.report, "report\r\n");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options = run.options;
        other.status.savingLeftover = true;
        other.reportNames.SetEntry(1, "C:\\Y2K\\REPORT1.RPT");
        SetRunRecordLabels(other.record);
        // The failure is armed before the menu opens and meets the deletion that F8 attempts. The
        // file, the empty field 31 and the unchanged offer then show that nothing was used up.
        machine.files.FailNext(testing::FileOperation::remove, platform::FileError::accessDenied);
        QueuedKeyboard& fed = machine.keyboard;
        std::vector<std::string> seen;
        fed.onKeyFed = [&]() { seen.push_back(machine.screen.ScreenText()); };
        fed.FeedExtended(scan::f8).FeedEscape();
        int reportStatus = c.reportStatus;
        MainMenu(other, reportStatus);
        EXPECT_TRUE(machine.files.Exists(c.report));
        EXPECT_EQ(other.record.Value(field::categoryReport), "");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(Shows(seen[1], c.offered)) << seen[1];
        int refused = 0;
        for (const Note& note : machine.speaker.notes()) {
            refused += note == kRefusedTone ? 1 : 0;
        }
        EXPECT_EQ(refused, 1);
    }
}

// Two tones are expected, one for F2 and one for F5. The remaining document, Y2Kat.Doc, keeps its
// entry.
TEST_F(MenuFixture, F2WithoutTheDocumentOnlySoundsTheErrorTone) {
    ASSERT_TRUE(fake.files.Delete("C:\\Y2K\\Horvil.Doc").ok());
    keys.FeedExtended(scan::f2).FeedExtended(scan::f5).FeedEscape();
    EXPECT_EQ(Menu(0), -1);
    EXPECT_TRUE(Shows(screens[0], "Full Documentation Not Available"));
    EXPECT_TRUE(Shows(screens[0], "F4  - Category Definitions"));
    EXPECT_EQ(RefusedTones(), 2);
    // F2 redraws the menu; F5, not listed, leaves it as it stands.
    EXPECT_EQ(screens[2], screens[1]);
}

// The two absent documents are treated differently. Without Special.Doc its entry is dropped and
// later ones move up; without Y2Kat.Doc a row still says so. The lists thus have six rows, 7 to
// 12, and five rows, 7 to 11.
TEST_F(MenuFixture, DocumentEntriesStandOneARowFromRowSevenAtColumnThirteen) {
    struct Case {
        bool special;
        bool categories;
        std::vector<std::string> rows;  // rows 7 onwards
    };
    const Case cases[] = {
        {true,
         true,
         {"F1  - View The Quick-Help Screen", "F2  - View The Full Documentation",
          "F3  - Special Instructions", "F4  - Category Definitions", "F10 - Exit The Program",
          "Escape - Resume the Program"}},
        {false,
         false,
         {"F1  - View The Quick-Help Screen", "F2  - View The Full Documentation",
          "Categories Not Available", "F10 - Exit The Program", "Escape - Resume the Program"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special ? "with Special.Doc" : "without Special.Doc and Y2Kat.Doc");
        FakePc machine;
        machine.files.AddDirectory("C:\\Y2K");
        machine.files.SetCurrent('C', "\\Y2K");
        machine.files.Put("C:\\Y2K\\Horvil.Doc", "The documentation\r\n");
        if (c.special) {
            machine.files.Put("C:\\Y2K\\Special.Doc", "The instructions\r\n");
        }
        if (c.categories) {
            machine.files.Put("C:\\Y2K\\Y2Kat.Doc", "The categories\r\n");
        }
        horvil::Run other{machine.pc()};
        other.locations = run.locations;
        other.status.savingLeftover = true;
        SetRunRecordLabels(other.record);
        QueuedKeyboard& fed = machine.keyboard;
        std::vector<std::string> rows;
        fed.onKeyFed = [&]() {
            // The rows are taken at the first key alone, so they show the menu as it was first
            // drawn.
            if (rows.empty()) {
                for (int row = 7; row < 7 + static_cast<int>(c.rows.size()); ++row) {
                    rows.push_back(machine.screen.RowBytes(row));
                }
            }
        };
        fed.FeedEscape();
        int reportStatus = 0;
        MainMenu(other, reportStatus);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // substr counts from 0, so offset 12 is screen column 13.
            EXPECT_EQ(rows[i].substr(12, c.rows[i].size()), c.rows[i]) << "row " << 7 + i;
        }
    }
}

// A value outside the known start modes is printed with a place kept for the sign: -4 fills it
// with the minus, 7 leaves a blank, hence the two spaces before the 7.
TEST_F(MenuFixture, UnknownStatusValueIsShownAsSignedText) {
    keys.FeedEscape();
    Menu(-4);
    EXPECT_TRUE(Shows(screens[0], " Value of inStat is -4 "));
    // Without this, screens[0] below would still be the screen for -4.
    screens.clear();
    keys.FeedEscape();
    Menu(7);
    EXPECT_TRUE(Shows(screens[0], " Value of inStat is  7 "));
}

}  // namespace
}  // namespace horvil
