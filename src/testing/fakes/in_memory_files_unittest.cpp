/*
 * Tests the in-memory file system that a FakePc carries, through the same calls a DOS program
 * makes (open, read, write, rename, change directory) and through helpers that belong to the
 * tests. Put lays down content without a platform call; OpenOk and Lines then drive the handle
 * calls, and Content, Paths and Exists look at the result. What is stored lives in the fixture's
 * FakePc, so a case starts from an empty file system whose current directory is C:\Y2K. Failures
 * are checked by their FileError code, whether they come from a bad path, a wrong mode or a fault
 * set up in advance.
 */
#include "testing/fakes/in_memory_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil::testing {
namespace {

using platform::FileError;
using platform::FileHandle;
using platform::OpenMode;

class InMemoryFilesTest : public ::testing::Test {
protected:
    // Relative names in the cases resolve from here: a Put of "Horvil.Log" lands at
    // C:\Y2K\Horvil.Log.
    InMemoryFilesTest() { files.SetCurrent('C', "\\Y2K"); }

    // A failed open is recorded with EXPECT, so the case runs on with a default FileHandle; later
    // calls on that handle then add failures of their own.
    FileHandle OpenOk(std::string_view path, OpenMode mode) {
        auto opened = files.Open(path, mode);
        EXPECT_TRUE(opened.ok()) << path;
        return opened.ok() ? opened.value() : FileHandle{};
    }
    // Reads to the end of the file, which ReadLine reports as a success holding no value. An empty
    // line is a value holding "", so it is kept and does not end the loop. A read error ends the
    // loop too, without being reported here.
    std::vector<std::string> Lines(std::string_view path) {
        std::vector<std::string> out;
        const FileHandle h = OpenOk(path, OpenMode::input);
        for (;;) {
            auto line = files.ReadLine(h);
            if (!line.ok() || !line.value()) {
                break;
            }
            out.push_back(*line.value());
        }
        EXPECT_TRUE(files.Close(h).ok());
        return out;
    }

    FakePc fake;
    // Bound to a member of fake, so it has to be declared after it; the constructor body already
    // uses it.
    InMemoryFiles& files = fake.files;
};

TEST_F(InMemoryFilesTest, PathsResolveWithoutRegardToCaseAndKeepTheirSpelling) {
    files.Put("Horvil.Log", "x");
    EXPECT_TRUE(files.Exists("C:\\Y2K\\HORVIL.LOG"));
    EXPECT_TRUE(files.Exists("c:\\y2k\\horvil.log"));
    EXPECT_TRUE(files.Exists("\\Y2K\\Horvil.Log"));
    // A drive without a backslash after it means that drive's current directory, so this is
    // C:\Y2K\Horvil.Log again.
    EXPECT_TRUE(files.Exists("C:Horvil.Log"));
    // From C:\Y2K the ".." climbs to the root, "Y2K" goes down again and "." stays where it is.
    EXPECT_TRUE(files.Exists("..\\Y2K\\.\\Horvil.Log"));
    EXPECT_TRUE(files.Exists("C:/Y2K/Horvil.Log"));
    EXPECT_TRUE(files.Exists("\\..\\..\\Y2K\\Horvil.Log")) << "never above the root";
    // The spelling comes from the Put; the lookups above in other cases leave it alone.
    EXPECT_EQ(files.Paths(), (std::vector<std::string>{"C:\\Y2K\\Horvil.Log"}));
}

TEST_F(InMemoryFilesTest, OpenFailuresNameTheirCause) {
    files.Put("C:\\Y2K\\Here.Txt", "");
    struct Case {
        const char* path;
        OpenMode mode;
        FileError error;
    };
    // A missing file in a directory that exists is fileNotFound, while a missing directory is
    // pathNotFound for reading and writing alike. Drive A: is invalid because no case here adds
    // it, and a directory, the root included, is refused with accessDenied.
    for (const Case& c : {Case{"Missing.Txt", OpenMode::input, FileError::fileNotFound},
                          Case{"C:\\NoDir\\A.Txt", OpenMode::input, FileError::pathNotFound},
                          Case{"C:\\NoDir\\A.Txt", OpenMode::output, FileError::pathNotFound},
                          Case{"A:\\A.Txt", OpenMode::input, FileError::invalidDrive},
                          Case{"C:\\Y2K", OpenMode::input, FileError::accessDenied},
                          Case{"C:\\", OpenMode::output, FileError::accessDenied},
                          Case{"Here.Txt", OpenMode::createNew, FileError::fileExists},
                          Case{"A*.Txt", OpenMode::input, FileError::invalidName}}) {
        auto opened = files.Open(c.path, c.mode);
        ASSERT_FALSE(opened.ok()) << c.path;
        EXPECT_EQ(opened.error(), c.error) << c.path;
    }
    // A refused open must not leave a handle counted as open.
    EXPECT_EQ(files.openHandles(), 0u);
}

TEST_F(InMemoryFilesTest, WriteModes) {
    files.Put("Old.Txt", "old\r\n");
    FileHandle h = OpenOk("Old.Txt", OpenMode::append);
    ASSERT_TRUE(files.Write(h, "more\r\n").ok());
    EXPECT_EQ(files.Content("Old.Txt"), "old\r\nmore\r\n") << "appends reach the file at once";
    ASSERT_TRUE(files.Close(h).ok());

    // Output empties the file at Open: the content is already gone before the first Write.
    h = OpenOk("Old.Txt", OpenMode::output);
    EXPECT_EQ(files.Content("Old.Txt"), "") << "output truncates";
    ASSERT_TRUE(files.Write(h, "new").ok());
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("Old.Txt"), "new");

