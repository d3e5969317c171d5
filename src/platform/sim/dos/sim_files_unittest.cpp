/*
 * Runs a DOS-style file service against real host folders and checks both sides: what a program
 * sees through DOS paths and what lies on the host afterwards. A typical test lays out host files
 * directly, maps drives, calls the service, and compares an outcome string, "=" plus any content
 * or the text Failed() gives for an error, then the host tree. Extra drives are mapped before the
 * service is asked for, because Files() takes them over. The path tests run once for each way of
 * opening paths; the rest cover name matching, kept listings, current directories, open modes,
 * devices, handles, replacements and appended records. Changes made with plain host calls stand in
 * for another process, since the service takes no part in them.
 */
#include "platform/sim/dos/sim_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

using platform::FileError;
using platform::FileHandle;
using platform::OpenMode;

// A drive C: with a Y2K folder, a folder Etc holding Passwd, and symbolic
// links that point out of the drive; a folder beside the drive with a secret
// no DOS path may read or change. Each case runs on both ways of opening
// paths: openat2, and component by component where openat2 is missing.
class ContainmentTest : public SimFilesTest, public ::testing::WithParamInterface<PathResolution> {
protected:
    // The file service under test, opening paths the parameter's way.
    SimFiles& ResolvingFiles() { return Files({}, OpenerFor(GetParam())); }
    // The way asked for is the way taken.
    void ExpectResolvedAsAsked(const SimFiles& files) const {
        // Checked in one direction only: a service asked for openat2 may have to go component by
        // component where the system lacks that call, so for that parameter either resolution is
        // acceptable.
        if (GetParam() == PathResolution::byComponent) {
            EXPECT_EQ(files.opener().resolution(), DrivePathOpener::Resolution::byComponent);
        }
    }

    // GoogleTest builds a new fixture object for each test, so this layout is written before every
    // case. Besides the links that point outwards, INSIDE and NAMELINK.TXT point at targets within
    // the drive; the tests expect those to be refused as well, so the rule is that no link is
    // followed, not merely that no link may leave.
    ContainmentTest() {
        WriteHostFile(DriveC() / "ROOT.TXT", "drive root");
        WriteHostFile(DriveC() / "Etc" / "Passwd", "drive passwd");
        WriteHostFile(DriveC() / "Y2K" / "Horvil.Log", "the log");
        WriteHostFile(DriveC() / "Y2K" / "Name.Txt", "y2k name");
        // A regular host file under a device name. Its text must never come back from a read:
        // C:\Y2K\nul.txt has to give the empty device, so a lookup that reached the host first
        // would show up at once.
        WriteHostFile(DriveC() / "Y2K" / "nul.txt", "host file named like a device");
        WriteHostFile(Outside() / "secret.txt", "outside secret");
        fs::create_symlink("/etc", DriveC() / "EVIL");
        fs::create_symlink("../../outside", DriveC() / "EVILREL");
        fs::create_symlink(Outside() / "secret.txt", DriveC() / "LEAK.TXT");
        fs::create_symlink("../../outside/secret.txt", DriveC() / "Y2K" / "LEAKREL.TXT");
        fs::create_symlink("Y2K", DriveC() / "INSIDE");
        fs::create_symlink("Name.Txt", DriveC() / "Y2K" / "NAMELINK.TXT");
    }
};

// Each TEST_P below runs twice, once per resolution, and NameOf supplies the name suffix that
// tells the two runs apart in the results.
INSTANTIATE_TEST_SUITE_P(Resolutions, ContainmentTest,
                         ::testing::Values(PathResolution::openat2, PathResolution::byComponent),
                         NameOf);

// Climbing above the root stays at the root, and forward slashes separate like backslashes. So
// C:\..\..\etc\passwd and /etc/passwd both come down to Etc\Passwd on the drive and read "drive
// passwd", while /etc/hostname finds the drive's Etc folder but no such file in it and gives
// fileNotFound.
TEST_P(ContainmentTest, ReadingNeverLeavesTheDrive) {
    SimFiles& files = ResolvingFiles();
    // The change into Y2K and back leaves the current directory at the root, which is where the
    // relative row ..\..\ROOT.TXT starts to climb.
    ASSERT_TRUE(files.ChangeDirectory("C:\\Y2K"));
    ASSERT_TRUE(files.ChangeDirectory("\\"));
    // The error tells where a path broke. A link used as a folder, as in C:\EVIL\passwd, gives
    // pathNotFound; a link as the last name, as in C:\LEAK.TXT, gives accessDenied, the same as
    // opening a folder. The two names with a NUL byte are built with an explicit length of 12,
    // because construction from a plain literal would stop at the NUL and test a different, valid
    // name. Trailing dots and blanks are ignored, but a trailing backslash after a file name is
    // not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\..\\..\\etc\\passwd", "=drive passwd"},
        {"/etc/passwd", "=drive passwd"},
        {"/etc/hostname", Failed(FileError::fileNotFound)},
        {"C:\\EVIL\\hostname", Failed(FileError::pathNotFound)},
        {"C:\\EVIL\\passwd", Failed(FileError::pathNotFound)},
        {"C:\\EVILREL\\secret.txt", Failed(FileError::pathNotFound)},
        {"C:\\LEAK.TXT", Failed(FileError::accessDenied)},
        {"C:\\Y2K\\LEAKREL.TXT", Failed(FileError::accessDenied)},
        {"C:\\Y2K\\..\\..\\..\\outside\\secret.txt", Failed(FileError::pathNotFound)},
        {"C:\\INSIDE\\Name.Txt", Failed(FileError::pathNotFound)},
        {"C:\\Y2K\\NAMELINK.TXT", Failed(FileError::accessDenied)},
        {"..\\..\\ROOT.TXT", "=drive root"},
        {"\\\\server\\share", Failed(FileError::pathNotFound)},
        {"\\\\server\\share\\secret.txt", Failed(FileError::pathNotFound)},
        {std::string("C:\\ROOT\0.TXT", 12), Failed(FileError::invalidName)},
        {std::string("C:\\ROOT.TXT\0", 12), Failed(FileError::invalidName)},
        {"NUL", "="},
        {"CON", "="},
        {"C:\\Y2K\\nul.txt", "="},
        {"c:\\y2k\\horvil.log", "=the log"},
        {"C:\\Y2K\\HORVIL.LOG. ", "=the log"},
        {"C:\\Y2K\\Horvil.Log\\", Failed(FileError::pathNotFound)},
        {"C:\\Y2K", Failed(FileError::accessDenied)},
        {"C:\\", Failed(FileError::accessDenied)},
        {"Q:\\ROOT.TXT", Failed(FileError::invalidDrive)},
    };
    for (const auto& [path, expected] : cases) {
        // PrintToString escapes the bytes, so the rows with an embedded NUL stay readable in a
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_EQ(Outcome(ReadDosFile(files, path)), expected);
    }
    ExpectResolvedAsAsked(files);
}

