// The generated Autoexec.bat against files written from the table of
// variants by testdata/make_autoexec_goldens.py, and the repair of
// Autoexec.bat in every situation on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
using testing::LinesOf;
using testing::ScriptedAnswers;

// Builds the path from this source file's own location, so the test needs the source tree at run
// time. Binary mode keeps each CR LF pair as it is on disk. A golden file that cannot be opened
// gives an empty string, not an error.
std::string ReadGolden(int variant) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "testdata" /
                      ("autoexec_variant" + std::to_string(variant) + ".bat");
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Home D:\NET\Y2K\, working location C:\TEMP\, command line /C, run from C:,
// the DOS clock at 1999-12-31 23:59:55.
class TempAutoexec : public ::testing::Test {
protected:
    // Home and working location differ in drive and directory, so a variant that takes the wrong
    // pair for its fifth and sixth lines cannot match. Variant 1, for example, must change to C:
    // and variant 2 to D:.
    TempAutoexec() {
        RunLocations& l = run.locations;
        testing::SetHomeLocation(l, "D:", "\\NET\\Y2K");
        testing::SetWorkLocation(l, "C:", "\\TEMP");
        l.runDrive = "C:";
        l.commandLine = "/C";
        // Must follow the assignment of runDrive, from which the three paths are built. A test
        // that changes runDrive later has to call this again.
        SetAutoexecNames(l);
    }
    // Declared before run, since members are built in declaration order and run's initialiser
    // calls fake.pc().
    FakePc fake;
    horvil::Run run{fake.pc()};
};

class AutoexecVariants : public TempAutoexec, public ::testing::WithParamInterface<int> {};

// The second line of each file carries the DOS date and time, so the match also depends on the
// clock value the fixture starts with.
TEST_P(AutoexecVariants, MatchTheirGoldenFileByteForByte) {
    const std::string golden = ReadGolden(GetParam());
    // Stops on a missing or cut-off golden file before the contents are compared. The smallest
    // variants have 200 filler lines of 64 colons plus CR LF, which is 13200 bytes before any
    // other line is counted.
    ASSERT_GT(golden.size(), 13000u);
    // An older file stands in place first, so the comparison also shows that its text is replaced
    // and not added to.
    fake.files.Put("C:\\AUTOEXEC.BAT", "the machine's own, longer than nothing\r\n");
    ASSERT_TRUE(WriteTempAutoexec(run, GetParam()).ok());
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), golden);
}

// These are the numbers WriteTempAutoexec accepts; for others it returns success and writes
// nothing. A new variant needs a row in kVariants, a wider range check, a golden file and its
// number here.
INSTANTIATE_TEST_SUITE_P(TempAutoexec, AutoexecVariants, ::testing::Values(1, 2, 3, 4));

