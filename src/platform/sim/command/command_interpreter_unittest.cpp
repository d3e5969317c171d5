/*
 * Runs typed command lines on a simulated machine and checks what comes of them: the result code,
 * the screen text, the files, the environment and the programs handed to the loader. A fixture
 * test starts from a fresh machine, while the lines within one test build on each other's drive,
 * directory and variables. The last tests do their work in a forked child under a system call
 * filter, so a command that started a host process would kill the child and show in its exit
 * status.
 */
#include "platform/sim/command/command_interpreter.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/program_end.h"
#include "testing/sim/command_machine.h"

namespace horvil::sim {
namespace {

class InterpreterTest : public ::testing::Test, public testing::CommandMachine {
protected:
    InterpreterTest() {
        files.AddDirectory("C:\\TEMP");
        // Started programs end with 7 rather than 0, so a Run that returns 7 has passed on the
        // program's own level.
        programErrorLevel = 7;
    }
    int Run(std::string_view line) { return commands.Run(line); }
};

TEST_F(InterpreterTest, DriveChangeAndCd) {
    EXPECT_EQ(Run("cd"), 0);
    EXPECT_EQ(Run("CD \\Y2K"), 0);
    EXPECT_EQ(Run("cd"), 0);
    EXPECT_EQ(Run("a:"), 0);
    EXPECT_EQ(files.CurrentDrive(), 'A');
    EXPECT_EQ(Run("cd"), 0);
    // A drive alone makes cd show that drive's directory and changes nothing: A: is still current
    // here, and C: still remembers \Y2K.
    EXPECT_EQ(Run("cd c:"), 0);
    EXPECT_EQ(Run("C:"), 0);
    EXPECT_EQ(Run("chdir.."), 0);
    EXPECT_EQ(Run("cd"), 0);
    EXPECT_EQ(Run("cd\\temp"), 0);
    EXPECT_EQ(screen.transcript(), "C:\\\nC:\\Y2K\nA:\\\nC:\\Y2K\nC:\\\n");
    EXPECT_EQ(files.CurrentDirectory('C').value(), "\\TEMP");
}

TEST_F(InterpreterTest, FailedDriveAndDirectoryChanges) {
    EXPECT_NE(Run("Q:"), 0);
    EXPECT_NE(Run("cd \\NODIR"), 0);
    EXPECT_NE(Run("cd Q:"), 0);
    EXPECT_EQ(screen.transcript(),
              "Invalid drive specified\nInvalid directory\nInvalid drive specified\n");
    EXPECT_EQ(files.CurrentDrive(), 'C');
    EXPECT_EQ(files.CurrentDirectory('C').value(), "\\");
}

TEST_F(InterpreterTest, UnknownCommandsAreBadCommands) {
    for (const char* line :
         {"format c:", "del *.*", "dir", "Y2K\\README.DOC", "C:\\Y2K\\HORVIL.DOC", "NOPROG /X",
          "rm -rf /", "$(touch PWNED)", "`id`", "a;b", "x|y", "HORVIL.EXE\\"}) {
        SCOPED_TRACE(line);
        screen.ClearTranscript();
        EXPECT_NE(Run(line), 0);
        EXPECT_EQ(screen.transcript(), "Bad command or file name\n");
    }
    EXPECT_TRUE(started.empty());
}

TEST_F(InterpreterTest, CommandNamesAreCaseInsensitive) {
    EXPECT_EQ(Run("COPY C:\\Y2K\\HORVIL.EXE C:\\TEMP"), 0);
    EXPECT_EQ(Run("cOpY C:\\Y2K\\HORVIL.EXE C:\\TEMP\\B.EXE"), 0);
    EXPECT_EQ(screen.transcript(), "        1 file(s) copied\n        1 file(s) copied\n");
    EXPECT_EQ(files.Content("C:\\TEMP\\B.EXE"), "marker");
    keyboard.PushText("\r\r");
    EXPECT_EQ(Run("DATE"), 0);
    EXPECT_EQ(Run("tImE"), 0);
    // Two calls in all for the two commands, so the empty answers led to no further call that
    // would set the clock.
    EXPECT_EQ(interrupts.calls().size(), 2u);
}

TEST_F(InterpreterTest, ExeStartsThroughTheLoaderWithTailAndEnvironment) {
    Run("cd \\Y2K");
    environment.Set("Y2KXORG", "TRUE");
    // The path keeps the letter case as typed, a missing extension is added as .EXE, and the tail
    // starts with the first character after the name: "HORVIL/C" gives "/C", and "Horvil.exe "
    // gives one blank.
    EXPECT_EQ(Run("Horvil.exe /AQ REPORT1.RPT"), 7);
    EXPECT_EQ(Run("horvil"), 7);
    EXPECT_EQ(Run("HORVIL/C"), 7);
    EXPECT_EQ(Run("Horvil.exe "), 7);
    EXPECT_EQ(Run("\\Y2K\\Horvil -FB"), 7);
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(started[0].programPath, "C:\\Y2K\\Horvil.exe");
    EXPECT_EQ(started[0].commandTail, " /AQ REPORT1.RPT");
    EXPECT_EQ(started[0].environment,
              (EnvironmentBlock{{"COMSPEC", "C:\\COMMAND.COM"}, {"Y2KXORG", "TRUE"}}));
    EXPECT_EQ(started[1].programPath, "C:\\Y2K\\horvil.EXE");
    EXPECT_EQ(started[1].commandTail, "");
    EXPECT_EQ(started[2].commandTail, "/C");
    EXPECT_EQ(started[3].commandTail, " ");
    EXPECT_EQ(started[4].programPath, "C:\\Y2K\\Horvil.EXE");
    EXPECT_EQ(started[4].commandTail, " -FB");
    EXPECT_EQ(screen.transcript(), "");
}

TEST_F(InterpreterTest, ProgramsAreFoundOnThePath) {
    EXPECT_NE(Run("horvil"), 0);  // not in C:\ and no PATH yet
    environment.Set("PATH", "C:\\DOS;C:\\Y2K");
    EXPECT_EQ(Run("horvil /C"), 7);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].programPath, "C:\\Y2K\\horvil.EXE");
    EXPECT_EQ(started[0].commandTail, " /C");
}