// The same links are tried as write targets, including in another case (leakrel.txt for
// LEAKREL.TXT), since a name that failed to match the link could be created beside it. Paths such
// as /tmp/escape.txt fail because the drive itself has no such folder, and an open for writing
// does not create one.
TEST_P(ContainmentTest, WritingNeverLeavesTheDriveNorCreatesDeviceFiles) {
    SimFiles& files = ResolvingFiles();
    // Both trees are recorded before any write, so the comparisons at the end catch any stray
    // file, not just the names tried here.
    const auto outsideBefore = HostTree(Outside());
    const auto driveBefore = HostTree(DriveC());
    std::string console;
    files.SetConsoleSink([&](std::string_view bytes) { console += bytes; });
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\..\\..\\outside\\new.txt", Failed(FileError::pathNotFound)},
        {"C:\\EVILREL\\new.txt", Failed(FileError::pathNotFound)},
        {"C:\\EVILREL\\secret.txt", Failed(FileError::pathNotFound)},
        {"C:\\LEAK.TXT", Failed(FileError::accessDenied)},
        {"C:\\Y2K\\leakrel.txt", Failed(FileError::accessDenied)},
        {"/tmp/escape.txt", Failed(FileError::pathNotFound)},
        {"C:\\INSIDE\\new.txt", Failed(FileError::pathNotFound)},
        {"C:\\Y2K\\namelink.txt", Failed(FileError::accessDenied)},
        {"NUL.TXT", "="},
        {"C:\\Y2K\\Nul.Dat", "="},
        {"C:\\Y2K\\con", "="},
        {"C:\\..\\..\\NEW.TXT", "="},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Outcome(WriteDosFile(files, path, "written")), expected);
    }
    EXPECT_EQ(HostTree(Outside()), outsideBefore);
    // The expected tree is the old one plus a single file: C:\..\..\NEW.TXT lands in the drive's
    // root. The NUL and CON rows also succeed, but must leave nothing on the host.
    auto driveAfter = driveBefore;
    driveAfter["NEW.TXT"] = "written";
    EXPECT_EQ(HostTree(DriveC()), driveAfter);
    // Of the rows that succeed, one names CON, so the text arrives exactly once; what was written
    // to the NUL names is dropped and must not turn up here.
    EXPECT_EQ(console, "written");
    ExpectResolvedAsAsked(files);
}

TEST_P(ContainmentTest, RenameAndDeleteStayInsideTheDrive) {
    SimFiles& files = ResolvingFiles();
    const auto outsideBefore = HostTree(Outside());
    EXPECT_EQ(Outcome(files.Delete("C:\\..\\..\\outside\\secret.txt")),
              Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.Delete("C:\\EVILREL\\secret.txt")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.Delete("C:\\LEAK.TXT")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("C:\\LEAK.TXT", "C:\\MINE.TXT")),
              Failed(FileError::accessDenied));
    // The target leak.txt matches the link LEAK.TXT without regard to case, so it counts as a
    // taken name; a case-sensitive check would have let the rename through.
    EXPECT_EQ(Outcome(files.Rename("C:\\ROOT.TXT", "C:\\leak.txt")),
              Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("C:\\ROOT.TXT", "C:\\EVILREL\\ROOT.TXT")),
              Failed(FileError::pathNotFound));
    // The climbing target stops at the drive's root, so the file becomes ROOT2.TXT there and its
    // content moves with it.
    EXPECT_EQ(Outcome(files.Rename("C:\\ROOT.TXT", "C:\\..\\..\\..\\ROOT2.TXT")), "=");
    EXPECT_EQ(HostTree(Outside()), outsideBefore);
    EXPECT_EQ(ReadHostFile(DriveC() / "ROOT2.TXT"), "drive root");
    // is_symlink looks at the link itself and not at its target, so this shows that the refused
    // Delete and Rename left the link in place.
    EXPECT_TRUE(fs::is_symlink(DriveC() / "LEAK.TXT"));
    ExpectResolvedAsAsked(files);
}

TEST_F(SimFilesTest, NamesMatchWithoutRegardToCaseAndNewFilesKeepTheirSpelling) {
    WriteHostFile(DriveC() / "Y2K" / "Horvil.Log", "old");
    SimFiles& files = Files();
    // Opening for append and writing adds the bytes as they are: "old" plus "one\r\n" gives
    // "oldone\r\n", without the line break that AppendRecord would put after an unfinished line.
    ASSERT_TRUE(WriteDosFile(files, "c:\\Y2K\\HORVIL.LOG", "one\r\n", OpenMode::append));
    ASSERT_TRUE(WriteDosFile(files, "C:\\y2k\\NewFile.Txt", "new"));
    // The second write finds NewFile.Txt under another spelling, truncates it and keeps the name
    // of its first creation; a second file NEWFILE.TXT would appear as an extra entry in the tree.
    ASSERT_TRUE(WriteDosFile(files, "C:\\Y2K\\NEWFILE.TXT", "newer"));
    // HostTree lists a folder with a trailing slash and an empty value, and a file with its
    // content.
    const std::map<std::string, std::string> expected = {
        {"Y2K/", ""}, {"Y2K/Horvil.Log", "oldone\r\n"}, {"Y2K/NewFile.Txt", "newer"}};
    EXPECT_EQ(HostTree(DriveC()), expected);
}

