// The screen is on the terminal before the machine stands still: a run that
// plays a tone right after it has drawn shows what it drew before the tone
// sounds, not when it next reads the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace horvil::e2e {
namespace {

bool Shows(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// A /C /Z run asks nothing: it draws the results grid, records the first
// test's outcome in it and rings the bell for that outcome.
TEST(FirstScreenTest, TheGridAndTheFirstOutcomeShowBeforeTheFirstBell) {
    TemporaryFolder home;
    const fs::path machine = home.path() / "pc";
    const ProgramResult create = RunProgram({HORVIL_PC_PROGRAM, "create", machine.string(),
                                             "--date", "1999-03-12", "--time", "10:20:30"});
    ASSERT_EQ(create.exitCode(), 0) << create.err;

    auto session = StartOnTerminal({HORVIL_PC_PROGRAM, "run", machine.string(), "--", "/C", "/Z"},
                                   UserTerminalEnvironment(home.path()));
    ASSERT_TRUE(
        session->PumpUntil([&] { return session->bells() > 0; }, std::chrono::milliseconds(20000)))
        << WholeScreen(*session);
    const std::vector<std::string>& screen = session->screenAtFirstBell();
    EXPECT_TRUE(Shows(screen, "Horvil  -  Year-2000 testing utility")) << WholeScreen(*session);
    EXPECT_TRUE(Shows(screen, "CMOS")) << WholeScreen(*session);
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(kRows));
    // Row 8 holds the first test's cell, its outcome the only one there yet.
    EXPECT_NE(screen[7].find("Pass"), std::string::npos) << screen[7];
}

}  // namespace
}  // namespace horvil::e2e
