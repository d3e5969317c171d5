/*
 * Runs whole batch files through the command interpreter on a simulated machine and checks what is
 * left behind: the screen transcript, the programs started, the environment and the current
 * directories. A test puts its files in place first and then boots; whileRunning, where set,
 * changes the batch file while the started program runs. The last test uses the line reader alone,
 * without an interpreter.
 */
#include "platform/sim/command/batch_file.h"

#include <gtest/gtest.h>

#include "platform/program_end.h"
#include "platform/sim/command/command_interpreter.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/in_memory_files.h"
#include "testing/sim/command_machine.h"

namespace horvil::sim {
namespace {

using horvil::testing::FakeGate;
using horvil::testing::InMemoryFiles;

// Every line gets a CR LF, the last one too, so the size of the text is also the byte offset
// behind its last line.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Inside this namespace plain "testing" is horvil::testing, so GoogleTest's base needs the leading
// colons. The machine base supplies files, commands, screen and the rest; a second Boot in one
// test goes on with the same machine.
class BatchTest : public ::testing::Test, public testing::CommandMachine {
protected:
    int Boot() { return commands.Run("C:\\AUTOEXEC.BAT"); }
};

TEST_F(BatchTest, SmallAutoexecRunsEveryKindOfLine) {
    files.AddDirectory("A:\\DATA");
    files.Put("C:\\AUTOEXEC.BAT",
              Lines({"@echo off", "Rem the machine's own start", "Set Y2KXORG=TRUE", ":START",
                     "a:", "cd \\DATA", "c:", "cd \\Y2K", "Horvil.exe /AQ REPORT1.RPT",
                     "mode con: cols=80", "echo done"}));
    EXPECT_EQ(Boot(), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].programPath, "C:\\Y2K\\Horvil.exe");
    EXPECT_EQ(started[0].commandTail, " /AQ REPORT1.RPT");
    EXPECT_EQ(started[0].environment,
              (EnvironmentBlock{{"COMSPEC", "C:\\COMMAND.COM"}, {"Y2KXORG", "TRUE"}}));
    // The "mode" line finds no program and gives the message, yet the batch goes on, and the
    // result is that of the last line.
    EXPECT_EQ(screen.transcript(), "Bad command or file name\ndone\n");
    EXPECT_EQ(environment.Get("Y2KXORG"), "TRUE");
    EXPECT_EQ(files.CurrentDrive(), 'C');
    // Each drive keeps its own directory: "cd \DATA" ran while A: was current, and going back to
    // C: left it alone.
    EXPECT_EQ(files.CurrentDirectory('A').value(), "\\DATA");
    EXPECT_EQ(files.CurrentDirectory('C').value(), "\\Y2K");
}

TEST_F(BatchTest, LinesAreShownAfterThePromptUntilEchoIsOff) {
    files.Put("C:\\AUTOEXEC.BAT",
              Lines({"rem first", "  cd \\Y2K", ":label", "@rem hidden", "", "echo off",
                     "rem not shown", "echo on", "rem shown again", "@echo off"}));
    EXPECT_EQ(Boot(), 0);
    // The label, the empty line and the "@" lines leave no trace. "echo on" is not shown because
    // echo was still off when it was read, and the prompt changes only on the line after "cd".
    EXPECT_EQ(screen.transcript(),
              "C:\\>rem first\n"
              "C:\\>cd \\Y2K\n"
              "C:\\Y2K>echo off\n"
              "C:\\Y2K>rem shown again\n");
}

TEST_F(BatchTest, GeneratedAutoexecWithFillerLinesRunsItsProgramLine) {
    std::string text =
        Lines({"@Rem Horvil created this temporary file.", "@Rem Created 1999-12-31 / 23:59:58",
               "@echo off", "rem Original autoexec.bat is renamed ~Autoexe.Y2k", "C:", "cd \\Y2K"});
    // Filler lines start with ":" and so are labels, skipped without being shown or run. Each
    // takes 66 bytes with its CR LF, 13200 for all 200, which the reader has to skip again before
    // it reaches the program line.
    const std::string filler(64, ':');
    for (int i = 0; i < 200; ++i) {
        text += filler + "\r\n";
    }
    const std::string program = "Horvil.exe /C /L -FB";
    text += program + "\r\n";
    ASSERT_GT(text.find(program), 13000u);
    files.Put("C:\\AUTOEXEC.BAT", text);
    EXPECT_EQ(Boot(), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].programPath, "C:\\Y2K\\Horvil.exe");
    EXPECT_EQ(started[0].commandTail, " /C /L -FB");
    EXPECT_EQ(screen.transcript(), "");
}