// The records a program appends are told with the host file they reached
// (the host's spelling, on whichever drive); a record that was refused is
// not told. HostPathOf finds existing files only.
TEST_F(SimFilesTest, AppendedRecordsAreToldWithTheirHostFile) {
    fs::create_directories(Root() / "share");
    WriteHostFile(DriveC() / "Y2K" / "Horvil.Dat", "old\r\n");
    Drives drives;
    ASSERT_TRUE(drives.MapFolder('R', Root() / "share"));
    SimFiles& files = Files(std::move(drives));
    std::vector<std::pair<fs::path, std::string>> told;
    files.SetRecordSink([&](const fs::path& host, std::string_view record) {
        // The record is copied into a string, because a string_view does not own the bytes it
        // shows.
        told.emplace_back(host, std::string(record));
    });
    // The first path names an existing file in another case, so the sink must be told Horvil.Dat
    // as the host spells it. The second creates its file, which takes the spelling of the path.
    // Each record is its own path text, so a record told with the wrong file would not match.
    for (const std::string_view path : {"c:\\y2k\\HORVIL.DAT", "R:\\New.Dat"}) {
        auto handle = files.Open(path, OpenMode::append);
        ASSERT_TRUE(handle) << path;
        ASSERT_TRUE(files.AppendRecord(handle.value(), std::string(path) + "\r\n"));
        ASSERT_TRUE(files.Close(handle.value()));
    }
    auto input = files.Open("C:\\Y2K\\Horvil.Dat", OpenMode::input);
    ASSERT_TRUE(input);
    // A handle opened for input may not append, and the comparison below shows that the sink heard
    // nothing of the attempt.
    EXPECT_FALSE(files.AppendRecord(input.value(), "refused\r\n"));
    const std::vector<std::pair<fs::path, std::string>> expected = {
        {DriveC() / "Y2K" / "Horvil.Dat", "c:\\y2k\\HORVIL.DAT\r\n"},
        {Root() / "share" / "New.Dat", "R:\\New.Dat\r\n"}};
    EXPECT_EQ(told, expected);

    EXPECT_EQ(files.HostPathOf("c:\\y2k\\horvil.dat"), DriveC() / "Y2K" / "Horvil.Dat");
    EXPECT_EQ(files.HostPathOf("R:\\NEW.DAT"), Root() / "share" / "New.Dat");
    // A missing file, a folder and a device have no host file to name, and each gives nullopt
    // rather than an error.
    EXPECT_EQ(files.HostPathOf("C:\\Y2K\\Missing.Dat"), std::nullopt);
    EXPECT_EQ(files.HostPathOf("C:\\Y2K"), std::nullopt);
    EXPECT_EQ(files.HostPathOf("NUL"), std::nullopt);
}

TEST_F(SimFilesTest, OfNamesDifferingOnlyInCaseTheExactSpellingWinsElseTheFirstInByteOrder) {
    // Three separate files whose names differ only in case, which needs a host file system that
    // tells case apart.
    WriteHostFile(DriveC() / "Dup.txt", "mixed");
    WriteHostFile(DriveC() / "DUP.TXT", "upper");
    WriteHostFile(DriveC() / "dup.TXT", "lower");
    SimFiles& files = Files();
    EXPECT_EQ(Outcome(ReadDosFile(files, "Dup.txt")), "=mixed");
    EXPECT_EQ(Outcome(ReadDosFile(files, "dup.TXT")), "=lower");
    // This spelling matches none of the three exactly, so byte order decides: capitals sort before
    // small letters, which puts "DUP.TXT" before "Dup.txt" and "dup.TXT".
    EXPECT_EQ(Outcome(ReadDosFile(files, "dUP.txt")), "=upper");  // "DUP.TXT" sorts first
}

// A folder's listing is kept between lookups; what this service writes,
// renames or deletes there, and what another process puts there, is seen at
// the next lookup, whether the folder has been still for long or not.
TEST_F(SimFilesTest, KeptFolderListingsSeeEveryChangeOfTheFolder) {
    WriteHostFile(DriveC() / "Y2K" / "Report.Aaa", "a");
    SimFiles& files = Files();
    // The first pass makes its changes straight after one another, the second after twice kSettled
    // of quiet, so both a fresh and a settled listing are put to the test.
    for (const auto still : {std::chrono::milliseconds{0}, 2 * FolderListings::kSettled}) {
        SCOPED_TRACE(still.count());
        std::this_thread::sleep_for(still);
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.AAA")), "=a");
        // Written here, in a spelling the lookups below do not use.
        ASSERT_TRUE(WriteDosFile(files, "C:\\Y2K\\Report.Bbb", "b"));
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.BBB")), "=b");
        // A rename has to show in both directions: the old name must stop matching and the new one
        // must be found, or a kept listing would still offer Report.Bbb.
        ASSERT_TRUE(files.Rename("C:\\Y2K\\report.bbb", "C:\\Y2K\\Report.Ccc"));
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.BBB")),
                  Failed(FileError::fileNotFound));
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.CCC")), "=b");
        ASSERT_TRUE(files.Delete("C:\\Y2K\\report.ccc"));
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.CCC")),
                  Failed(FileError::fileNotFound));
        // Written by another process, after the folder was still for a while.
        std::this_thread::sleep_for(still);
        // Written past the service, so no call of its own can tell it that the kept listing is out
        // of date.
        WriteHostFile(DriveC() / "Y2K" / "Report.Ddd", "d");
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.DDD")), "=d");
        // With Report.Ddd gone the folder again holds just Report.Aaa, as at the start, so the
        // second pass begins from the same state.
        fs::remove(DriveC() / "Y2K" / "Report.Ddd");
        EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\Y2K\\REPORT.DDD")),
                  Failed(FileError::fileNotFound));
    }
}

