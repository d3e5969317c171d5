/*
 * Runs Copy against in-memory files and checks the error level, the exact screen text and the
 * files afterwards. The fixture starts with one source file in C:\Y2K, which is also the current
 * directory, so bare names and relative paths resolve there. Failure tests also check that nothing
 * was created or changed.
 */
#include "platform/sim/command/command_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/in_memory_files.h"

namespace horvil::sim {
namespace {

using horvil::testing::FakeGate;
using horvil::testing::FakeScreen;
using horvil::testing::InMemoryFiles;

// Every byte value, line ends and a Ctrl-Z in the middle: a copy must keep
// them all.
std::string AllBytes() {
    // The text comes to 288 bytes: 256 values, CR LF, Ctrl-Z, 27 characters and CR LF. A copy that
    // treated the data as text could stop at the 1Ah or alter the line ends.
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes + "\r\n\x1A after the end-of-file mark\r\n";
}

class CopyTest : public ::testing::Test {
protected:
    CopyTest() {
        files.AddDrive('A');
        files.AddDirectory("C:\\Y2K");
        files.AddDirectory("C:\\TEMP");
        files.Put("C:\\Y2K\\HORVIL.EXE", AllBytes());
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and gtest
        // does not allow that in a constructor.
        EXPECT_TRUE(files.ChangeDirectory("\\Y2K").ok());
    }
    int Copy(std::string_view arguments) { return RunCopyCommand(files, screen, arguments); }