    // Replace collects what is written apart from the file and swaps it in at Close, unlike
    // output, which works on the file itself.
    h = OpenOk("Old.Txt", OpenMode::replace);
    ASSERT_TRUE(files.Write(h, "replaced").ok());
    EXPECT_EQ(files.Content("Old.Txt"), "new") << "the old content stays until Close";
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("Old.Txt"), "replaced");

    // With no old file to keep, replace still shows nothing under the name until Close, and
    // closing without a Write leaves a file there.
    h = OpenOk("Fresh.Txt", OpenMode::replace);
    EXPECT_FALSE(files.Exists("Fresh.Txt"));
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_TRUE(files.Exists("Fresh.Txt"));

    h = OpenOk("New.Txt", OpenMode::createNew);
    ASSERT_TRUE(files.Write(h, "n").ok());
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("New.Txt"), "n");

    // A refused Write leaves the handle open, so the first Close succeeds; the second finds the
    // handle already given up.
    h = OpenOk("New.Txt", OpenMode::input);
    EXPECT_EQ(files.Write(h, "x").error(), FileError::accessDenied);
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Close(h).error(), FileError::invalidHandle);
}

TEST_F(InMemoryFilesTest, ReadLineTakesCrLfLfAndStopsAtCtrlZ) {
    // Two line ends in a row give an empty line, and the text after the last line end counts as a
    // line although nothing ends it.
    files.Put("Lines.Txt", "one\r\ntwo\nthree\r\n\r\nlast");
    EXPECT_EQ(Lines("Lines.Txt"), (std::vector<std::string>{"one", "two", "three", "", "last"}));
    // The literal is split after \x1A because a hex escape takes in all hex digits that follow,
    // and the "af" of "after" would become part of it. The "b" before the Ctrl-Z still comes back
    // as a line.
    files.Put("Z.Txt",
              "a\r\nb\x1A"
              "after\r\n");
    EXPECT_EQ(Lines("Z.Txt"), (std::vector<std::string>{"a", "b"}));
    // Ctrl-Z right after a line end adds no empty line: the file ends after "a".
    files.Put("Z2.Txt",
              "a\r\n\x1A"
              "after\r\n");
    EXPECT_EQ(Lines("Z2.Txt"), (std::vector<std::string>{"a"}));
    files.Put("Empty.Txt", "");
    EXPECT_TRUE(Lines("Empty.Txt").empty());
}