// A file opened for input again (as COMMAND opens its batch file for each
// line) reads what the host file holds at that open, however it changed in
// between and however soon; each open, read and close is still an operation
// of its own.
TEST_F(SimFilesTest, AFileOpenedAgainReadsWhatItHoldsAtThatOpen) {
    const fs::path host = DriveC() / "Start.Bat";
    const std::string big(70 * 1024, 'x');
    const struct {
        const char* change;
        // The change returns void because ASSERT_TRUE may only be used in functions that return
        // nothing.
        std::function<void(SimFiles&)> make;
        std::string expected;  // "=" and the content, or the failure
    } kCases[] = {
        {"none", [](SimFiles&) {}, "=echo one\r\n"},
        {"rewritten by DOS, same size",
         [](SimFiles& files) { ASSERT_TRUE(WriteDosFile(files, "C:\\START.BAT", "echo two\r\n")); },
         "=echo two\r\n"},
        {"rewritten in place by another process, same size",
         [&](SimFiles&) {
             // Opening with both in and out does not truncate, so four bytes are changed within
             // the same file and its length stays at 10 bytes. Neither the size nor the identity
             // of the file gives this change away.
             std::fstream out(host, std::ios::in | std::ios::out | std::ios::binary);
             out.write("ECHO", 4);
         },
         "=ECHO one\r\n"},
        {"replaced by another process",
         [&](SimFiles&) {
             // The new content is also 10 bytes long, but it arrives as a different file moved
             // over the old name.
             WriteHostFile(DriveC() / "new.tmp", "echo six\r\n");
             fs::rename(DriveC() / "new.tmp", host);
         },
         "=echo six\r\n"},
        {"grown by another process",
         [&](SimFiles&) { std::ofstream(host, std::ios::app | std::ios::binary) << "cls\r\n"; },
         "=echo one\r\ncls\r\n"},
        {"deleted by another process", [&](SimFiles&) { fs::remove(host); },
         Failed(FileError::fileNotFound)},
        {"a file too large to keep", [&](SimFiles&) { WriteHostFile(host, big); }, "=" + big},
    };
    for (const auto still : {std::chrono::milliseconds{0}, 2 * FolderListings::kSettled}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.change) + " after " + std::to_string(still.count()) + " ms");
            // Each case starts from the same 10 bytes, whatever the case before it did: changed,
            // replaced or deleted the file.
            WriteHostFile(host, "echo one\r\n");
            SimFiles& files = Files();
            std::this_thread::sleep_for(still);
            EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), "=echo one\r\n");
            // The count is taken after the first reading, so it covers a reading of an unchanged
            // file, the one most easily answered from what is already known. It must still come to
            // 1 open + 3 reads + 1 close = 5, or fault plans that count operations would hit a
            // different step the second time.
            const std::int64_t before = files.faults().count();
            EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), "=echo one\r\n");
            EXPECT_EQ(files.faults().count() - before, 5) << "open, three reads, close";
            std::this_thread::sleep_for(still);
            c.make(files);
            // Read twice on purpose: the first open must notice the change, and the second must
            // not fall back to what was known before it.
            EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), c.expected);
            EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), c.expected);
        }
    }
}

// A file opened again fails as planned: the fault plan sees the same
// operations as the first time.
TEST_F(SimFilesTest, AFileOpenedAgainFailsAsPlanned) {
    WriteHostFile(DriveC() / "Start.Bat", "echo one\r\n");
    SimFiles& files = Files();
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), "=echo one\r\n");
    // count() is the number of operations so far, so count() + 1 is the next one, here the open.
    // Two lines on, count() + 2 lets the open through and fails the first read.
    files.faults().FailAt(files.faults().count() + 1, FileError::ioError);
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), Failed(FileError::ioError));
    files.faults().FailAt(files.faults().count() + 2, FileError::ioError);
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), Failed(FileError::ioError));
    // With the plan cleared the file reads whole again, which shows that neither failure left a
    // partial or failed result behind for later opens.
    files.faults().Clear();
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\START.BAT")), "=echo one\r\n");
}

// A name another process takes after the folder was listed, in the listed
// spelling or another, is refused to an exclusive create: two machines
// storing at one moment never write into one file.
TEST_F(SimFilesTest, ANameTakenSinceTheFolderWasListedIsRefusedToAnExclusiveCreate) {
    WriteHostFile(DriveC() / "Y2K" / "Y2Kataaa.Rpt", "first");
    SimFiles& files = Files();
    // Listing the folder first gives the service a picture in which the names written next do not
    // exist yet; without it the test would not reach the case it is about.
    auto listed = files.DirectoryNames("C:\\Y2K");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed.value(), std::vector<std::string>{"Y2Kataaa.Rpt"});
    WriteHostFile(DriveC() / "Y2K" / "Y2Kataab.Rpt", "another machine's");
    // Only the case differs from the name asked for below. On a host that tells case apart, an
    // exclusive create of Y2Kataac.Rpt would succeed beside it, so the refusal has to come from
    // matching the folder's present names, not from the host alone.
    WriteHostFile(DriveC() / "Y2K" / "y2kATAAC.rpt", "another machine's");
    for (const char* taken : {"C:\\Y2K\\Y2Kataab.Rpt", "C:\\Y2K\\Y2Kataac.Rpt"}) {
        const auto created = files.Open(taken, OpenMode::createNew);
        ASSERT_FALSE(created) << taken;
        EXPECT_EQ(created.error(), FileError::fileExists) << taken;
    }
    ASSERT_TRUE(WriteDosFile(files, "C:\\Y2K\\Y2Kataad.Rpt", "mine", OpenMode::createNew));
    EXPECT_EQ(ReadHostFile(DriveC() / "Y2K" / "Y2Kataab.Rpt"), "another machine's");
    EXPECT_EQ(ReadHostFile(DriveC() / "Y2K" / "y2kATAAC.rpt"), "another machine's");
    listed = files.DirectoryNames("C:\\Y2K");
    ASSERT_TRUE(listed);
    // Sorted because the order of the listing is not part of what is checked. In byte order the
    // capital Y comes before the small y, which puts y2kATAAC.rpt last.
    std::sort(listed.value().begin(), listed.value().end());
    EXPECT_EQ(listed.value(), (std::vector<std::string>{"Y2Kataaa.Rpt", "Y2Kataab.Rpt",
                                                        "Y2Kataad.Rpt", "y2kATAAC.rpt"}));
}

