// The host's own arguments of both programs: --help and --version print to
// standard output and exit 0, and the manual pages made from them.
#include <gtest/gtest.h>

#include "program_run.h"

namespace horvil::e2e {
namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    const char* usageLine;  // how the help begins its usage
};

void PrintTo(const ProgramCase& program, std::ostream* out) {
    *out << program.name;
}

class HostArgumentTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(HostArgumentTest, HelpGoesToStandardOutputAndExitsZero) {
    const ProgramCase& program = GetParam();
    const ProgramResult help = RunProgram({program.program, "--help"});
    ASSERT_TRUE(help.exited()) << "status " << help.status;
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find(program.usageLine), std::string::npos) << help.out;
    // The whole help, not a first line: horvil-pc lists every command.
    if (std::string(program.name) == "horvil-pc") {
        for (const char* command : {"create", "profiles", "show", "clock", "install", "run", "boot",
                                    "command", "summary", "fleet"}) {
            EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;
        }
    }
    // Both programs say how to quit a run.
    EXPECT_NE(help.out.find("Ctrl-C ends"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Ctrl-C again within 2 s"), std::string::npos) << help.out;
}

TEST_P(HostArgumentTest, VersionIsTheProjectsAndExitsZero) {
    const ProgramCase& program = GetParam();
    const ProgramResult version = RunProgram({program.program, "--version"});
    ASSERT_TRUE(version.exited()) << "status " << version.status;
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string(program.name) + " " + HORVIL_PROJECT_VERSION + "\n");
}

TEST_P(HostArgumentTest, ManualPageIsMadeFromTheHelp) {
    const ProgramCase& program = GetParam();
    const std::string manFolder = HORVIL_MAN_DIR;
    if (manFolder.empty()) {
        GTEST_SKIP() << "built without help2man: no manual pages";
    }
    const std::string page =
        ReadWholeFile(fs::path(manFolder) / (std::string(program.name) + ".1"));
    ASSERT_FALSE(page.empty()) << manFolder;
    std::string upper = program.name;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(page.find(".TH " + upper + " \"1\""), page.find(".TH ")) << page.substr(0, 400);
    EXPECT_NE(page.find(".TH "), std::string::npos);
    EXPECT_NE(page.find(".SH NAME"), std::string::npos);
    EXPECT_NE(page.find(".SH SYNOPSIS"), std::string::npos);
    // The version line of the page is the program's own.
    EXPECT_NE(page.find(HORVIL_PROJECT_VERSION), std::string::npos);
    // The added sections are there.
    EXPECT_NE(page.find(".SH FILES"), std::string::npos);
    EXPECT_NE(page.find(".SH \"SEE ALSO\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, HostArgumentTest,
                         ::testing::Values(ProgramCase{"horvil", HORVIL_PROGRAM,
                                                       "Usage: horvil [DOS COMMAND TAIL]"},
                                           ProgramCase{"horvil-pc", HORVIL_PC_PROGRAM,
                                                       "Usage: horvil-pc [OPTIONS] SUBCOMMAND"}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.name;
                             return name == "horvil" ? std::string("Horvil")
                                                     : std::string("HorvilPc");
                         });

// Only the exact single arguments belong to the host: "--help /C" is the
// program's own command line, which it refuses (a DOS option group never
// begins with "--"), on the default machine it made for the run.
TEST(HostArgumentTest, HelpWithMoreArgumentsIsTheProgramsCommandLine) {
    TemporaryFolder home;
    const ProgramResult run =
        RunProgram({HORVIL_PROGRAM, "--help", "/C"}, {{"HOME", home.path().string()},
                                                      {"XDG_STATE_HOME", std::nullopt},
                                                      {"HORVIL_MACHINE", std::nullopt}});
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_EQ(run.out.find("Usage: horvil"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(home.path() / ".local" / "state" / "horvil" / "pc" / "machine.toml"));
}

}  // namespace
}  // namespace horvil::e2e