    // Declared before files and screen, which are both built from it.
    FakeGate gate;
    InMemoryFiles files{gate.gate};
    FakeScreen screen{gate.gate};
};

// Spelled out again here, since the command keeps its own texts in an unnamed namespace.
constexpr std::string_view kCopied = "        1 file(s) copied\n";
constexpr std::string_view kNoneCopied = "        0 file(s) copied\n";

TEST_F(CopyTest, CopiesTheBytesExactlyToEveryFormOfDestination) {
    struct Case {
        const char* arguments;
        const char* created;
    };
    const Case cases[] = {
        {"C:\\Y2K\\HORVIL.EXE C:\\TEMP", "C:\\TEMP\\HORVIL.EXE"},    // existing directory
        {"C:\\Y2K\\Horvil.exe C:\\Temp\\", "C:\\TEMP\\HORVIL.EXE"},  // closing backslash
        {"Horvil.Exe C:\\TEMP\\Copy.Bin", "C:\\TEMP\\COPY.BIN"},     // a file name
        {"..\\Y2K\\HORVIL.EXE ..\\TEMP", "C:\\TEMP\\HORVIL.EXE"},    // relative paths
        {"C:\\Y2K\\HORVIL.EXE A:", "A:\\HORVIL.EXE"},                // a drive alone
        {"C:\\Y2K\\HORVIL.EXE C:\\", "C:\\HORVIL.EXE"},              // the root
        {"/B HORVIL.EXE /V OTHER.EXE /Y", "C:\\Y2K\\OTHER.EXE"},     // switches
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Each case gets its own files, because a copy left by an earlier case would make the
        // Exists check pass for nothing.
        InMemoryFiles fresh{gate.gate};
        fresh.AddDrive('A');
        fresh.AddDirectory("C:\\Y2K");
        fresh.AddDirectory("C:\\TEMP");
        fresh.Put("C:\\Y2K\\HORVIL.EXE", AllBytes());
        ASSERT_TRUE(fresh.ChangeDirectory("\\Y2K").ok());
        FakeScreen shown{gate.gate};
        EXPECT_EQ(RunCopyCommand(fresh, shown, c.arguments), kCopyDone);
        EXPECT_EQ(shown.transcript(), kCopied);
        ASSERT_TRUE(fresh.Exists(c.created));
        EXPECT_EQ(fresh.Content(c.created), AllBytes());
        // Two files are the source and its copy; a third would mean that the target was also
        // created under another name.
        EXPECT_EQ(fresh.Contents().size(), 2u);
        // Telling a directory from a file leaves the current places alone.
        EXPECT_EQ(fresh.CurrentDrive(), 'C');
        EXPECT_EQ(fresh.CurrentDirectory('C').value(), "\\Y2K");
        EXPECT_EQ(fresh.CurrentDirectory('A').value(), "\\");
    }
}

TEST_F(CopyTest, ReplacesAnExistingFileWhole) {
    // Longer than the 288 bytes that replace it, so an overwrite that did not shorten the file
    // would leave x's at the end.
    files.Put("C:\\TEMP\\HORVIL.EXE", std::string(5000, 'x'));
    EXPECT_EQ(Copy("HORVIL.EXE C:\\TEMP"), kCopyDone);
    EXPECT_EQ(files.Content("C:\\TEMP\\HORVIL.EXE"), AllBytes());
}

TEST_F(CopyTest, NamesWithShellCharactersThatDosHoldsAreCopiedAsNames) {
    // These characters mean something to a host shell but are legal in DOS names, so each must
    // come through as plain text.
    for (const char* name : {"A&B.TXT", "$(TOUCH).TXT", "`ID`.TXT", "$HOME", "A'B.TXT"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string("C:\\Y2K\\") + name;
        files.Put(source, std::string("bytes of ") + name);
        screen.ClearTranscript();
        EXPECT_EQ(Copy(source + " C:\\TEMP"), kCopyDone);
        EXPECT_EQ(screen.transcript(), kCopied);
        EXPECT_EQ(files.Content(std::string("C:\\TEMP\\") + name), std::string("bytes of ") + name);
    }
}

TEST_F(CopyTest, NamesThatDosRefusesCreateNothing) {
    struct Case {
        const char* arguments;
        const char* output;
    };
    // A drive folder may hold these names, though no DOS path reaches them;
    // the command must not pass them on.
    files.Put("C:\\Y2K\\A;B.TXT", "semicolon");
    files.Put("C:\\Y2K\\A|B.TXT", "pipe");
    files.Put("C:\\Y2K\\A>B.TXT", "greater");
    files.Put("C:\\Y2K\\MY FILE.TXT", "blank");
    // A blank splits a name in two: "MY FILE.TXT C:\TEMP" makes three names, and the third,
    // C:\TEMP, is the one reported. A bad source is called not found, a bad target an invalid
    // name.
    const Case cases[] = {
        {"A;B.TXT C:\\TEMP", "File not found - A;B.TXT\n        0 file(s) copied\n"},
        {"A|B.TXT C:\\TEMP", "File not found - A|B.TXT\n        0 file(s) copied\n"},
        {"A>B.TXT C:\\TEMP", "File not found - A>B.TXT\n        0 file(s) copied\n"},
        {"HORVIL.EXE C:\\TEMP\\X>Y.EXE", "Invalid file name\n        0 file(s) copied\n"},
        {"HORVIL.EXE C:\\TEMP\\X|rm.EXE", "Invalid file name\n        0 file(s) copied\n"},
        {"HORVIL.EXE C:\\TEMP\\X;Y.EXE", "Invalid file name\n        0 file(s) copied\n"},
        {"MY FILE.TXT C:\\TEMP", "Too many parameters - C:\\TEMP\n"},
        {"HORVIL.EXE C:\\TEMP\\NEW FILE.EXE", "Too many parameters - FILE.EXE\n"},
        {"HORVIL.EXE+HORVIL.EXE C:\\TEMP",
         "File not found - HORVIL.EXE+HORVIL.EXE\n"
         "        0 file(s) copied\n"},
    };
    // The whole contents are compared after each case, so a file created, emptied or changed on
    // the way to the error would show.
    const auto before = files.Contents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        screen.ClearTranscript();
        EXPECT_EQ(Copy(c.arguments), kCopyFailed);
        EXPECT_EQ(screen.transcript(), c.output);
        EXPECT_EQ(files.Contents(), before);
    }
    // Checks that the refusal came early enough: a bad name must not even reach an attempt to open
    // it.
    for (const auto& opened : files.opened()) {
        EXPECT_EQ(opened.find_first_of(";|> "), std::string::npos) << opened;
    }
}

TEST_F(CopyTest, MissingSourceCopiesNothing) {
    EXPECT_EQ(Copy("NOPE.TXT C:\\TEMP"), kCopyFailed);
    EXPECT_EQ(screen.transcript(),
              std::string("File not found - NOPE.TXT\n") + std::string(kNoneCopied));
    EXPECT_FALSE(files.Exists("C:\\TEMP\\NOPE.TXT"));
    screen.ClearTranscript();
    // A missing folder in the source path gives the same message as a missing file, with the name
    // as it was typed.
    EXPECT_EQ(Copy("C:\\NODIR\\HORVIL.EXE C:\\TEMP"), kCopyFailed);
    EXPECT_EQ(screen.transcript(),
              std::string("File not found - C:\\NODIR\\HORVIL.EXE\n") + std::string(kNoneCopied));
    screen.ClearTranscript();
    EXPECT_EQ(Copy("C:\\TEMP C:\\Y2K"), kCopyFailed);  // a directory is no file
    EXPECT_EQ(screen.transcript(),
              std::string("File not found - C:\\TEMP\n") + std::string(kNoneCopied));
}

TEST_F(CopyTest, CopyOntoItselfLeavesTheFileAlone) {
    // Five spellings of one target: none at all, the current directory, other letter case, a path
    // through the parent, and a drive alone, which means the current directory of that drive.
    for (const char* arguments : {"HORVIL.EXE", "HORVIL.EXE .", "horvil.exe C:\\y2k\\HORVIL.exe",
                                  "C:\\Y2K\\HORVIL.EXE ..\\Y2K\\", "HORVIL.EXE C:"}) {
        SCOPED_TRACE(arguments);
        screen.ClearTranscript();
        EXPECT_EQ(Copy(arguments), kCopyFailed);
        EXPECT_EQ(screen.transcript(),
                  std::string("File cannot be copied onto itself\n") + std::string(kNoneCopied));
        EXPECT_EQ(files.Content("C:\\Y2K\\HORVIL.EXE"), AllBytes());
    }
}

TEST_F(CopyTest, NoDestinationMeansTheCurrentDirectory) {
    // Moves away from the source's folder; from \Y2K the same command would be a copy onto itself.
    ASSERT_TRUE(files.ChangeDirectory("\\TEMP").ok());
    EXPECT_EQ(Copy("\\Y2K\\HORVIL.EXE"), kCopyDone);
    EXPECT_EQ(files.Content("C:\\TEMP\\HORVIL.EXE"), AllBytes());
}

TEST_F(CopyTest, FailedWriteLeavesNoPartialFile) {
    // The source has 288 bytes, so the write fails partway, after the target was created; the
    // partial file must then be removed.
    files.LimitFileSize(100);
    EXPECT_EQ(Copy("HORVIL.EXE C:\\TEMP"), kCopyFailed);
    EXPECT_EQ(screen.transcript(),
              std::string("Insufficient disk space\n") + std::string(kNoneCopied));
    EXPECT_FALSE(files.Exists("C:\\TEMP\\HORVIL.EXE"));
}

TEST_F(CopyTest, MissingDestinationDirectory) {
    // The closing backslash makes this a folder without a check, so the error comes from the copy
    // and reads "Path not found".
    EXPECT_EQ(Copy("HORVIL.EXE C:\\NODIR\\"), kCopyFailed);
    EXPECT_EQ(screen.transcript(), std::string("Path not found\n") + std::string(kNoneCopied));
    EXPECT_EQ(files.Contents().size(), 1u);
}

TEST_F(CopyTest, ParameterErrors) {
    EXPECT_EQ(Copy(""), kCopyFailed);
    EXPECT_EQ(Copy("HORVIL.EXE C:\\TEMP /Q"), kCopyFailed);
    // The screen is not cleared between the two calls, so both messages stand here. Neither has
    // the line with the count, which parameter errors leave out.
    EXPECT_EQ(screen.transcript(), "Required parameter missing\nInvalid switch - /Q\n");
    EXPECT_EQ(files.Contents().size(), 1u);
}

}  // namespace
}  // namespace horvil::sim