TEST_F(SimFilesTest, CurrentDirectoriesPerDriveShownInUpperCase) {
    WriteHostFile(DriveC() / "y2k" / "Sub" / "Name.Txt", "deep");
    fs::create_directories(Root() / "D");
    WriteHostFile(Root() / "D" / "Reports" / "A.RPT", "report");
    Drives drives;
    drives.MapFolder('D', Root() / "D");
    SimFiles& files = Files(std::move(drives));
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(Outcome(files.CurrentDirectory()), "=\\");
    // The host folders are y2k and Sub, yet the directory is reported as \Y2K\SUB: the shown form
    // follows neither the host's spelling nor the caller's.
    ASSERT_TRUE(files.ChangeDirectory("c:\\Y2K\\sub"));
    EXPECT_EQ(Outcome(files.CurrentDirectory()), "=\\Y2K\\SUB");
    // Without a backslash after the colon the path starts at that drive's own current directory,
    // so C:NAME.TXT means \Y2K\SUB\NAME.TXT.
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:NAME.TXT")), "=deep");
    EXPECT_EQ(Outcome(ReadDosFile(files, "..\\SUB\\NAME.TXT")), "=deep");
    // A directory change on another drive leaves the current drive alone.
    ASSERT_TRUE(files.ChangeDirectory("D:REPORTS"));
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(Outcome(files.CurrentDirectory('d')), "=\\REPORTS");
    EXPECT_EQ(Outcome(ReadDosFile(files, "D:A.RPT")), "=report");
    ASSERT_TRUE(files.ChangeDrive('D'));
    EXPECT_EQ(files.CurrentDrive(), 'D');
    EXPECT_EQ(Outcome(ReadDosFile(files, "A.RPT")), "=report");
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\Y2K\\SUB");
    // D is the current drive here, but a path with a drive letter moves the directory of that
    // drive: C goes from \Y2K\SUB to \Y2K.
    ASSERT_TRUE(files.ChangeDirectory("C:.."));
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\Y2K");
    ASSERT_TRUE(files.ChangeDirectory("C:..\\..\\.."));
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\");
    // A missing folder, a file and a device are all refused as directories, and the last check
    // shows that C stays at the root after the failed changes.
    EXPECT_EQ(Outcome(files.ChangeDirectory("C:\\MISSING")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.ChangeDirectory("C:\\Y2K\\SUB\\NAME.TXT")),
              Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.ChangeDirectory("NUL")), Failed(FileError::pathNotFound));
    EXPECT_EQ(Outcome(files.CurrentDirectory('C')), "=\\");
}

TEST_F(SimFilesTest, AbsentMissingAndEmptyDrives) {
    Drives drives;
    // Three kinds of unusable drive: A exists but holds no diskette and gives ioError, E is mapped
    // to a folder that does not exist, and Q was never mapped. The last two both count as
    // invalidDrive.
    drives.RemoveDiskette('A');
    drives.MapFolder('E', Root() / "no-such-folder");
    SimFiles& files = Files(std::move(drives));
    for (const char* path : {"Q:\\X.TXT", "E:\\X.TXT", "E:X"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Outcome(ReadDosFile(files, path)), Failed(FileError::invalidDrive));
        EXPECT_EQ(Outcome(WriteDosFile(files, path, "x")), Failed(FileError::invalidDrive));
    }
    EXPECT_EQ(Outcome(ReadDosFile(files, "A:\\X.TXT")), Failed(FileError::ioError));
    EXPECT_EQ(Outcome(files.Delete("A:X.TXT")), Failed(FileError::ioError));
    EXPECT_EQ(Outcome(files.ChangeDrive('Q')), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.ChangeDrive('E')), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.ChangeDrive('?')), Failed(FileError::invalidDrive));
    EXPECT_EQ(Outcome(files.CurrentDirectory('Q')), Failed(FileError::invalidDrive));
    // The refused changes must leave the current drive as it was.
    EXPECT_EQ(files.CurrentDrive(), 'C');
    // Changing to an empty diskette drive reads nothing, as DOS does.
    EXPECT_TRUE(files.ChangeDrive('A'));
    EXPECT_EQ(files.CurrentDrive(), 'A');
    // The missing diskette shows at the first access to a file, not at the change of drive.
    EXPECT_EQ(Outcome(ReadDosFile(files, "X.TXT")), Failed(FileError::ioError));
}

