// A headless run without a key script, as a fleet script might start one by
// mistake: `horvil-pc run MACHINE --screen FILE -- TAIL` with no terminal and
// no --keys. The run goes until the program waits for a key, then stops with
// exit status 3 and names the prompt it waits at, on standard error (with the
// screen) and below the screen in the screen file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace horvil::e2e {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct WaitCase {
    const char* name;
    const char* tail;
    const char* prompt;  // what the program shows where it waits
};

void PrintTo(const WaitCase& wait, std::ostream* out) {
    *out << wait.name;
}

class NoKeyScriptTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(NoKeyScriptTest, StopsAtTheFirstKeyWaitNamingItsPrompt) {
    TemporaryFolder folder;
    const fs::path machine = folder.path() / "pc";
    const fs::path screen = folder.path() / "screen.txt";
    const ProgramResult created = RunProgram({HORVIL_PC_PROGRAM, "create", machine.string()});
    ASSERT_EQ(created.exitCode(), 0) << created.err;

    const ProgramResult run = RunProgram({HORVIL_PC_PROGRAM, "run", machine.string(), "--screen",
                                          screen.string(), "--", GetParam().tail});

    const std::string message =
        std::string("no key script: the program waits for a key at \"") + GetParam().prompt + "\"";
    EXPECT_EQ(run.exitCode(), 3) << run.err;
    EXPECT_EQ(run.err.rfind(message + "\nThe screen:\n", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("Key script failed"), std::string::npos) << run.err;
    const std::vector<std::string> lines = LinesOf(ReadWholeFile(screen));
    ASSERT_EQ(lines.size(), 26u) << ReadWholeFile(screen);
    EXPECT_EQ(lines.back(), message);
    // The screen above it is the one the program waits on.
    bool promptShown = false;
    for (std::size_t row = 0; row < 25; ++row) {
        promptShown = promptShown || lines[row].find(GetParam().prompt) != std::string::npos;
    }
    EXPECT_TRUE(promptShown) << ReadWholeFile(screen);

    // The stopped run left the machine usable.
    const ProgramResult show = RunProgram({HORVIL_PC_PROGRAM, "show", machine.string()});
    EXPECT_EQ(show.exitCode(), 0) << show.err;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, NoKeyScriptTest,
    ::testing::Values(WaitCase{"the first question", "/C", "Press Any Key To Continue"},
                      WaitCase{"the clean-up start's date", "/CK", "Enter new date (mm-dd-yy):"}));

// A run that needs no key ends as it would with a person at the machine:
// the quick help of a start without options.
TEST(NoKeyScriptRunTest, ARunThatWaitsForNoKeyEndsNormally) {
    TemporaryFolder folder;
    const fs::path machine = folder.path() / "pc";
    ASSERT_EQ(RunProgram({HORVIL_PC_PROGRAM, "create", machine.string()}).exitCode(), 0);
    const ProgramResult run = RunProgram({HORVIL_PC_PROGRAM, "run", machine.string()});
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.err.find("no key script"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace horvil::e2e