TEST_F(InterpreterTest, RestartProgramRunsOnTheComInterpreter) {
    Run("cd \\Y2K");
    EXPECT_THROW(Run("~Y2KBoot.Com"), platform::MachineRestart);
    EXPECT_EQ(memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    // Without this the word left by the first run would satisfy the second check.
    memory.Clear();
    EXPECT_THROW(Run("C:\\Y2K\\~y2kboot"), platform::MachineRestart);
    EXPECT_EQ(memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    EXPECT_TRUE(started.empty());
}

TEST_F(InterpreterTest, ComComesBeforeExeForABareName) {
    // These two bytes are no valid instruction, so the program stops at its very start, 1000:0100,
    // and the message shows that the .COM file ran instead of the .EXE.
    files.Put("C:\\Y2K\\HORVIL.COM", std::string("\x0F\xFF", 2));
    Run("cd \\Y2K");
    EXPECT_NE(Run("horvil"), 0);
    EXPECT_EQ(screen.transcript(), "Program ended: invalid instruction at 1000:0100\n");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Run("horvil.exe"), 7);
}

TEST_F(InterpreterTest, SetUpperCasesTheNameAndKeepsTheValue) {
    EXPECT_EQ(Run("Set y2kxorg=TRUE"), 0);
    EXPECT_EQ(Run("set Path=C:\\DOS;c:\\y2k "), 0);
    // An empty value removes the variable, which is why COMSPEC is missing from the list below.
    EXPECT_EQ(Run("SET COMSPEC="), 0);
    EXPECT_EQ(environment.variables(), (std::vector<EnvironmentBlock::Variable>{
                                           {"Y2KXORG", "TRUE"}, {"PATH", "C:\\DOS;c:\\y2k "}}));
    EXPECT_EQ(Run("set"), 0);
    EXPECT_NE(Run("set NOEQUALS"), 0);
    EXPECT_EQ(screen.transcript(), "Y2KXORG=TRUE\nPATH=C:\\DOS;c:\\y2k \nSyntax error\n");
}

TEST_F(InterpreterTest, EchoAndRem) {
    EXPECT_EQ(Run("echo Hello  there"), 0);
    EXPECT_EQ(Run("rem echo not this"), 0);
    EXPECT_EQ(Run("echo."), 0);
    EXPECT_EQ(Run("echo"), 0);
    EXPECT_EQ(Run("echo off"), 0);
    EXPECT_EQ(Run("echo"), 0);
    EXPECT_EQ(Run(":label"), 0);
    EXPECT_EQ(Run("   "), 0);
    EXPECT_EQ(screen.transcript(), "Hello  there\n\nECHO is on\nECHO is off\n");
}

#if defined(__x86_64__)
// Runs `work` in a child process that the kernel kills (SIGSYS) when it
// tries to start a program or a process; the child's exit status, or the
// signal that ended it as 1000 + signal.
int RunWithoutNewProcesses(const std::function<int()>& work) {
    // The child works on a copy of this process's memory, so the caller sees nothing that work
    // changes; only the exit status comes back.
    const pid_t child = fork();
    if (child == 0) {
        constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
        // The last two numbers of a BPF_JUMP say how many instructions to skip when the test holds
        // and when it fails. Counted from 0, execve is tested at 4 and skips 6, which leads to the
        // kill at 11; fork at 6 skips 4 to the same place. clone3 goes from 8 to the ENOSYS answer
        // at 12, and clone from 9 to 13, where its flags are read. Adding or removing an
        // instruction between a jump and its target means changing that count.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 6, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execveat, 5, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fork, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_vfork, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 3, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            // clone3 hides its flags; the C library then falls back to clone.
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            // clone: threads (CLONE_THREAD in the flags) may be made.
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // The kernel takes a filter from an unprivileged process only once no_new_privs is set, so
        // the order matters. Status 99 tells a filter that could not be installed from the work's
        // own codes.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
            _exit(99);
        }
        // _exit skips the exit handlers and the flushing of buffers inherited from the parent, so
        // test output is not written twice. The status keeps eight bits, so work should return 0
        // to 255.
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        // An exit status is at most 255, so 1000 and above can only mean a signal; SIGSYS is 31
        // here and gives 1031.
        return 1000 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

TEST(NoHostProcessTest, TheGuardStopsAProgramStart) {
    // The guard itself: a child that does start a program is killed.
    const int result = RunWithoutNewProcesses([] {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", argv);
        // Reached only when execv fails without the filter stepping in; the 0 then makes the test
        // fail.
        return 0;
    });
    EXPECT_EQ(result, 1000 + SIGSYS);
}

TEST_F(InterpreterTest, NoCommandStartsAHostProcess) {
    const char* const names[] = {"A;B.TXT",  "A|B.TXT", "A&B.TXT",    "$(TOUCH).TXT",
                                 "`ID`.TXT", "A>B.TXT", "MY FILE.TXT"};
    for (const char* name : names) {
        files.Put(std::string("C:\\Y2K\\") + name, std::string("bytes of ") + name);
    }
    const int result = RunWithoutNewProcesses([&] {
        for (const char* name : names) {
            Run(std::string("Copy C:\\Y2K\\") + name + " C:\\TEMP");
            Run(std::string("Copy C:\\Y2K\\HORVIL.EXE C:\\") + name);
        }
        for (const char* line :
             {"$(touch PWNED)", "`touch PWNED`", "echo x; touch PWNED", "true && touch PWNED",
              "x | touch PWNED", "sh -c 'touch PWNED'", "/bin/sh", "cmd /c dir", "format c:"}) {
            Run(line);
        }
        keyboard.PushText("$(touch PWNED)\r\r`id`\r\r");
        Run("Date");
        Run("Time");
        // Only names DOS can hold were copied, each exactly.
        for (const char* name : {"A&B.TXT", "$(TOUCH).TXT", "`ID`.TXT"}) {
            const std::string copy = std::string("C:\\TEMP\\") + name;
            if (!files.Exists(copy) || files.Content(copy) != std::string("bytes of ") + name) {
                return 2;
            }
            const std::string marker = std::string("C:\\") + name;
            if (!files.Exists(marker) || files.Content(marker) != "marker") {
                return 4;
            }
        }
        // 15 files in all: the 7 put above, the 2 the machine starts with, 3 copies in C:\TEMP and
        // 3 in the root. One more would mean that a name DOS cannot hold got through.
        return files.Contents().size() == 7 + 2 + 3 + 3 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // This looks in the host's current directory, which the child shares with its parent, unlike
    // memory.
    EXPECT_NE(access("PWNED", F_OK), 0);
}
#endif  // the system call filter is written for x86-64

}  // namespace
}  // namespace horvil::sim