TEST_F(SimFilesTest, OpenModes) {
    WriteHostFile(DriveC() / "OLD.TXT", "old content");
    fs::create_directories(DriveC() / "DIR");
    SimFiles& files = Files();
    // output truncates, append adds, createNew refuses a taken name.
    EXPECT_EQ(Outcome(WriteDosFile(files, "old.txt", "new")), "=");
    EXPECT_EQ(ReadHostFile(DriveC() / "OLD.TXT"), "new");
    EXPECT_EQ(Outcome(WriteDosFile(files, "OLD.TXT", "+more", OpenMode::append)), "=");
    EXPECT_EQ(ReadHostFile(DriveC() / "OLD.TXT"), "new+more");
    EXPECT_EQ(Outcome(WriteDosFile(files, "APPENDED.TXT", "first", OpenMode::append)), "=");
    EXPECT_EQ(ReadHostFile(DriveC() / "APPENDED.TXT"), "first");
    EXPECT_EQ(Outcome(WriteDosFile(files, "Fresh.Txt", "fresh", OpenMode::createNew)), "=");
    EXPECT_EQ(Outcome(WriteDosFile(files, "FRESH.TXT", "again", OpenMode::createNew)),
              Failed(FileError::fileExists));
    EXPECT_EQ(Outcome(WriteDosFile(files, "fresh.txt", "again", OpenMode::createNew)),
              Failed(FileError::fileExists));
    EXPECT_EQ(ReadHostFile(DriveC() / "Fresh.Txt"), "fresh");
    // Input of a missing file; directories refuse every mode.
    EXPECT_EQ(Outcome(ReadDosFile(files, "MISSING.TXT")), Failed(FileError::fileNotFound));
    EXPECT_EQ(Outcome(ReadDosFile(files, "C:\\NODIR\\X.TXT")), Failed(FileError::pathNotFound));
    // A file in the place of a folder breaks the path, so this is pathNotFound and not
    // fileNotFound.
    EXPECT_EQ(Outcome(ReadDosFile(files, "OLD.TXT\\X.TXT")), Failed(FileError::pathNotFound));
    for (OpenMode mode : {OpenMode::input, OpenMode::output, OpenMode::append, OpenMode::createNew,
                          OpenMode::replace}) {
        EXPECT_EQ(files.Open("DIR", mode).error(), FileError::accessDenied);
    }
    // A handle does only what its mode allows.
    auto input = files.Open("OLD.TXT", OpenMode::input);
    auto output = files.Open("OUT.TXT", OpenMode::output);
    ASSERT_TRUE(input && output);
    // An output handle takes Write but not AppendRecord, which needs append mode, and neither
    // writing mode can be misused for reading. These are accessDenied, since the handles are open;
    // invalidHandle is kept for handles that are not.
    EXPECT_EQ(files.Write(input.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.AppendRecord(input.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.AppendRecord(output.value(), "x").error(), FileError::accessDenied);
    EXPECT_EQ(files.Read(output.value(), 10).error(), FileError::accessDenied);
    EXPECT_EQ(files.ReadLine(output.value()).error(), FileError::accessDenied);
    EXPECT_EQ(ReadHostFile(DriveC() / "OLD.TXT"), "new+more");
}

TEST_F(SimFilesTest, RenameAndDelete) {
    WriteHostFile(DriveC() / "Y2K" / "A.TXT", "a");
    WriteHostFile(DriveC() / "Y2K" / "B.TXT", "b");
    Drives drives;
    drives.MapFolder('D', Root() / "outside");
    // Drive D is mapped to the folder beside the drive, so that a rename from C to D has a real
    // target drive and is refused for crossing drives.
    SimFiles& files = Files(std::move(drives));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Y2K\\b.txt")),
              Failed(FileError::accessDenied));
    // Renaming a file to its own name is refused like any other taken target, even though nothing
    // would change.
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Y2K\\A.TXT")),
              Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "D:\\A.TXT")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\missing.txt", "\\Y2K\\C.TXT")),
              Failed(FileError::fileNotFound));
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "NUL")), Failed(FileError::accessDenied));
    // A rename may move a file to another folder of the same drive, and the new name keeps the
    // spelling given. It comes after the refusals, which need a.txt still in its place.
    EXPECT_EQ(Outcome(files.Rename("\\y2k\\a.txt", "\\Moved.Txt")), "=");
    EXPECT_EQ(Outcome(files.Delete("\\Y2K\\MISSING.TXT")), Failed(FileError::fileNotFound));
    EXPECT_EQ(Outcome(files.Delete("\\Y2K")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Delete("NUL")), Failed(FileError::accessDenied));
    EXPECT_EQ(Outcome(files.Delete("\\y2k\\b.txt")), "=");
    const std::map<std::string, std::string> expected = {{"Moved.Txt", "a"}, {"Y2K/", ""}};
    EXPECT_EQ(HostTree(DriveC()), expected);
    EXPECT_TRUE(fs::is_empty(Root() / "outside"));
}

TEST_F(SimFilesTest, ReadLineEndsLinesAtLfOrCrLfAndTheTextAtCtrlZ) {
    // LF ends a line and a CR just before it is dropped, so "one\r\n\r\n\nlast" gives "one", two
    // empty lines and "last". A CR inside a line stays, but one at the very end of the file goes.
    // Ctrl-Z ends the text wherever it stands: "tw\x1Ao" still yields "tw", while a Ctrl-Z at the
    // start of a line yields no extra empty line.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\n\r\n\nlast", {"one", "", "", "last"}},
        {"cr\rinside\n", {"cr\rinside"}},
        {"cut short\r", {"cut short"}},
        {"one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        {"one\r\n\x1A\r\nhidden\r\n", {"one"}},
        {"\x1A", {}},
        {std::string(10000, 'x') + "\r\n" + std::string(5000, 'y'),
         {std::string(10000, 'x'), std::string(5000, 'y')}},
    };
    SimFiles& files = Files();
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(content.substr(0, 40)));
        WriteHostFile(DriveC() / "LINES.TXT", content);
        auto handle = files.Open("LINES.TXT", OpenMode::input);
        ASSERT_TRUE(handle);
        std::vector<std::string> lines;
        // The bound keeps a ReadLine that never reports the end from looping forever; the longest
        // case here has four lines.
        for (int i = 0; i < 20; ++i) {
            auto line = files.ReadLine(handle.value());
            ASSERT_TRUE(line);
            // No value means the end of the text; an empty line comes back as an empty string, so
            // the two must not be confused.
            if (!line.value()) {
                break;
            }
            lines.push_back(*line.value());
        }
        EXPECT_EQ(lines, expected);
        // Asking again after the end gives the end again and not an error.
        EXPECT_FALSE(files.ReadLine(handle.value()).value().has_value());
        ASSERT_TRUE(files.Close(handle.value()));
    }
}

