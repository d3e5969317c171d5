// What the README's first command ends in: `horvil /C` on the user's default
// simulated PC, made on first use, in the terminal, in real time; and the
// terminal put back when the run is ended by a signal, its last screen kept.
#include <gtest/gtest.h>

#include <csignal>

#include "terminal_session.h"

namespace horvil::e2e {
namespace {

constexpr const char* kAboutTitle = " Horvil  -  Year 2000 Testing Utility ";
constexpr int kTitleColumn = 22;  // 38 characters centred on 80

struct StateCase {
    const char* name;
    bool xdgStateHomeSet;  // else the default machine is under HOME
};

void PrintTo(const StateCase& state, std::ostream* out) {
    *out << state.name;
}

class FirstStartTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(FirstStartTest, AboutBannerOnTheDefaultMachineThenTheTerminalComesBack) {
    TemporaryFolder home;
    auto environment = UserTerminalEnvironment(home.path());
    const fs::path state =
        GetParam().xdgStateHomeSet ? home.path() / "xdg-state" : home.path() / ".local" / "state";
    if (GetParam().xdgStateHomeSet) {
        environment.emplace_back("XDG_STATE_HOME", state.string());
    }
    auto session = StartOnTerminal({HORVIL_PROGRAM, "/C"}, environment);

    const bool shown =
        session->PumpUntil([&] { return TextAt(*session, 1, kTitleColumn, 38) == kAboutTitle; },
                           std::chrono::milliseconds(20000));
    ASSERT_TRUE(shown) << WholeScreen(*session);
    session->PumpUntilQuiet();
    std::string wrong;
    EXPECT_TRUE(CellsInColours(*session, 1, kTitleColumn, 38, ansi::black, ansi::green, wrong))
        << wrong;
    // The frame's corners stand beside the title on the banner's top edge.
    EXPECT_EQ(TextAt(*session, 1, 1, 1), "┌");
    EXPECT_EQ(TextAt(*session, 1, 80, 1), "╖");
    // The run waits to begin: the question and its prompt.
    EXPECT_TRUE(session->ScreenContains("Press F1 for menu or any other key to begin testing"))
        << WholeScreen(*session);
    EXPECT_TRUE(session->ScreenContains("Press Any Key To Continue"));
    EXPECT_FALSE(term::testing::SameSettings(session->Settings(), session->initialSettings()));

    // The default machine was made on first use, with the default profile.
    const fs::path machine = state / "horvil" / "pc";
    EXPECT_NE(ReadWholeFile(machine / "machine.toml").find("repairs-on-restart"),
              std::string::npos);

    // SIGTERM ends the run as the operator's termination does, without
    // waiting for a key, and its final screen stays in the normal screen.
    kill(session->pid(), SIGTERM);
    const std::optional<int> status = session->WaitForExit();
    ASSERT_TRUE(status) << "horvil did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(term::testing::SameSettings(session->Settings(), session->initialSettings()));
    EXPECT_TRUE(session->ScreenContains("All tests were not completed")) << WholeScreen(*session);

    // The ended run left the machine usable: it is not locked and reads back.
    const ProgramResult show = RunProgram({HORVIL_PC_PROGRAM, "show", machine.string()});
    EXPECT_EQ(show.exitCode(), 0) << show.err;
    EXPECT_NE(show.out.find("CMOS "), std::string::npos) << show.out;
}

INSTANTIATE_TEST_SUITE_P(States, FirstStartTest,
                         ::testing::Values(StateCase{"XdgStateHome", true},
                                           StateCase{"HomeOnly", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace horvil::e2e
