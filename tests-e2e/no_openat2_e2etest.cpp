// A whole run on a host whose kernel refuses openat2: `horvil-pc run MACHINE
// -- /C /Z` started under a seccomp filter that answers every openat2 with
// ENOSYS (a kernel before 5.6) or EPERM (a sandbox). The machine's drives
// are opened component by component instead, and the run does all its work:
// the results database gets its line, the report is stored, the machine's
// own AUTOEXEC.BAT stays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "program_run.h"
#include "testing/programs/openat2_refusal.h"

namespace horvil::e2e {
namespace {

// Exit codes of the child that never got to start the program.
constexpr int kNoFilter = 125;

struct Refusal {
    int error;
    const char* name;
};

class NoOpenat2Test : public ::testing::TestWithParam<Refusal> {};

TEST_P(NoOpenat2Test, RunDoesItsWholeWorkWithoutOpenat2) {
    TemporaryFolder scratch;
    const fs::path machine = scratch.path() / "pc";
    const ProgramResult created = RunProgram({HORVIL_PC_PROGRAM, "create", machine.string()});
    ASSERT_EQ(created.exitCode(), 0) << created.err;
    const fs::path driveC = machine / "drives" / "C";
    const std::string autoexec = ReadWholeFile(driveC / "AUTOEXEC.BAT");

    const fs::path out = scratch.path() / "out";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test_support::RefuseOpenat2(GetParam().error)) {
            ::_exit(kNoFilter);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || output < 0) {
            ::_exit(126);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::_exit(ExecuteProgram(
            {HORVIL_PC_PROGRAM, "run", machine.string(), "--headless", "--", "/C", "/Z"}));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(out);
    if (WEXITSTATUS(status) == kNoFilter) {
        GTEST_SKIP() << "seccomp filters cannot be installed here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(out);

    const std::string database = ReadWholeFile(driveC / "Y2K" / "Horvil.Dat");
    int lines = 0;
    for (char c : database) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 2) << "the header and the run's line:\n" << database;
    EXPECT_NE(database.find("\"Complete\""), std::string::npos) << database;
    EXPECT_TRUE(fs::is_regular_file(driveC / "Y2K" / "Y2Kataaa.Rpt"));
    const auto autoexecAfter = FindIgnoringCase(driveC, "AUTOEXEC.BAT");
    ASSERT_TRUE(autoexecAfter.has_value());
    EXPECT_EQ(ReadWholeFile(*autoexecAfter), autoexec);
}

INSTANTIATE_TEST_SUITE_P(Refusals, NoOpenat2Test,
                         ::testing::Values(Refusal{ENOSYS, "kernelWithout"},
                                           Refusal{EPERM, "sandboxFilter"}),
                         [](const ::testing::TestParamInfo<Refusal>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace horvil::e2e