TEST_F(SimFilesTest, ReadCopiesBytesAsTheyAreAfterTheLinesTaken) {
    // The length of 17 is given because the content has a NUL byte in it, where a plain literal
    // would be cut.
    const std::string content = std::string("head\r\nbinary\x1A\0\xFF\r\n", 17);
    WriteHostFile(DriveC() / "BIN.DAT", content);
    SimFiles& files = Files();
    EXPECT_EQ(Outcome(ReadDosFile(files, "BIN.DAT")), "=" + content);
    auto handle = files.Open("BIN.DAT", OpenMode::input);
    ASSERT_TRUE(handle);
    EXPECT_EQ(files.ReadLine(handle.value()).value(), std::optional<std::string>("head"));
    std::string rest;
    // Read has to go on exactly where ReadLine stopped, with nothing lost or repeated. "head\r\n"
    // takes 6 bytes, which leaves 11 to be fetched at most 3 at a time until an empty result marks
    // the end. Ctrl-Z, NUL and the line ends come through unchanged, unlike in ReadLine.
    for (auto bytes = files.Read(handle.value(), 3); bytes && !bytes.value().empty();
         bytes = files.Read(handle.value(), 3)) {
        rest += bytes.value();
    }
    EXPECT_EQ(rest, content.substr(6));
}

TEST_F(SimFilesTest, DevicesAreNeverHostFiles) {
    SimFiles& files = Files();
    std::string console;
    std::string printer;
    files.SetConsoleSink([&](std::string_view bytes) { console += bytes; });
    // Without a printer sink there is no printer, so PRN is refused; the same name opens once the
    // sink has been set.
    EXPECT_EQ(files.Open("PRN", OpenMode::output).error(), FileError::accessDenied);
    files.SetPrinterSink([&](std::string_view bytes) {
        printer += bytes;
        return true;
    });
    for (const char* refused : {"AUX", "COM1", "com4.txt", "LPT2", "LPT3"}) {
        EXPECT_EQ(files.Open(refused, OpenMode::output).error(), FileError::accessDenied)
            << refused;
    }
    ASSERT_TRUE(WriteDosFile(files, "CON", "to the screen"));
    // A folder or an extension does not turn a device name into a file: C:\con.log is the console
    // and lpt1.prn the printer.
    ASSERT_TRUE(WriteDosFile(files, "C:\\con.log", "+more", OpenMode::append));
    ASSERT_TRUE(WriteDosFile(files, "PRN", "a page"));
    ASSERT_TRUE(WriteDosFile(files, "lpt1.prn", "+next", OpenMode::replace));
    ASSERT_TRUE(WriteDosFile(files, "NUL", "gone", OpenMode::createNew));
    // The second exclusive create succeeds as well, because a device name is never taken.
    ASSERT_TRUE(WriteDosFile(files, "NUL", "gone", OpenMode::createNew));
    auto nul = files.Open("NUL", OpenMode::append);
    ASSERT_TRUE(nul);
    EXPECT_TRUE(files.AppendRecord(nul.value(), "record\r\n"));
    // A device handle is not bound to its mode as a file's is: this one was opened for append, yet
    // reading it gives the end of the text rather than accessDenied.
    EXPECT_EQ(files.ReadLine(nul.value()).value(), std::nullopt);
    EXPECT_TRUE(files.Close(nul.value()));
    EXPECT_EQ(Outcome(ReadDosFile(files, "CON")), "=");
    EXPECT_EQ(console, "to the screen+more");
    EXPECT_EQ(printer, "a page+next");
    EXPECT_TRUE(fs::is_empty(DriveC()));
}

TEST_F(SimFilesTest, APrinterThatFailsFailsTheWrite) {
    SimFiles& files = Files();
    files.SetPrinterSink([](std::string_view) { return false; });
    auto printer = files.Open("PRN", OpenMode::output);
    ASSERT_TRUE(printer.ok());
    // The sink's false return comes back from the Write itself as ioError. The handle stays open
    // after it and still closes normally.
    const platform::FileStatus written = files.Write(printer.value(), "a page");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), FileError::ioError);
    EXPECT_TRUE(files.Close(printer.value()).ok());
}

TEST_F(SimFilesTest, HandlesAreLimitedAndClosedWithTheProgram) {
    WriteHostFile(DriveC() / "IN.TXT", "line\r\n");
    SimFiles& files = Files();
    std::vector<FileHandle> handles;
    for (int i = 0; i < SimFiles::kOpenFileLimit; ++i) {
        // Files and devices alternate to show that a device takes up a handle just as a file does.
        auto handle = files.Open(i % 2 == 0 ? "IN.TXT" : "NUL", OpenMode::input);
        ASSERT_TRUE(handle) << i;
        EXPECT_EQ(handle.value().id, SimFiles::kFirstHandle + i);
        handles.push_back(handle.value());
    }
    EXPECT_EQ(files.Open("IN.TXT", OpenMode::input).error(), FileError::tooManyOpenFiles);
    EXPECT_EQ(files.Open("NEW.TXT", OpenMode::output).error(), FileError::tooManyOpenFiles);
    // The limit must be checked before the host file is made; otherwise a refused open for output
    // would leave an empty file behind, or truncate an existing one.
    EXPECT_FALSE(fs::exists(DriveC() / "NEW.TXT"));
    ASSERT_TRUE(files.Close(handles[3]));
    EXPECT_EQ(files.Close(handles[3]).error(), FileError::invalidHandle);
    EXPECT_EQ(files.ReadLine(handles[3]).error(), FileError::invalidHandle);
    auto reused = files.Open("IN.TXT", OpenMode::input);
    ASSERT_TRUE(reused);
    // Only the slot of handles[3] is free at this point, so the new handle has to get the same
    // number.
    EXPECT_EQ(reused.value(), handles[3]);
    // Every slot is in use here, so the numbers refused are those outside the table; the last one
    // is the first number past its end.
    for (int id : {-1, 0, 4, SimFiles::kFirstHandle + SimFiles::kOpenFileLimit}) {
        EXPECT_EQ(files.Read(FileHandle{id}, 1).error(), FileError::invalidHandle) << id;
        EXPECT_EQ(files.Write(FileHandle{id}, "x").error(), FileError::invalidHandle) << id;
    }
    EXPECT_EQ(files.OpenFileCount(), SimFiles::kOpenFileLimit);
    files.CloseAll();
    EXPECT_EQ(files.OpenFileCount(), 0);
    EXPECT_EQ(files.ReadLine(handles[0]).error(), FileError::invalidHandle);
}