TEST_F(BatchTest, ProgramLineWithoutArgumentsKeepsItsBlank) {
    files.Put("C:\\AUTOEXEC.BAT",
              Lines({"@echo off", "cd \\Y2K", "Set Y2KXORG=TRUE", "Horvil.exe "}));
    EXPECT_EQ(Boot(), 0);
    ASSERT_EQ(started.size(), 1u);
    // Only blanks at the front of a line are dropped; the one behind the program name reaches the
    // program as its command tail.
    EXPECT_EQ(started[0].commandTail, " ");
}

TEST_F(BatchTest, ReplacedBatchFileGoesOnAtTheSameByteOffset) {
    // The program puts a short file in place of a long one: nothing is left
    // beyond the offset, so the batch ends.
    std::string generated = Lines({"@echo off", "cd \\Y2K"});
    for (int i = 0; i < 200; ++i) {
        generated += std::string(64, ':') + "\r\n";
    }
    generated += Lines({"Horvil.exe -FB", "echo generated file goes on"});
    files.Put("C:\\AUTOEXEC.BAT", generated);
    // The offset behind the program line is 20 + 13200 + 16 = 13236, while the new file has only
    // 36 bytes. The reader runs out while skipping, which is a normal end and not a missing file.
    whileRunning = [this] {
        files.Put("C:\\AUTOEXEC.BAT", Lines({"@echo off", "echo machine's own file"}));
    };
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(screen.transcript(), "");

    // A longer file goes on at the byte after the program line.
    const std::string first = Lines({"@echo off", "cd \\Y2K", "Horvil.exe"});
    files.Put("C:\\AUTOEXEC.BAT", first);
    // The offset is 11 + 9 + 12 = 32 bytes, so the new file starts with 30 x's and a CR LF.
    // Reading from its start would run the x's as a command. Echo stays off although the new file
    // never says so, because that state belongs to the running batch.
    whileRunning = [this, size = first.size()] {
        files.Put("C:\\AUTOEXEC.BAT", std::string(size, 'x').replace(size - 2, 2, "\r\n") +
                                          Lines({"echo read from the new file"}));
    };
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(screen.transcript(), "read from the new file\n");
}

TEST_F(BatchTest, DeletedBatchFileIsMissing) {
    files.Put("C:\\AUTOEXEC.BAT", Lines({"@echo off", "cd \\Y2K", "Horvil", "echo after"}));
    // A fatal assertion leaves only this lambda, not the test. The program line is the last one
    // read, so "echo after" is never seen and Boot gives the program's result.
    whileRunning = [this] { ASSERT_TRUE(files.Delete("C:\\AUTOEXEC.BAT").ok()); };
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(screen.transcript(), "Batch file missing\n");
}

TEST_F(BatchTest, BatchFileThatCannotBeReadIsMissing) {
    files.Put("C:\\AUTOEXEC.BAT", Lines({"echo never shown"}));
    // The file is there and only its first read fails, which must end the batch just as a failed
    // open does.
    files.FailNext(horvil::testing::FileOperation::read, platform::FileError::ioError);
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(screen.transcript(), "Batch file missing\n");
}