// The program line ends its name with a blank and the option text begins with one. With nothing
// between them both blanks remain. Variants 2 and 4 are the two that pass the command line on.
TEST_F(TempAutoexec, EmptyCommandLineLeavesTwoBlanksBeforeTheOptions) {
    run.locations.commandLine.clear();
    for (const int variant : {2, 4}) {
        ASSERT_TRUE(WriteTempAutoexec(run, variant).ok());
        const auto lines = LinesOf(fake.files.Content("C:\\Autoexec.Bat"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Horvil.exe  -FB") << "variant " << variant;
    }
}

TEST_F(TempAutoexec, RootDirectoryIsALoneBackslashAndADisketteRunWritesDriveA) {
    fake.files.AddDrive('A');
    run.locations.homeDrive = "A:";
    run.locations.homeDir = "\\";
    run.locations.homeSep = "";
    run.locations.runDrive = "A:";
    // The paths still name C: from the fixture's constructor until this call rebuilds them from
    // the new run drive.
    SetAutoexecNames(run.locations);
    EXPECT_EQ(run.locations.autoexecPath, "A:\\Autoexec.Bat");
    EXPECT_EQ(run.locations.autoexecBackupPath, "A:\\~Autoexe.Y2k");
    EXPECT_EQ(run.locations.noAutoexecMarkerPath, "A:\\~Y2KGone.Tmp");
    ASSERT_TRUE(WriteTempAutoexec(run, 2).ok());
    EXPECT_FALSE(fake.files.Exists("C:\\Autoexec.Bat"));
    const auto lines = LinesOf(fake.files.Content("A:\\Autoexec.Bat"));
    // Six opening lines, 200 filler lines and the program line. Variant 2 sets no restart marker,
    // which would add one more.
    ASSERT_EQ(lines.size(), 207u);
    EXPECT_EQ(lines[4], "A:");
    EXPECT_EQ(lines[5], "cd \\");
    EXPECT_EQ(lines.back(), "Horvil.exe /C -FB");
}

TEST_F(TempAutoexec, CreationLineCarriesTheDosDateAndTime) {
    fake.interrupts.dos.year = 2000;
    fake.interrupts.dos.month = 1;
    fake.interrupts.dos.day = 2;
    fake.interrupts.dos.hours = 3;
    fake.interrupts.dos.minutes = 4;
    fake.interrupts.dos.seconds = 5;
    ASSERT_TRUE(WriteTempAutoexec(run, 3).ok());
    // Index 1 is the second line of the file. One-digit values for month, day and time show that
    // each part is padded to two digits.
    EXPECT_EQ(LinesOf(fake.files.Content("C:\\Autoexec.Bat"))[1],
              "@Rem Created 2000-01-02 / 03:04:05");
}

// Restoring Autoexec.bat: what lies on drive C: before, what lies there
// after, and the messages shown (each with a wait) under option K.
enum class Content { none, generated, foreign };

// One starting state of the drive and what a successful repair must make of it. The messages are
// expected in this order, and only when clean-up mode is on.
struct DiskCase {
    const char* name;
    bool marker;
    Content autoexec;
    Content backup;
    // After: the content of Autoexec.bat and of the backup, "" for none.
    const char* autoexecAfter;
    const char* backupAfter;
    bool markerAfter;
    std::vector<std::string> messages;
};

constexpr const char* kGenerated = "@Rem Horvil created this temporary file.\r\n@echo off\r\n";
constexpr const char* kForeign = "PATH C:\\DOS\r\n";
// Also counts as generated, but its second line differs from kGenerated, so a comparison tells
// which of the two files is left under a name.
constexpr const char* kOtherGenerated =
    "@Rem Horvil created this temporary file.\r\n@Rem an older one\r\n";

// The backup flag matters only for generated content; foreign text is the same under both names.
// The caller puts no file for none, so that empty text is never written to the disk.
const char* TextOf(Content content, bool backup) {
    switch (content) {
        case Content::generated:
            return backup ? kOtherGenerated : kGenerated;
        case Content::foreign:
            return kForeign;
        case Content::none:
            break;
    }
    return "";
}

class RestoreAutoexecCases : public TempAutoexec,
                             public ::testing::WithParamInterface<std::tuple<DiskCase, bool>> {};

TEST_P(RestoreAutoexecCases, LeaveTheDiskAsExpected) {
    const auto& [c, cleanUp] = GetParam();
    // The mode may change only what is shown. The checks of the disk below are the same for both
    // values.
    run.options.cleanUpMode = cleanUp;
    ScriptedAnswers answerer(fake);
    if (c.marker) {
        fake.files.Put("C:\\~Y2KGone.Tmp", "@Rem Horvil created this temporary file.\r\n");
    }
    if (c.autoexec != Content::none) {
        fake.files.Put("C:\\Autoexec.Bat", TextOf(c.autoexec, false));
    }
    if (c.backup != Content::none) {
        fake.files.Put("C:\\~Autoexe.Y2k", TextOf(c.backup, true));
    }
    ASSERT_TRUE(RestoreAutoexec(run).ok());

    // An empty expected text means the file must be absent. Existence is checked apart from
    // content, because an empty file left behind would pass the comparison of text alone.
    EXPECT_EQ(fake.files.Exists("C:\\Autoexec.Bat"), *c.autoexecAfter != '\0');
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), c.autoexecAfter);
    EXPECT_EQ(fake.files.Exists("C:\\~Autoexe.Y2k"), *c.backupAfter != '\0');
    EXPECT_EQ(fake.files.Content("C:\\~Autoexe.Y2k"), c.backupAfter);
    EXPECT_EQ(fake.files.Exists("C:\\~Y2KGone.Tmp"), c.markerAfter);
    if (cleanUp) {
        EXPECT_EQ(answerer.Statuses(), c.messages);
    } else {
        EXPECT_EQ(answerer.Statuses(), std::vector<std::string>{});
        EXPECT_EQ(testing::StatusText(fake), "");
    }
}