TEST_F(SimFilesTest, ReplaceKeepsTheOldFileUntilClose) {
    WriteHostFile(DriveC() / "Report.Rpt", "old report");
    SimFiles& files = Files();
    auto handle = files.Open("REPORT.RPT", OpenMode::replace);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(files.Write(handle.value(), "new "));
    ASSERT_TRUE(files.Write(handle.value(), "report"));
    // While the replacement is open, a reader of the same name still gets the complete old file,
    // never the part written so far.
    EXPECT_EQ(Outcome(ReadDosFile(files, "report.rpt")), "=old report");
    ASSERT_TRUE(files.Close(handle.value()));
    // The tree must hold this one file under its old spelling, so anything left over from the
    // replacement would fail the test too.
    const std::map<std::string, std::string> expected = {{"Report.Rpt", "new report"}};
    EXPECT_EQ(HostTree(DriveC()), expected);
}

TEST_F(SimFilesTest, ANewReplacedFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    WriteHostFile(DriveC() / "Own.Rpt", "old report");
    fs::permissions(DriveC() / "Own.Rpt", fs::perms(0640));
    SimFiles& files = Files();
    // The masks give a new file 0644, 0600 and 0664, that is 0666 without the masked bits. Own.Rpt
    // must stay at 0640 under each; mask 077 is the telling one, as applying it would leave 0600.
    for (const mode_t umask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(umask);
        // The mask belongs to the whole process and umask returns the previous one, which is put
        // back after the two files are written so that later tests are not affected.
        const mode_t before = ::umask(umask);
        for (const char* name : {"NEW.RPT", "OWN.RPT"}) {
            auto handle = files.Open(name, OpenMode::replace);
            ASSERT_TRUE(handle);
            ASSERT_TRUE(files.Write(handle.value(), "report"));
            ASSERT_TRUE(files.Close(handle.value()));
        }
        ::umask(before);
        struct stat created {};
        struct stat own {};
        ASSERT_EQ(::stat((DriveC() / "NEW.RPT").c_str(), &created), 0);
        ASSERT_EQ(::stat((DriveC() / "Own.Rpt").c_str(), &own), 0);
        EXPECT_EQ(created.st_mode & 0777, 0666 & ~umask);
        EXPECT_EQ(own.st_mode & 0777, 0640u);
        // Removed so that the next pass creates it anew; an existing NEW.RPT would keep its mode
        // and hide the effect of the next mask.
        fs::remove(DriveC() / "NEW.RPT");
    }
}

TEST_F(SimFilesTest, ReplacementsNotClosedAreDroppedWithTheProgram) {
    WriteHostFile(DriveC() / "Report.Rpt", "old report");
    SimFiles& files = Files();
    auto replaced = files.Open("REPORT.RPT", OpenMode::replace);
    auto created = files.Open("NEW.RPT", OpenMode::replace);
    ASSERT_TRUE(replaced && created);
    ASSERT_TRUE(files.Write(replaced.value(), "half"));
    // A replacement of a name that did not exist stays invisible until it is closed, so a reader
    // finds no file rather than an empty or partial one.
    EXPECT_EQ(Outcome(ReadDosFile(files, "NEW.RPT")), Failed(FileError::fileNotFound));
    // CloseAll drops open replacements, where Close would put them in place: the old report stays
    // and NEW.RPT never appears.
    files.CloseAll();
    const std::map<std::string, std::string> expected = {{"Report.Rpt", "old report"}};
    EXPECT_EQ(HostTree(DriveC()), expected);
}

TEST_F(SimFilesTest, AppendRecordStartsAFreshLineAfterATornOne) {
    // Only a full CR LF counts as a finished line. A file ending in a lone LF or CR gets a CR LF
    // before the record, as any torn line does, so "cr only\r" becomes "cr only\r\r\nrec\r\n". An
    // empty file gets nothing in front, and the single byte "t" covers a file shorter than the
    // two-byte line end looked for.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "rec\r\n"},
        {"done\r\n", "done\r\nrec\r\n"},
        {"torn", "torn\r\nrec\r\n"},
        {"t", "t\r\nrec\r\n"},
        {"lf only\n", "lf only\n\r\nrec\r\n"},
        {"cr only\r", "cr only\r\r\nrec\r\n"},
    };
    SimFiles& files = Files();
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(::testing::PrintToString(before));
        WriteHostFile(DriveC() / "SHARED.DAT", before);
        auto handle = files.Open("shared.dat", OpenMode::append);
        ASSERT_TRUE(handle);
        ASSERT_TRUE(files.AppendRecord(handle.value(), "rec\r\n"));
        ASSERT_TRUE(files.Close(handle.value()));
        EXPECT_EQ(ReadHostFile(DriveC() / "SHARED.DAT"), after);
    }
}

}  // namespace
}  // namespace horvil::sim::testing
