/*
 * Runs the backup, copy and deletion functions on a fake machine and checks the files left behind,
 * the commands issued and what the screen shows. The fixture sets the locations and carries out
 * Copy commands on the fake files, so what CopyProgramFiles places, its record included, can be
 * passed on to DeleteLocalCopies. Where a test needs several starting states, it builds a new
 * FakePc for each and hands over the fixture's locations or files. Whether home and working
 * location are the same decides if deletion goes by name alone or by the copy record.
 */
#include "records/migration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::ScriptedAnswers;

// Spelled out instead of built from the program's constant, so a change to the marker's wording
// fails the tests.
constexpr const char* kMarkerLine = "@Rem Horvil created this temporary file.\r\n";

// What BackUpAutoexec did; a failure fails the test.
AutoexecBackup BackUp(horvil::Run& run) {
    const AutoexecBackupResult backup = BackUpAutoexec(run);
    EXPECT_TRUE(backup.ok()) << (backup.ok() ? std::string() : backup.error().text());
    // After a failure the test has already been marked as failed; the substitute value only avoids
    // asking an error for its value.
    return backup.ok() ? backup.value() : AutoexecBackup::existsAlready;
}

// A machine with the home location D:\NET\Y2K\ and the working location
// C:\TEMP\, run from C:. The command interpreter copies as COMMAND's Copy
// does ("Copy <file> <directory>"), noting where the cursor stood.
class Migration : public ::testing::Test {
protected:
    Migration() {
        fake.files.AddDirectory("D:\\NET\\Y2K");
        fake.files.AddDirectory("C:\\TEMP");
        testing::SetHomeLocation(run.locations, "D:", "\\NET\\Y2K");
        testing::SetWorkLocation(run.locations, "C:", "\\TEMP");
        // SetAutoexecNames builds its paths from the run drive, so the drive has to be set first.
        run.locations.runDrive = "C:";
        SetAutoexecNames(run.locations);
        fake.commands.handler = [this](std::string_view line) {
            cursorAtCopy.push_back({fake.screen.CursorRow(), fake.screen.CursorColumn()});
            const std::string text(line);
            // Splits at the first two spaces, so the paths must hold none: "Copy
            // D:\NET\Y2K\Horvil.exe C:\TEMP" gives the file and the directory, and the copy
            // becomes C:\TEMP\Horvil.exe.
            const std::size_t first = text.find(' ');
            const std::size_t second = text.find(' ', first + 1);
            const std::string from = text.substr(first + 1, second - first - 1);
            std::string to = text.substr(second + 1);
            // A directory arrives without a closing backslash, except for a root such as "C:\".
            if (to.back() != '\\') {
                to += '\\';
            }
            // A missing source writes nothing. CopyProgramFiles does not look at the command's
            // result; it records a name only if the file is in the working location afterwards.
            if (!fake.files.Exists(from)) {
                return 1;
            }
            fake.files.Put(to + from.substr(from.rfind('\\') + 1), fake.files.Content(from));
            return 0;
        };
    }

    // Every companion file in `location` with a content naming it.
    void PutCompanions(const std::string& location) {
        // The location must end in a backslash, as the name is simply appended.
        for (const std::string& name : CompanionNames()) {
            fake.files.Put(location + name, "own " + name);
        }
    }
    // The same names in the same order as the program's own companion list; a companion added
    // there is covered by these tests only once it is named here too.
    static std::vector<std::string> CompanionNames() {
        std::vector<std::string> names = {"Horvil.exe", "Horvil.Ini", "Y2Kmd.Dat",
                                          "Horvil.Doc", "Y2Kat.Doc",  "Special.Doc"};
        for (int n = 1; n <= 6; ++n) {
            names.push_back("Y2Kat" + std::to_string(n) + ".Dat");
        }
        return names;
    }

    // Where the screen cursor stood when a command was run, counted from 1; the command's output
    // would start there.
    struct Cursor {
        int row;
        int column;
    };
    FakePc fake;
    // Built from the fake machine, which therefore has to be declared first.
    horvil::Run run{fake.pc()};
    std::vector<Cursor> cursorAtCopy;
};