// In GeneratedWithForeignBackup, for example, the generated file is deleted and the backup
// renamed, so Autoexec.bat ends with the foreign text, the backup name is gone, and three messages
// appear in the order of those steps.
const DiskCase kDiskCases[] = {
    {"MarkerAndGeneratedAutoexec",
     true,
     Content::generated,
     Content::none,
     "",
     "",
     false,
     {"Deleted old flag file", "Deleted temporary Autoexec.Bat file"}},
    {"MarkerAndForeignAutoexec",
     true,
     Content::foreign,
     Content::none,
     kForeign,
     "",
     false,
     {"Deleted old flag file", "Extra Autoexec.bat file left in place"}},
    {"MarkerWithoutAutoexec",
     true,
     Content::none,
     Content::none,
     "",
     "",
     false,
     {"Deleted old flag file", "Autoexec.bat file by Horvil missing"}},
    {"GeneratedWithForeignBackup",
     false,
     Content::generated,
     Content::foreign,
     kForeign,
     "",
     false,
     {"Deleted temporary autoexec", "Restored original autoexec",
      "Reboot when done to fix configuration"}},
    {"GeneratedWithGeneratedBackup",
     false,
     Content::generated,
     Content::generated,
     kGenerated,
     kOtherGenerated,
     false,
     {"Backup of Autoexec.bat file may be corrupt"}},
    {"GeneratedWithoutBackup",
     false,
     Content::generated,
     Content::none,
     kGenerated,
     "",
     false,
     {"Backup of Autoexec.bat file may be missing"}},
    {"NothingOfOurs", false, Content::foreign, Content::none, kForeign, "", false, {}},
    {"NoFilesAtAll", false, Content::none, Content::none, "", "", false, {}},
    // A foreign Autoexec.bat beside a backup: which is the machine's own is
    // not clear, so both stay.
    {"ForeignWithForeignBackup",
     false,
     Content::foreign,
     Content::foreign,
     kForeign,
     kForeign,
     false,
     {}},
    // A run that ended between the backup and the generated file.
    {"ForeignBackupAlone",
     false,
     Content::none,
     Content::foreign,
     kForeign,
     "",
     false,
     {"Restored original autoexec", "Reboot when done to fix configuration"}},
    {"GeneratedBackupAlone",
     false,
     Content::none,
     Content::generated,
     "",
     kOtherGenerated,
     false,
     {}},
};

// Each disk case runs once with clean-up mode on and once with it off. The suffix keeps the two
// test names apart, as names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(TempAutoexec, RestoreAutoexecCases,
                         ::testing::Combine(::testing::ValuesIn(kDiskCases), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_CleanUp" : "_Quiet");
                         });

TEST_F(TempAutoexec, AMachineWithoutAutoexecEndsWithoutOneAfterTheRestart) {
    // BackUpAutoexec's marker, then the generated file, then the repair.
    fake.files.Put("C:\\~Y2KGone.Tmp", "@Rem Horvil created this temporary file.\r\n");
    // Uses the real writer instead of a short sample text, so the test also shows that the repair
    // recognises what WriteTempAutoexec produces.
    ASSERT_TRUE(WriteTempAutoexec(run, 2).ok());
    ASSERT_TRUE(RestoreAutoexec(run).ok());
    EXPECT_EQ(fake.files.Paths(), std::vector<std::string>{});
}

// A repair whose delete or rename fails stops there, names the failure, and
// shows no message of a step it did not take; the next repair finishes it.
struct FailedRepair {
    const char* name;
    // True starts with the marker file, false with a foreign backup. A generated Autoexec.bat is
    // there in both.
    bool marker;
    testing::FileOperation operation;
    // Compared exactly, letter case included, with the path the operation receives. For a rename
    // this is the old name.
    const char* path;
    const char* failure;
    std::vector<std::string> messages;  // shown under option K before the failure
};

