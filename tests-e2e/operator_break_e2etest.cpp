// How a run ends early on the host, and what stays in the terminal after a
// program start: Ctrl-C takes the operator's termination path (clocks back,
// Autoexec.bat back, the database line "Incomplete" with "Program
// terminated by operator", exit 1); a second Ctrl-C right after it stops at
// once with a line saying so; SIGTERM to a headless run takes the first
// Ctrl-C's path; and the last screen (quick help, a command-line error, the
// final screen) is left in the terminal's normal screen, with its colours or
// plain under NO_COLOR.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "terminal_session.h"

namespace horvil::e2e {
namespace {

using std::chrono::milliseconds;

// Taller than the PC's screen, so that the kept screen and the line below it
// both stay in view.
constexpr int kTallRows = 32;

constexpr const char* kTerminated = "Program terminated by operator";

std::unique_ptr<PtySession> StartTall(std::vector<std::string> arguments,
                                      const std::vector<EnvironmentSetting>& environment) {
    return std::make_unique<PtySession>(kTallRows, kColumns, environment,
                                        [arguments] { return ExecuteProgram(arguments); });
}

std::string AllRows(const PtySession& session) {
    std::string text;
    for (int row = 0; row < kTallRows; ++row) {
        text += session.RowText(row) + "\n";
    }
    return text;
}

// The 0-based row of the normal screen that holds `text`; -1 when none does.
int RowWith(const PtySession& session, const std::string& text) {
    for (int row = 0; row < kTallRows; ++row) {
        if (session.RowText(row).find(text) != std::string::npos) {
            return row;
        }
    }
    return -1;
}

fs::path MakeMachine(const fs::path& home, const char* profile) {
    const fs::path machine = home / "pc";
    const ProgramResult create =
        RunProgram({HORVIL_PC_PROGRAM, "create", machine.string(), "--profile", profile, "--date",
                    "1999-03-12", "--time", "10:20:30"});
    EXPECT_EQ(create.exitCode(), 0) << create.err;
    return machine;
}

std::string AutoexecOf(const fs::path& machine) {
    const auto autoexec = FindIgnoringCase(machine / "drives" / "C", "AUTOEXEC.BAT");
    return autoexec ? ReadWholeFile(*autoexec) : std::string("(none)");
}

std::string DatabaseOf(const fs::path& machine) {
    const auto database = FindIgnoringCase(machine / "drives" / "C" / "Y2K", "HORVIL.DAT");
    return database ? ReadWholeFile(*database) : std::string();
}

// The run ended the operator's way: one data line, incomplete, with the
// message; the clocks on the actual date; Autoexec.bat as it was.
void ExpectEndedByOperator(const fs::path& machine, const std::string& autoexecBefore) {
    const std::string database = DatabaseOf(machine);
    EXPECT_NE(database.find("Incomplete"), std::string::npos) << database;
    EXPECT_NE(database.find(kTerminated), std::string::npos) << database;
    EXPECT_EQ(AutoexecOf(machine), autoexecBefore);
    const ProgramResult show = RunProgram({HORVIL_PC_PROGRAM, "show", machine.string()});
    EXPECT_NE(show.out.find("CMOS 1999-03-12 "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("BIOS 1999-03-12 "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("OS 1999-03-12 "), std::string::npos) << show.out;
}

TEST(OperatorBreakTest, CtrlCDuringARolloverWaitEndsTheRunTheOperatorsWay) {
    TemporaryFolder home;
    const fs::path machine = MakeMachine(home.path(), "repairs-on-restart");
    const std::string autoexecBefore = AutoexecOf(machine);
    // Z: no login and no question waits, so the run goes straight on to the
    // rollover wait, where the clocks stand at 23:59 of 1999-12-31.
    auto session =
        StartTall({HORVIL_PC_PROGRAM, "run", machine.string(), "--real-time", "--", "/C", "/Z"},
                  UserTerminalEnvironment(home.path()));
    ASSERT_TRUE(session->PumpUntil([&] { return session->ScreenContains("Waiting for the"); },
                                   milliseconds(30000)))
        << AllRows(*session);
    session->TypeBytes("\x03");
    const std::optional<int> status = session->WaitForExit(milliseconds(20000));
    ASSERT_TRUE(status) << AllRows(*session);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_TRUE(term::testing::SameSettings(session->Settings(), session->initialSettings()));
    ExpectEndedByOperator(machine, autoexecBefore);
    // The final screen stays, with the grid as the run left it.
    EXPECT_GE(RowWith(*session, "All tests were not completed"), 0) << AllRows(*session);
    EXPECT_GE(RowWith(*session, "Can the OS set the CMOS?"), 0) << AllRows(*session);
}

TEST(OperatorBreakTest, ASecondCtrlCStopsAtOnceAndSaysSo) {
    TemporaryFolder home;
    const fs::path machine = MakeMachine(home.path(), "repairs-on-restart");
    auto session = StartTall({HORVIL_PC_PROGRAM, "run", machine.string(), "--", "/C"},
                             UserTerminalEnvironment(home.path()));
    ASSERT_TRUE(session->PumpUntil(
        [&] { return session->ScreenContains("Press F1 for menu or any other key"); },
        milliseconds(30000)))
        << AllRows(*session);
    // The first takes the run to its final screen, which waits for a key;
    // the second, right after, does not let it finish.
    session->TypeBytes("\x03");
    ASSERT_TRUE(session->PumpUntil([&] { return session->ScreenContains(kTerminated); },
                                   milliseconds(10000)))
        << AllRows(*session);
    session->TypeBytes("\x03");
    const std::optional<int> status = session->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status) << AllRows(*session);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_GE(RowWith(*session, "stopped at once by a second Ctrl-C"), 0) << AllRows(*session);
    // The machine was saved and is free for the next command.
    const ProgramResult show = RunProgram({HORVIL_PC_PROGRAM, "show", machine.string()});
    EXPECT_EQ(show.exitCode(), 0) << show.err;
}

TEST(OperatorBreakTest, SigtermToAHeadlessRunTakesTheFirstCtrlCsPath) {
    TemporaryFolder home;
    const fs::path machine = MakeMachine(home.path(), "repairs-on-restart");
    const std::string autoexecBefore = AutoexecOf(machine);
    const fs::path keys = home.path() / "keys.txt";
    {
        std::ofstream script(keys);
        script << "expect Waiting for the\nwait 600\n";
    }
    const fs::path screen = home.path() / "screen.txt";
    const fs::path errors = home.path() / "errors.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(errorFile, STDERR_FILENO);
        ::setsid();
        ::_exit(ExecuteProgram({HORVIL_PC_PROGRAM, "run", machine.string(), "--headless",
                                "--real-time", "--keys", keys.string(), "--screen", screen.string(),
                                "--", "/C", "/Z", "/L"}));
    }
    ASSERT_GT(child, 0);
    // Option L logs every step as it comes (each line flushed): the run is in
    // its first rollover wait, ten seconds of real time, once the log says so.
    const fs::path log = machine / "drives" / "C" / "Y2K" / "Horvil.Log";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadWholeFile(log).find("Waiting for the Year 2000") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    const bool waiting = ReadWholeFile(log).find("Waiting for the Year 2000") != std::string::npos;
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(waiting) << ReadWholeFile(log);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ExpectEndedByOperator(machine, autoexecBefore);
    // The end's own screen is cleared as the program leaves; its reason
    // stays on standard error.
    EXPECT_NE(ReadWholeFile(errors).find(
                  "horvil-pc: the run ended Incomplete: Program terminated by operator"),
              std::string::npos)
        << ReadWholeFile(errors);
}

struct KeptScreenCase {
    const char* name;
    const char* tail;
    bool noColour;
    const char* text;  // on the kept screen
    int exitCode;
};

void PrintTo(const KeptScreenCase& kept, std::ostream* out) {
    *out << kept.name;
}

class KeptScreenTest : public ::testing::TestWithParam<KeptScreenCase> {};

TEST_P(KeptScreenTest, TheLastScreenStaysInTheNormalScreen) {
    const KeptScreenCase& kept = GetParam();
    TemporaryFolder home;
    const fs::path machine = MakeMachine(home.path(), "repairs-on-restart");
    auto environment = UserTerminalEnvironment(home.path());
    if (kept.noColour) {
        environment.emplace_back("NO_COLOR", "1");
    }
    auto session =
        StartTall({HORVIL_PC_PROGRAM, "run", machine.string(), "--", kept.tail}, environment);
    const std::optional<int> status = session->WaitForExit(milliseconds(30000));
    ASSERT_TRUE(status) << AllRows(*session);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), kept.exitCode);
    const int row = RowWith(*session, kept.text);
    ASSERT_GE(row, 0) << AllRows(*session);
    const int column = static_cast<int>(session->RowText(row).find(kept.text));
    const VTermScreenCell cell = session->CellAt(row, column);
    if (kept.noColour) {
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << AllRows(*session);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    } else {
        EXPECT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg))
            << AllRows(*session);
    }
    // The cursor is below the kept screen, at the start of a line, and the
    // terminal is back as it was.
    EXPECT_GT(session->CursorRow(), row);
    EXPECT_EQ(session->CursorColumn(), 0);
    EXPECT_TRUE(term::testing::SameSettings(session->Settings(), session->initialSettings()));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KeptScreenTest,
    ::testing::Values(KeptScreenCase{"QuickHelp", "/?", false, "A disk option is required", 0},
                      KeptScreenCase{"QuickHelpPlain", "/?", true, "A disk option is required", 0},
                      KeptScreenCase{"CommandLineError", "/CQZ", false, "Command line error", 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace horvil::e2e