TEST_F(Migration, BackUpWithoutAutoexecWritesTheMarkerLine) {
    EXPECT_EQ(BackUp(run), AutoexecBackup::made);
    // The marker lies in the root of the run drive, not in the working location.
    EXPECT_EQ(fake.files.Content("C:\\~Y2KGone.Tmp"), kMarkerLine);
    EXPECT_FALSE(fake.files.Exists("C:\\Autoexec.Bat"));
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
}

TEST_F(Migration, BackUpRenamesTheMachinesAutoexec) {
    // Stored in upper case but looked up as "Autoexec.Bat": the rename works only because the fake
    // files ignore case, as DOS does.
    fake.files.Put("C:\\AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    EXPECT_EQ(BackUp(run), AutoexecBackup::made);
    EXPECT_FALSE(fake.files.Exists("C:\\Autoexec.Bat"));
    EXPECT_EQ(fake.files.Content("C:\\~Autoexe.Y2k"), "PATH C:\\DOS\r\n");
    // The marker stands for a machine without an Autoexec.bat, so a rename must not leave one.
    EXPECT_FALSE(fake.files.Exists("C:\\~Y2KGone.Tmp"));
}

TEST_F(Migration, BackUpRefusesWhenABackupExistsAndChangesNothing) {
    for (const bool withAutoexec : {true, false}) {
        FakePc machine;
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        machine.files.Put("C:\\~Autoexe.Y2k", "older backup\r\n");
        if (withAutoexec) {
            machine.files.Put("C:\\Autoexec.Bat", "current\r\n");
        }
        // The whole list is compared, so a stray marker file would show up as well.
        const std::vector<std::string> before = machine.files.Paths();
        EXPECT_EQ(BackUp(other), AutoexecBackup::existsAlready);
        EXPECT_EQ(machine.files.Paths(), before);
        EXPECT_EQ(machine.files.Content("C:\\~Autoexe.Y2k"), "older backup\r\n");
    }
}

// A backup that could not be made is an error, and the machine's own file
// is where it was: no generated file may take its place.
TEST_F(Migration, BackUpThatFailsIsAnErrorNamingTheFile) {
    struct Case {
        bool withAutoexec;
        testing::FileOperation failing;
        const char* named;
    };
    // The rename is reached only with an Autoexec.bat present; open, write and close belong to the
    // marker file, which is made only without one.
    for (const Case c : {Case{true, testing::FileOperation::rename, "C:\\Autoexec.Bat"},
                         Case{false, testing::FileOperation::open, "C:\\~Y2KGone.Tmp"},
                         Case{false, testing::FileOperation::write, "C:\\~Y2KGone.Tmp"},
                         Case{false, testing::FileOperation::close, "C:\\~Y2KGone.Tmp"}}) {
        SCOPED_TRACE(c.named);
        FakePc machine;
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        if (c.withAutoexec) {
            machine.files.Put("C:\\Autoexec.Bat", "current\r\n");
        }
        machine.files.faultHook = [&c](
                                      testing::FileOperation operation,
                                      std::string_view path) -> std::optional<platform::FileError> {
            // An operation that reports no path is matched by its kind alone; otherwise the path
            // must be the case's file.
            if (operation == c.failing && (path.empty() || path == c.named)) {
                return platform::FileError::accessDenied;
            }
            return std::nullopt;
        };
        const AutoexecBackupResult backup = BackUpAutoexec(other);
        ASSERT_FALSE(backup.ok());
        EXPECT_NE(backup.error().text().find(c.named), std::string::npos) << backup.error().text();
        EXPECT_NE(backup.error().text().find("Access denied"), std::string::npos);
        EXPECT_FALSE(machine.files.Exists("C:\\~Autoexe.Y2k"));
        // The file that was there stays, and none appears where there was none.
        EXPECT_EQ(machine.files.Exists("C:\\Autoexec.Bat"), c.withAutoexec);
    }
}

TEST_F(Migration, BackUpOnADisketteRunUsesDriveA) {
    run.locations.runDrive = "A:";
    // Without this second call the names would still point to C:, where no Autoexec.bat exists,
    // and a marker would be written there instead.
    SetAutoexecNames(run.locations);
    fake.files.Put("A:\\Autoexec.Bat", "diskette's own\r\n");
    EXPECT_EQ(BackUp(run), AutoexecBackup::made);
    EXPECT_EQ(fake.files.Content("A:\\~Autoexe.Y2k"), "diskette's own\r\n");
}

TEST_F(Migration, CopiesFromHomeToTheWorkingDirectoryWithOneCommandEach) {
    fake.files.Put("D:\\NET\\Y2K\\Horvil.exe", "program");
    fake.files.Put("D:\\NET\\Y2K\\Horvil.Ini", "Provider=P\r\nSite=S\r\n");
    fake.files.Put("D:\\NET\\Y2K\\Y2Kat.Doc", "categories");
    fake.files.Put("D:\\NET\\Y2K\\Y2Kat3.Dat", "category 3");
    ASSERT_TRUE(CopyProgramFiles(run).ok());
    // Companions that are absent get no command, and the copy record is written directly, so it
    // does not appear here either.
    const std::vector<std::string> expected = {
        "Copy D:\\NET\\Y2K\\Horvil.exe C:\\TEMP",
        "Copy D:\\NET\\Y2K\\Horvil.Ini C:\\TEMP",
        "Copy D:\\NET\\Y2K\\Y2Kat.Doc C:\\TEMP",
        "Copy D:\\NET\\Y2K\\Y2Kat3.Dat C:\\TEMP",
    };
    EXPECT_EQ(fake.commands.lines(), expected);
    ASSERT_EQ(cursorAtCopy.size(), 4u);
    // Rows belong to the companion, not to a running count: the category document has row 14 and
    // category 3 has 15 + 3 = 18, so skipped files leave gaps.
    EXPECT_EQ(cursorAtCopy[0].row, 10);
    EXPECT_EQ(cursorAtCopy[1].row, 11);
    EXPECT_EQ(cursorAtCopy[2].row, 14);
    EXPECT_EQ(cursorAtCopy[3].row, 18);
    for (const Cursor& cursor : cursorAtCopy) {
        EXPECT_EQ(cursor.column, 8);
    }
    EXPECT_EQ(fake.files.Content("C:\\TEMP\\Y2Kat3.Dat"), "category 3");
    EXPECT_EQ(fake.files.Content("C:\\TEMP\\Horvil.Ini"), "Provider=P\r\nSite=S\r\n");
    // Offset 6 is column 7, where the 35-character caption starts.
    EXPECT_EQ(fake.screen.RowBytes(6).substr(6, 35), "            Now Copying            ");
    EXPECT_EQ(fake.screen.RowBytes(7).substr(6, 35), "          Temporary Files          ");
    EXPECT_EQ(platform::BackgroundOf(fake.screen.ReadCell(6, 7).attribute),
              platform::colour::brown);
}

TEST_F(Migration, CopiesTheProgramFileEvenWhenItIsNotFoundAndToARootAsDriveAndBackslash) {
    testing::SetWorkLocation(run.locations, "C:", "\\");
    // Succeeds although the handler finds no program file: the result is that of writing the copy
    // record, which here holds just the marker line.
    ASSERT_TRUE(CopyProgramFiles(run).ok());
    EXPECT_EQ(fake.commands.lines(),
              std::vector<std::string>{"Copy D:\\NET\\Y2K\\Horvil.exe C:\\"});
}

TEST_F(Migration, DeletesTheCopiesFromTheWorkingLocationOnly) {
    PutCompanions("D:\\NET\\Y2K\\");
    ASSERT_TRUE(CopyProgramFiles(run).ok());
    // Makes sure the copies were there; otherwise the checks after the deletion would pass without
    // proving anything.
    ASSERT_TRUE(fake.files.Exists("C:\\TEMP\\Y2Kat6.Dat"));
    DeleteLocalCopies(run);
    for (const std::string& name : CompanionNames()) {
        EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\" + name)) << name;
        EXPECT_EQ(fake.files.Content("D:\\NET\\Y2K\\" + name), "own " + name);
    }
    // Nothing of the program's is left in the working location.
    for (const std::string& path : fake.files.Paths()) {
        // rfind from position 0 yields 0 only for a path that begins with the directory. This also
        // catches the copy record, which is not among the companion names.
        EXPECT_NE(path.rfind("C:\\TEMP\\", 0), 0u) << path;
    }
}

TEST_F(Migration, AnOrdinaryFirstRunFromItsHomeDeletesNothing) {
    // Home and working location are now the same and nothing marks a restart, so DeleteLocalCopies
    // returns before it looks at any file.
    testing::SetWorkLocation(run.locations, "D:", "\\NET\\Y2K");
    PutCompanions("D:\\NET\\Y2K\\");
    const std::vector<std::string> before = fake.files.Paths();
    DeleteLocalCopies(run);
    run.options.cleanUpMode = true;
    // No leftovers exist, so no message comes up and no key has to be supplied.
    DeleteOldTemporaryFiles(run);
    EXPECT_EQ(fake.files.Paths(), before);
}

// The run before the restart copies from D:\NET\Y2K\ to C:\TEMP\; the run
// after the restart starts in C:\TEMP\, which is both its home and its
// working location.
TEST_F(Migration, AfterARestartFromTheCopiesOnlyWhatWasCopiedIsDeleted) {
    fake.files.Put("D:\\NET\\Y2K\\Horvil.exe", "program");
    fake.files.Put("D:\\NET\\Y2K\\Horvil.Ini", "Site=S\r\n");
    fake.files.Put("D:\\NET\\Y2K\\Y2Kat1.Dat", "category 1");
    ASSERT_TRUE(CopyProgramFiles(run).ok());
    // A companion's name, but placed after the copying and so missing from the record: it has to
    // survive.
    fake.files.Put("C:\\TEMP\\Special.Doc", "put there by the site");

    // Option and environment variable each mark a restart on their own.
    for (const bool byOptionB : {true, false}) {
        // A new machine for each pass, since the first pass deletes files the second one needs.
        FakePc machine;
        horvil::Run after(machine.pc());
        for (const std::string& path : fake.files.Paths()) {
            machine.files.Put(path, fake.files.Content(path));
        }
        testing::SetHomeLocation(after.locations, "C:", "\\TEMP");
        testing::SetWorkLocation(after.locations, "C:", "\\TEMP");
        if (byOptionB) {
            after.options.restartRun = true;
        } else {
            machine.environment.Set("Y2KXORG", "TRUE");
        }
        DeleteLocalCopies(after);
        EXPECT_FALSE(machine.files.Exists("C:\\TEMP\\Horvil.exe"));
        EXPECT_FALSE(machine.files.Exists("C:\\TEMP\\Y2Kat1.Dat"));
        EXPECT_EQ(machine.files.Content("C:\\TEMP\\Special.Doc"), "put there by the site");
        EXPECT_TRUE(machine.files.Exists("D:\\NET\\Y2K\\Horvil.exe"));
        const std::vector<std::string> left = {"C:\\TEMP\\Special.Doc", "D:\\NET\\Y2K\\Horvil.exe",
                                               "D:\\NET\\Y2K\\Horvil.Ini",
                                               "D:\\NET\\Y2K\\Y2Kat1.Dat"};
        // The full list also shows that the copied Horvil.Ini and the copy record are gone from
        // C:\TEMP.
        EXPECT_EQ(machine.files.Paths(), left);
    }
}

TEST_F(Migration, AfterARestartWithoutAnEarlierCopyTheInstallationStays) {
    testing::SetWorkLocation(run.locations, "D:", "\\NET\\Y2K");
    run.options.restartRun = true;
    PutCompanions("D:\\NET\\Y2K\\");
    // Copying onto the home location itself records nothing.
    ASSERT_TRUE(CopyProgramFiles(run).ok());
    const std::vector<std::string> before = fake.files.Paths();
    // The restart option gets past the early return, but without a record the set of allowed names
    // is empty and every companion is skipped. An empty set permits nothing, whereas no set at all
    // would permit everything.
    DeleteLocalCopies(run);
    EXPECT_EQ(fake.files.Paths(), before);
    for (const std::string& name : CompanionNames()) {
        EXPECT_TRUE(fake.files.Exists("D:\\NET\\Y2K\\" + name)) << name;
    }
}

TEST_F(Migration, ARecordThatIsNotOursDeletesNothing) {
    testing::SetHomeLocation(run.locations, "C:", "\\TEMP");
    run.options.restartRun = true;
    PutCompanions("C:\\TEMP\\");
    // The first line is not the program's marker, so the record counts as listing nothing,
    // although both names are companions.
    fake.files.Put("C:\\TEMP\\~Y2KCopy.Tmp", "Horvil.exe\r\nY2Kmd.Dat\r\n");
    DeleteLocalCopies(run);
    for (const std::string& name : CompanionNames()) {
        EXPECT_TRUE(fake.files.Exists("C:\\TEMP\\" + name)) << name;
    }
}

TEST_F(Migration, WithoutCleanUpModeOnlyTheAlwaysDueLeftoversGoAndNothingIsShown) {
    PutCompanions("C:\\TEMP\\");
    // The first two go at every start; the data file and the transient report go only in clean-up
    // mode.
    for (const char* name : {"~Y2KDir.Tmp", "~Y2KBoot.Com", "~Y2KDat.Tmp", "~KatRpt.Tmp"}) {
        fake.files.Put(std::string("C:\\TEMP\\") + name, "left over");
    }
    fake.files.Put("C:\\~Y2KGone.Tmp", kMarkerLine);
    // Differs from the utility file only by the missing tilde; names must match in full.
    fake.files.Put("C:\\TEMP\\Y2KDir.Tmp", "a look-alike of the site's");
    DeleteOldTemporaryFiles(run);
    EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\~Y2KDir.Tmp"));
    EXPECT_FALSE(fake.files.Exists("C:\\~Y2KGone.Tmp"));
    EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\~Y2KBoot.Com"));
    EXPECT_TRUE(fake.files.Exists("C:\\TEMP\\~Y2KDat.Tmp"));
    EXPECT_TRUE(fake.files.Exists("C:\\TEMP\\~KatRpt.Tmp"));
    EXPECT_TRUE(fake.files.Exists("C:\\TEMP\\Y2KDir.Tmp"));
    for (const std::string& name : CompanionNames()) {
        EXPECT_TRUE(fake.files.Exists("C:\\TEMP\\" + name)) << name;
    }
    // No poll of the keyboard means that no message waited for a key.
    EXPECT_EQ(fake.keyboard.polls(), 0);
    EXPECT_EQ(testing::StatusText(fake), "");
}

TEST_F(Migration, CleanUpModeShowsEveryDeletionAndWaitsForAKeyEachTime) {
    // Set up before the deletions, because each message waits for a key.
    ScriptedAnswers answerer(fake);
    run.options.cleanUpMode = true;
    PutCompanions("C:\\TEMP\\");
    ASSERT_TRUE(
        fake.files.Delete("C:\\TEMP\\Y2Kat5.Dat").ok());  // an absent file is skipped silently
    for (const char* name : {"~Y2KDir.Tmp", "~Y2KBoot.Com", "~Y2KDat.Tmp", "~KatRpt.Tmp"}) {
        fake.files.Put(std::string("C:\\TEMP\\") + name, "left over");
    }
    fake.files.Put("C:\\~Y2KGone.Tmp", kMarkerLine);
    DeleteOldTemporaryFiles(run);
    // Companions come first in their listed order, then the other leftovers. Sixteen files go but
    // only fifteen messages appear, because Horvil.Ini has an empty message. The double blank in
    // "Category  1" is the separator plus the blank in the sign's place.
    const std::vector<std::string> expected = {
        "Deleted local copy of program file",
        "Deleted local copy of command file",
        "Deleted local copy of program documentation",
        "Deleted local copy of category documentation",
        "Deleted local copy of special instructions",
        "Deleted local copy of Category  1 data",
        "Deleted local copy of Category  2 data",
        "Deleted local copy of Category  3 data",
        "Deleted local copy of Category  4 data",
        "Deleted local copy of Category  6 data",
        "Deleted old temporary utility file",
        "Deleted old temporary flag file",
        "Deleted old rebooting utility",
        "Deleted old temporary data file",
        "Deleted transient report file",
    };
    EXPECT_EQ(answerer.Statuses(), expected);
    // Empty, so the site settings were deleted too, though no message told of it.
    EXPECT_EQ(fake.files.Paths(), std::vector<std::string>{});
    // The prompt is still on the screen after the last key; offset 23 is column 24.
    EXPECT_EQ(fake.screen.RowBytes(22).substr(23, 34), "    Press Any Key To Continue     ");
}

}  // namespace
}  // namespace horvil