class RepairThatFails : public TempAutoexec, public ::testing::WithParamInterface<FailedRepair> {};

// When the marker cannot be deleted, Autoexec.bat is already gone but no message has appeared,
// since both come after that delete. The next repair then finds the marker alone and removes it.
// After a failed rename the next repair finds only the backup and puts it back.
TEST_P(RepairThatFails, StopsWhereItFailedAndIsFinishedByTheNextRepair) {
    const FailedRepair& c = GetParam();
    run.options.cleanUpMode = true;
    ScriptedAnswers answerer(fake);
    if (c.marker) {
        fake.files.Put("C:\\~Y2KGone.Tmp", "@Rem Horvil created this temporary file.\r\n");
    } else {
        fake.files.Put("C:\\~Autoexe.Y2k", kForeign);
    }
    fake.files.Put("C:\\Autoexec.Bat", kGenerated);
    // Fails every matching operation until it is cleared, and lets the others through by returning
    // no error. The captured parameter outlives the hook.
    fake.files.faultHook = [&c](testing::FileOperation operation,
                                std::string_view path) -> std::optional<platform::FileError> {
        if (operation == c.operation && path == c.path) {
            return platform::FileError::accessDenied;
        }
        return std::nullopt;
    };
    const platform::TextStatus failed = RestoreAutoexec(run);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), c.failure);
    // Read before the second repair, which shows messages of its own.
    EXPECT_EQ(answerer.Statuses(), c.messages);

    fake.files.faultHook = nullptr;
    ASSERT_TRUE(RestoreAutoexec(run).ok());
    EXPECT_FALSE(fake.files.Exists("C:\\~Y2KGone.Tmp"));
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    // With the marker the machine had no Autoexec.bat, so none may remain; otherwise its own text
    // must be back.
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), c.marker ? "" : kForeign);
}

INSTANTIATE_TEST_SUITE_P(
    TempAutoexec, RepairThatFails,
    ::testing::Values(FailedRepair{"GeneratedBesideTheMarker",
                                   true,
                                   testing::FileOperation::remove,
                                   "C:\\Autoexec.Bat",
                                   "cannot delete C:\\Autoexec.Bat (Access denied)",
                                   {}},
                      FailedRepair{"TheMarker",
                                   true,
                                   testing::FileOperation::remove,
                                   "C:\\~Y2KGone.Tmp",
                                   "cannot delete C:\\~Y2KGone.Tmp (Access denied)",
                                   {}},
                      FailedRepair{"GeneratedBesideTheBackup",
                                   false,
                                   testing::FileOperation::remove,
                                   "C:\\Autoexec.Bat",
                                   "cannot delete C:\\Autoexec.Bat (Access denied)",
                                   {}},
                      // An Autoexec.bat that cannot be read is not left
                      // without the marker that names it ours.
                      FailedRepair{"ReadingTheGeneratedBesideTheMarker",
                                   true,
                                   testing::FileOperation::open,
                                   "C:\\Autoexec.Bat",
                                   "cannot read C:\\Autoexec.Bat (Access denied)",
                                   {}},
                      FailedRepair{"TheBackupsRename",
                                   false,
                                   testing::FileOperation::rename,
                                   "C:\\~Autoexe.Y2k",
                                   "cannot rename C:\\~Autoexe.Y2k (Access denied)",
                                   {"Deleted temporary autoexec"}}),
    [](const ::testing::TestParamInfo<FailedRepair>& param) {
        return std::string(param.param.name);
    });

// A write that emptied the target before it failed would lose the old text. The last comparison
// shows that the old content survives a full disk.
TEST_F(TempAutoexec, AGeneratedFileThatCannotBeWrittenLeavesTheOldOneWhole) {
    fake.files.Put("C:\\Autoexec.Bat", kForeign);
    fake.files.FailNext(testing::FileOperation::write, platform::FileError::diskFull);
    const platform::TextStatus written = WriteTempAutoexec(run, 2);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), "cannot write C:\\Autoexec.Bat (Insufficient disk space)");
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kForeign);
}

}  // namespace
}  // namespace horvil