TEST_F(BatchTest, RestartLineNeverReturns) {
    files.Put("C:\\AUTOEXEC.BAT",
              Lines({"@echo off", "cd \\Y2K", "~Y2KBoot.Com", "echo not reached", "Horvil"}));
    // The restart is an exception that passes through RunBatchFile, so no later line is read.
    EXPECT_THROW(Boot(), platform::MachineRestart);
    EXPECT_EQ(memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    EXPECT_EQ(screen.transcript(), "");
    EXPECT_TRUE(started.empty());
}

TEST_F(BatchTest, CtrlZEndsTheFile) {
    // The text before Ctrl-Z on the same line still runs as a line; everything behind it is
    // ignored.
    files.Put("C:\\AUTOEXEC.BAT", "@echo off\r\necho one\r\necho two\x1A\r\necho three\r\n");
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(screen.transcript(), "one\ntwo\n");
}

TEST_F(BatchTest, LastLineWithoutLineEndAndBareLineFeeds) {
    // The last line ends with the file instead of a line feed and must still run.
    files.Put("C:\\AUTOEXEC.BAT", "@echo off\necho one\necho two");
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(screen.transcript(), "one\ntwo\n");
}

TEST_F(BatchTest, ParametersAndVariablesAreReplaced) {
    files.Put("C:\\Y2K\\RUN.BAT",
              Lines({"@echo off", "echo %0 [%1] [%2] [%3] 100%% %y2kxorg% %NONE%.", "cd \\Y2K",
                     "Horvil %1 %2"}));
    environment.Set("Y2KXORG", "TRUE");
    EXPECT_EQ(commands.Run("C:\\Y2K\\run /C,REPORT1.RPT"), 0);
    // %0 is the name as typed, without an extension. The comma separates like a blank, the absent
    // %3 and the unset variable become nothing, and the variable is found although its name is in
    // lower case.
    EXPECT_EQ(screen.transcript(), "C:\\Y2K\\run [/C] [REPORT1.RPT] [] 100% TRUE .\n");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].commandTail, " /C REPORT1.RPT");
}

TEST_F(BatchTest, AnotherBatchFileTakesThePlaceOfThisOne) {
    files.Put("C:\\Y2K\\SECOND.BAT", Lines({"@echo off", "echo in second"}));
    files.Put("C:\\AUTOEXEC.BAT", Lines({"@echo off", "call C:\\Y2K\\second", "echo after call",
                                         "C:\\Y2K\\second", "echo after chain"}));
    EXPECT_EQ(Boot(), 0);
    // With "call" the first batch goes on afterwards; without it the first batch has ended when
    // the second returns, so "echo after chain" is never read.
    EXPECT_EQ(screen.transcript(), "in second\nafter call\nin second\n");
}

TEST(BatchLineReaderTest, ReadsLinesOfAnyLength) {
    FakeGate gate;
    InMemoryFiles files{gate.gate};
    // Longer than four read chunks of 4096 bytes, so the line has to be put together from several
    // reads.
    const std::string longLine(20000, 'L');
    files.Put("C:\\LONG.BAT", longLine + "\r\n\r\nshort");
    BatchLineReader reader(files, "C:\\LONG.BAT");
    EXPECT_EQ(reader.NextLine(), longLine);
    // An empty line is an empty string, unlike the end of the file, which is no value at all.
    EXPECT_EQ(reader.NextLine(), "");
    EXPECT_EQ(reader.NextLine(), "short");
    EXPECT_EQ(reader.NextLine(), std::nullopt);
    EXPECT_FALSE(reader.missing());
    BatchLineReader failing(files, "C:\\LONG.BAT");
    EXPECT_EQ(failing.NextLine(), longLine);
    // The second call first skips the 20002 bytes of the first line, so the failure hits the
    // skipping and not the reading of a line.
    files.FailNext(horvil::testing::FileOperation::read, platform::FileError::ioError);
    EXPECT_EQ(failing.NextLine(), std::nullopt);
    EXPECT_TRUE(failing.missing());
    BatchLineReader absent(files, "C:\\NONE.BAT");
    EXPECT_EQ(absent.NextLine(), std::nullopt);
    EXPECT_TRUE(absent.missing());
}

}  // namespace
}  // namespace horvil::sim
