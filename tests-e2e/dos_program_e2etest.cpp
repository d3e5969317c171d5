// A user's own DOS clock utility on a simulated PC: `horvil-pc command`
// runs a real .COM program (assembled from programs/clock_date.asm) through
// the machine's COMMAND on the x86 core, headless, prints the screen it left
// and exits with the program's error level.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_run.h"

namespace horvil::e2e {
namespace {

struct ProfileCase {
    const char* profile;
    const char* date;
    const char* screen;  // what the program printed
    int errorLevel;      // the day of the month
};

class DosProgramTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(DosProgramTest, ProgramPrintsTheDosDateAndTheCmosYearAndItsErrorLevelIsTheExitStatus) {
    const ProfileCase& c = GetParam();
    TemporaryFolder home;
    const fs::path machine = home.path() / "pc";
    const ProgramResult create =
        RunProgram({HORVIL_PC_PROGRAM, "create", machine.string(), "--profile", c.profile, "--date",
                    c.date, "--time", "10:20:30"});
    ASSERT_EQ(create.exitCode(), 0) << create.err;
    fs::copy_file(HORVIL_CLOCK_DATE_PROGRAM, machine / "drives" / "C" / "CLOCKDAT.COM");

    const ProgramResult run = RunProgram(
        {HORVIL_PC_PROGRAM, "command", machine.string(), "--headless", "--", "C:\\clockdat"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.screen);
    EXPECT_EQ(run.exitCode(), c.errorLevel);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosProgramTest,
                         ::testing::Values(ProfileCase{"repairs-on-restart", "1999-03-12",
                                                       "DOS date 1999-03-12\nCMOS year 1999\n", 12},
                                           ProfileCase{"carries-century", "2000-02-29",
                                                       "DOS date 2000-02-29\nCMOS year 2000\n",
                                                       29}),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param.profile ==
                                                        std::string("carries-century")
                                                    ? "CarriesCentury"
                                                    : "RepairsOnRestart");
                         });

TEST(DosCommandTest, CommandLineOfCommandsOwnAndItsFailures) {
    TemporaryFolder home;
    const fs::path machine = home.path() / "pc";
    ASSERT_EQ(RunProgram({HORVIL_PC_PROGRAM, "create", machine.string()}).exitCode(), 0);

    // COMMAND's own failure: its message and error level 1.
    const ProgramResult missing =
        RunProgram({HORVIL_PC_PROGRAM, "command", machine.string(), "--", "NOSUCH"});
    EXPECT_EQ(missing.out, "Bad command or file name\n");
    EXPECT_EQ(missing.exitCode(), 1);

    // A batch line of COMMAND's own: Echo.
    const ProgramResult echo =
        RunProgram({HORVIL_PC_PROGRAM, "command", machine.string(), "--", "echo", "hello"});
    EXPECT_EQ(echo.out, "hello\n");
    EXPECT_EQ(echo.exitCode(), 0);

    // A port no part of the machine answers reads FFh and is named once.
    {
        std::ofstream program(machine / "drives" / "C" / "PORTS.COM", std::ios::binary);
        program << std::string("\xE4\x80\xE4\x80\x88\xC2\xB4\x02\xCD\x21\xCD\x20", 12);
    }
    const ProgramResult ports =
        RunProgram({HORVIL_PC_PROGRAM, "command", machine.string(), "--", "C:\\PORTS.COM"});
    EXPECT_EQ(ports.out, "\xC2\xA0\n");  // FFh shown as its code page 437 character
    EXPECT_EQ(ports.err, "horvil-pc: port 0080h is not answered: read FFh\n");
    EXPECT_EQ(ports.exitCode(), 0);

    // No command line: a command-line error.
    const ProgramResult bare = RunProgram({HORVIL_PC_PROGRAM, "command", machine.string()});
    EXPECT_EQ(bare.exitCode(), 2);
    EXPECT_NE(bare.err.find("command line"), std::string::npos) << bare.err;

    // No machine: unusable.
    const ProgramResult none = RunProgram(
        {HORVIL_PC_PROGRAM, "command", (home.path() / "none").string(), "--", "echo", "x"});
    EXPECT_EQ(none.exitCode(), 4);
    EXPECT_NE(none.err.find("no machine"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace horvil::e2e