TEST_F(InMemoryFilesTest, AppendRecordStartsOnAFreshLine) {
    // The content ends without a line end, so the first record has to bring one before itself. The
    // second record finds the file ending in CR LF and adds nothing in front.
    files.Put("Horvil.Dat", "\"first\"");
    const FileHandle h = OpenOk("Horvil.Dat", OpenMode::append);
    ASSERT_TRUE(files.AppendRecord(h, "\"second\"\r\n").ok());
    ASSERT_TRUE(files.AppendRecord(h, "\"third\"\r\n").ok());
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("Horvil.Dat"), "\"first\"\r\n\"second\"\r\n\"third\"\r\n");
    // Two records come to two commits, so the line end added before the first is not a commit of
    // its own.
    EXPECT_EQ(files.Commits("Horvil.Dat"), 2);
}

TEST_F(InMemoryFilesTest, RenameAndDelete) {
    files.Put("C:\\AUTOEXEC.BAT", "mine");
    files.Put("C:\\~Autoexe.Y2k", "backup");
    // Rename does not overwrite: while the target exists it is refused, and the caller has to
    // delete the target first, as the next lines do.
    EXPECT_EQ(files.Rename("C:\\AUTOEXEC.BAT", "C:\\~Autoexe.Y2k").error(),
              FileError::accessDenied);
    EXPECT_TRUE(files.Delete("C:\\~AUTOEXE.Y2K").ok());
    EXPECT_TRUE(files.Rename("C:\\AUTOEXEC.BAT", "C:\\~Autoexe.Y2k").ok());
    EXPECT_FALSE(files.Exists("C:\\AUTOEXEC.BAT"));
    EXPECT_EQ(files.Content("C:\\~autoexe.y2k"), "mine");
    // The file takes the spelling of the new name given to Rename.
    EXPECT_EQ(files.Paths(), (std::vector<std::string>{"C:\\~Autoexe.Y2k"}));
    EXPECT_EQ(files.Rename("C:\\Gone.Bat", "C:\\X.Bat").error(), FileError::fileNotFound);
    EXPECT_EQ(files.Delete("C:\\Gone.Bat").error(), FileError::fileNotFound);
}

TEST_F(InMemoryFilesTest, RenamingADirectoryMovesWhatItHolds) {
    files.Put("C:\\Reports\\Old\\R1.Rpt", "r1");
    files.Put("C:\\Reports\\R2.Rpt", "r2");
    // Opened before the rename, so that the handle has to follow the file to its new path.
    const FileHandle h = OpenOk("C:\\Reports\\R2.Rpt", OpenMode::input);
    EXPECT_TRUE(files.Rename("C:\\REPORTS", "C:\\Archive").ok());
    EXPECT_EQ(files.Paths(),
              (std::vector<std::string>{"C:\\Archive\\Old\\R1.Rpt", "C:\\Archive\\R2.Rpt"}));
    EXPECT_TRUE(files.DirectoryExists("C:\\ARCHIVE\\OLD"));
    EXPECT_FALSE(files.DirectoryExists("C:\\Reports"));
    EXPECT_EQ(*files.ReadLine(h).value(), "r2") << "an open file goes with its name";
    EXPECT_TRUE(files.Close(h).ok());
    // A directory cannot be moved to a place inside itself.
    EXPECT_EQ(files.Rename("C:\\Archive", "C:\\Archive\\Old\\Inner").error(),
              FileError::accessDenied);
}

TEST_F(InMemoryFilesTest, CurrentDriveAndDirectories) {
    files.AddDrive('A');
    files.AddDirectory("A:\\Reports\\Old");
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(files.CurrentDirectory().value(), "\\Y2K");
    // A drive keeps a current directory of its own, which starts at the root.
    EXPECT_EQ(files.CurrentDirectory('A').value(), "\\");
    EXPECT_TRUE(files.ChangeDirectory("a:\\reports").ok());
    EXPECT_EQ(files.CurrentDirectory('A').value(), "\\REPORTS") << "shown in upper case";
    EXPECT_EQ(files.CurrentDrive(), 'C') << "a directory change keeps the drive";
    EXPECT_EQ(files.ChangeDirectory("A:\\Nowhere").error(), FileError::pathNotFound);
    EXPECT_TRUE(files.ChangeDrive('a').ok());
    // Relative to drive A:, now current, and to its directory \Reports set above, so the file
    // lands in A:\Reports\Old.
    files.Put("Old\\R.Rpt", "r");
    EXPECT_TRUE(files.Exists("A:\\Reports\\Old\\R.Rpt"));
    EXPECT_EQ(files.ChangeDrive('Q').error(), FileError::invalidDrive);
    EXPECT_EQ(files.CurrentDirectory('Q').error(), FileError::invalidDrive);
}

TEST_F(InMemoryFilesTest, ForcedFailures) {
    files.Put("A.Txt", "a");
    // The fault is used up by one call: the Open below fails and the one after it succeeds.
    files.FailNext(FileOperation::open, FileError::tooManyOpenFiles);
    EXPECT_EQ(files.Open("A.Txt", OpenMode::input).error(), FileError::tooManyOpenFiles);
    const FileHandle h = OpenOk("A.Txt", OpenMode::append);
    // The hook stays in place and is asked about the operations that follow. An error makes the
    // call fail with it; nullopt lets the call go on, which is why Close still works after the
    // failed Write.
    files.faultHook = [](FileOperation operation, std::string_view) -> std::optional<FileError> {
        if (operation == FileOperation::write) {
            return FileError::diskFull;
        }
        return std::nullopt;
    };
    EXPECT_EQ(files.Write(h, "b").error(), FileError::diskFull);
    EXPECT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("A.Txt"), "a");
}

TEST_F(InMemoryFilesTest, TheTestsOwnViewsAndSettings) {
    // Names a DOS path never reaches, as a drive folder may hold them.
    files.Put("C:\\Y2K\\A;B.TXT", "semicolon");
    EXPECT_TRUE(files.Exists("C:\\Y2K\\A;B.TXT"));
    // Open checks the name as DOS would and refuses the semicolon, although Put stored the file
    // and Exists finds it.
    EXPECT_EQ(files.Open("C:\\Y2K\\A;B.TXT", OpenMode::input).error(), FileError::invalidName);
    // Put adds the directories on the way; they stay when their files go.
    files.Put("C:\\Temp\\Deep\\X.Txt", "x");
    EXPECT_TRUE(files.Delete("C:\\TEMP\\DEEP\\X.TXT").ok());
    EXPECT_TRUE(files.DirectoryExists("C:\\Temp\\Deep"));
    EXPECT_EQ(files.Contents(),
              (std::map<std::string, std::string>{{"C:\\Y2K\\A;B.TXT", "semicolon"}}));
    // Every path given to Open, as given, whatever came of it.
    EXPECT_EQ(files.opened(), (std::vector<std::string>{"C:\\Y2K\\A;B.TXT"}));
    // A file may grow up to the limit and no further.
    files.LimitFileSize(4);
    // The limit is on the size of the file, not of one write: four bytes fit, and a single byte
    // more is refused without changing the content.
    const FileHandle h = OpenOk("Small.Txt", OpenMode::output);
    EXPECT_TRUE(files.Write(h, "1234").ok());
    EXPECT_EQ(files.Write(h, "5").error(), FileError::diskFull);
    EXPECT_TRUE(files.Close(h).ok());
    EXPECT_EQ(files.Content("Small.Txt"), "1234");
}

TEST_F(InMemoryFilesTest, EveryCallPassesTheGate) {
    using namespace std::chrono_literals;
    int ticks = 0;
    // A file operation now takes 500 ms of virtual time. Open and Close together make 1000 ms, so
    // no tick has come after the Open and one has after the Close. If Put cost time as well, the
    // tick would already come at the Open.
    fake.time.SetCost(platform::CallKind::fileOperation, 500ms);
    fake.pc().StartTicks([&] { ++ticks; });
    files.Put("A.Txt", "a");  // a test helper: no platform call
    EXPECT_EQ(ticks, 0);
    const FileHandle h = OpenOk("A.Txt", OpenMode::input);
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(files.Close(h).ok());
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace horvil::testing
