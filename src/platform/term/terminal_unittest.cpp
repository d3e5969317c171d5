// The terminal front end seen through a pty: characters, colours, the
// fall-backs, the too-small terminal and putting the terminal back.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>

#include "platform/term/term_speaker.h"
#include "testing/term/probe_program.h"
#include "testing/term/pty_harness.h"

namespace horvil::term {
namespace {

using testing::EnvironmentSetting;
using testing::PtySession;
using testing::RunProbe;

// The size the front end asks for at least; one row less brings up the request to enlarge the
// terminal instead of the buffer.
constexpr int kRows = 25;
constexpr int kColumns = 80;

// ANSI colour number of each dark PC colour (PC blue 1 is ANSI 4, red 4 is 1).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// NO_COLOR and ESCDELAY carry no value here, so that the tests do not depend on the environment
// they are started from. Tests that append a second NO_COLOR or LC_ALL count on the later entry
// winning.
std::vector<EnvironmentSetting> TerminalEnvironment(const std::string& type) {
    return {{"TERM", type},
            {"LC_ALL", "C.UTF-8"},
            {"NO_COLOR", std::nullopt},
            {"ESCDELAY", std::nullopt}};
}

// The frame of every box, 5 columns wide, at rows 3-5 and columns 10-14.
void PaintFrame(platform::TextBuffer& buffer, int foreground, int background) {
    // The buffer counts rows and columns from 1 and the pty session from 0, so the corner painted
    // at (3, 10) is read back with CellAt(2, 9).
    buffer.SetColour(foreground, background);
    buffer.Locate(3, 10);
    // The strings are code page 437 bytes, one for each cell; the tests compare them with the
    // UTF-8 characters the terminal receives.
    buffer.Print("\xDA\xC4\xC4\xC4\xB7", false);
    buffer.Locate(4, 10);
    buffer.Print("\xB3   \xBA", false);
    buffer.Locate(5, 10);
    buffer.Print("\xD4\xCD\xCD\xCD\xBC", false);
}

// Every foreground on every dark background: row 10 + background, column
// 1 + foreground.
void PaintSwatches(platform::TextBuffer& buffer) {
    // The 128 swatches take rows 10-17 and columns 1-16, clear of the frame in rows 3-5, so one
    // screen can hold both.
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            buffer.SetColour(foreground, background);
            buffer.Locate(10 + background, 1 + foreground);
            buffer.Print("X", false);
        }
    }
}

// Paints once and then runs until the key callback returns false, which it does for 'q'. The
// result becomes the exit status of the child process.
int ShowUntilQ(const std::function<void(platform::TextBuffer&)>& paint) {
    return RunProbe(
        paint, [](platform::TextBuffer&, platform::KeyPress key) { return key.character != 'q'; });
}

std::string FrameRow(const PtySession& session, int row) {
    // Drops the nine blank columns left of the frame, one byte each. The exact comparisons in the
    // tests also need RowText to leave out the blanks at the end of the row.
    return session.RowText(row).substr(9);
}

bool FrameShown(const PtySession& session) {
    // Only the top edge is looked for, so a true result does not mean the rest has arrived; tests
    // that read more cells first wait with PumpUntilQuiet.
    return session.ScreenContains("┌───╖");
}

struct DepthCase {
    const char* terminalType;
    bool brightColours;  // colours 8-15 are the terminal's own, else bold
};

class ColourDepthTest : public ::testing::TestWithParam<DepthCase> {};

// Paints in the child process, then reads the cells back from the terminal's side of the pty, once
// for each terminal type. The same 16 foregrounds must arrive either as 16 colour numbers or as 8
// numbers plus bold.
TEST_P(ColourDepthTest, FrameAndEveryColourPairReadBack) {
    const DepthCase depthCase = GetParam();
    PtySession session(kRows, kColumns, TerminalEnvironment(depthCase.terminalType), [] {
        return ShowUntilQ([](platform::TextBuffer& buffer) {
            PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
            PaintSwatches(buffer);
        });
    });
    ASSERT_TRUE(session.PumpUntil([&] { return FrameShown(session); }))
        << session.RowText(0) << "\n"
        << session.RowText(2);
    // The swatches are painted after the frame and may still be on their way when the frame is
    // seen.
    session.PumpUntilQuiet();
    EXPECT_EQ(FrameRow(session, 2), "┌───╖");
    EXPECT_EQ(FrameRow(session, 3), "│   ║");
    EXPECT_EQ(FrameRow(session, 4), "╘═══╝");

    // Yellow (14) on blue (1): bright ANSI yellow, or yellow in bold.
    const VTermScreenCell corner = session.CellAt(2, 9);
    // The index is meaningful only for an indexed colour, so a default or RGB colour has to stop
    // the test here.
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&corner.fg));
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&corner.bg));
    // Yellow is 14, and 14 % 8 = 6 maps to ANSI 3; the bright form is 3 + 8 = 11.
    EXPECT_EQ(corner.fg.indexed.idx, depthCase.brightColours ? 11 : 3);
    EXPECT_EQ(corner.bg.indexed.idx, 4);
    EXPECT_EQ(corner.attrs.bold != 0, !depthCase.brightColours);

    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            // Names the pair in a failure message, which would otherwise look the same for all 128
            // turns of the loop.
            SCOPED_TRACE("foreground " + std::to_string(foreground) + " background " +
                         std::to_string(background));
            // The swatch was painted at row 10 + background and column 1 + foreground, counted
            // from 1; both lose one here.
            const VTermScreenCell cell = session.CellAt(9 + background, foreground);
            ASSERT_EQ(cell.chars[0], U'X');
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg));
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg));
            const bool bright = foreground >= 8;
            const int dark = kAnsiOfPc[static_cast<std::size_t>(foreground % 8)];
            // Foreground 12, for example, gives 12 % 8 = 4 and so ANSI 1: expected as 9 where
            // bright colours exist, and as 1 with bold where they do not.
            EXPECT_EQ(cell.fg.indexed.idx, depthCase.brightColours && bright ? dark + 8 : dark);
            EXPECT_EQ(cell.bg.indexed.idx, kAnsiOfPc[static_cast<std::size_t>(background)]);
            EXPECT_EQ(cell.attrs.bold != 0, bright && !depthCase.brightColours);
        }
    }
    // Cells the program never wrote are light grey on black, not the
    // terminal's own colours.
    const VTermScreenCell blank = session.CellAt(20, 40);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&blank.bg));
    EXPECT_EQ(blank.bg.indexed.idx, 0);

    session.TypeCharacter(U'q');
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == testing::kProbeDone);
    // Leaving the ordinary way must give back the very settings the pty had before the child
    // started.
    EXPECT_TRUE(testing::SameSettings(session.Settings(), session.initialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColourDepthTest,
                         ::testing::Values(DepthCase{"xterm-256color", true},
                                           DepthCase{"screen", false}, DepthCase{"xterm", false}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.terminalType;
                             // GoogleTest does not accept a hyphen in a parameter name, so
                             // "xterm-256color" becomes "xterm_256color".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(TerminalTest, NoColourShowsLightBackgroundsReversedAndBrightTextBold) {
    auto environment = TerminalEnvironment("xterm-256color");
    // Added after the entry without a value, and not empty, since an empty NO_COLOR does not count
    // as set.
    environment.emplace_back("NO_COLOR", "1");
    PtySession session(kRows, kColumns, environment, [] {
        return ShowUntilQ([](platform::TextBuffer& buffer) {
            PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
            // Black on green has to come out reversed, while yellow on blue above shows only bold
            // and light grey on black shows neither.
            buffer.SetColour(platform::colour::black, platform::colour::green);
            buffer.Locate(7, 10);
            buffer.Print("Status", false);
            buffer.SetColour(platform::colour::lightGrey, platform::colour::black);
            buffer.Locate(8, 10);
            buffer.Print("Plain", false);
        });
    });
    // "Plain" is painted last, which makes it the better sign that the screen is there.
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains("Plain"); }));
    session.PumpUntilQuiet();
    EXPECT_EQ(FrameRow(session, 2), "┌───╖");
    const VTermScreenCell frame = session.CellAt(2, 9);
    EXPECT_TRUE(frame.attrs.bold);
    EXPECT_FALSE(frame.attrs.reverse);
    // ANSI 4 is the blue of the frame's background; a default background passes, whatever index it
    // might carry.
    EXPECT_FALSE(VTERM_COLOR_IS_INDEXED(&frame.bg) && frame.bg.indexed.idx == 4)
        << "no colour may be sent";
    const VTermScreenCell status = session.CellAt(6, 9);
    EXPECT_TRUE(status.attrs.reverse);
    EXPECT_FALSE(status.attrs.bold);
    const VTermScreenCell plain = session.CellAt(7, 9);
    EXPECT_FALSE(plain.attrs.reverse);
    EXPECT_FALSE(plain.attrs.bold);
    session.TypeCharacter(U'q');
    EXPECT_TRUE(session.WaitForExit());
}

TEST(TerminalTest, WithoutUtf8TheFrameFallsBackToLineCharactersWithOneNotice) {
    auto environment = TerminalEnvironment("xterm-256color");
    // The C locale has no UTF-8, even though the terminal type itself stays the same.
    environment.emplace_back("LC_ALL", "C");
    PtySession session(kRows, kColumns, environment, [] {
        return ShowUntilQ([](platform::TextBuffer& buffer) {
            PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
        });
    });
    // The terminal's line-drawing set has single lines only.
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains("┌───┐"); }))
        << session.RowText(2);
    session.PumpUntilQuiet();
    EXPECT_EQ(FrameRow(session, 3), "│   │");
    EXPECT_EQ(FrameRow(session, 4), "└───┘");
    session.TypeCharacter(U'q');
    ASSERT_TRUE(session.WaitForExit());
    // Notices go to standard error once the terminal is put back, so the rows are gathered only
    // after the child has exited.
    std::string shown;
    for (int row = 0; row < kRows; ++row) {
        shown += session.RowText(row) + "\n";
    }
    const std::string notice = "box characters are drawn approximately";
    const std::size_t first = shown.find(notice);
    EXPECT_NE(first, std::string::npos) << shown;
    // Searching from one past the first hit finds a repeat. If there was no first hit, npos + 1
    // wraps to 0 and the search simply fails again.
    EXPECT_EQ(shown.find(notice, first + 1), std::string::npos) << shown;
}

TEST(TerminalTest, SettingsComeBackAfterTerminateSignal) {
    PtySession session(kRows, kColumns, TerminalEnvironment("xterm-256color"), [] {
        return ShowUntilQ([](platform::TextBuffer& buffer) {
            PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
        });
    });
    ASSERT_TRUE(session.PumpUntil([&] { return FrameShown(session); }));
    session.PumpUntilQuiet();
    // Raw keys, no echo: the terminal really was changed.
    const termios during = session.Settings();
    // With ISIG off as well, Ctrl-C arrives as a key instead of raising a signal.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0U);
    // Without this check the comparison at the end would also pass if the terminal had never been
    // changed.
    ASSERT_FALSE(testing::SameSettings(during, session.initialSettings()));

    kill(session.pid(), SIGTERM);
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status);
    // The child must die of the signal itself, not exit from the handler: the handler restores the
    // terminal, puts the previous action back and raises SIGTERM again.
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    EXPECT_TRUE(testing::SameSettings(session.Settings(), session.initialSettings()));
    // The reset bytes went out too: the frame was on the alternate screen,
    // which is gone.
    EXPECT_FALSE(FrameShown(session));
}

// An abort runs neither destructors nor exit handlers, so the SIGABRT handler alone can put the
// terminal back here.
TEST(TerminalTest, SettingsComeBackAfterACrash) {
    PtySession session(kRows, kColumns, TerminalEnvironment("xterm-256color"), [] {
        return RunProbe(
            [](platform::TextBuffer& buffer) {
                PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
            },
            [](platform::TextBuffer&, platform::KeyPress) {
                // Aborting on a key press, not while painting, makes sure the terminal is up and
                // the frame shown when the crash comes.
                std::abort();
                return true;
            });
    });
    ASSERT_TRUE(session.PumpUntil([&] { return FrameShown(session); }));
    session.TypeCharacter(U'a');
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    EXPECT_TRUE(testing::SameSettings(session.Settings(), session.initialSettings()));
}

TEST(TerminalTest, SmallTerminalAsksToBeEnlargedAndRepaintsAfterTheResize) {
    // One row short of the 25 needed, with enough columns.
    PtySession session(24, kColumns, TerminalEnvironment("xterm-256color"), [] {
        return RunProbe(
            [](platform::TextBuffer& buffer) {
                PaintFrame(buffer, platform::colour::yellow, platform::colour::blue);
            },
            [](platform::TextBuffer& buffer, platform::KeyPress key) {
                buffer.SetColour(platform::colour::lightGrey, platform::colour::black);
                // Row 25 does not exist on the 24-row terminal, so this text can be seen only
                // after the resize.
                buffer.Locate(25, 1);
                buffer.Print(std::string("key ") + static_cast<char>(key.character), false);
                return key.character != 'q';
            });
    });
    const std::string request =
        "Horvil needs a terminal of 80 columns by 25 rows; this one is 80x24";
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains(request); }))
        << session.RowText(0);
    EXPECT_FALSE(FrameShown(session));

    // Still too small: the request follows the size.
    session.Resize(20, 70);
    // Resize takes rows first and the message gives columns first, so Resize(20, 70) reads as
    // 70x20.
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains("this one is 70x20"); }))
        << session.RowText(0) << session.RowText(1);

    // The program runs on meanwhile: it takes a key and writes row 25.
    session.TypeCharacter(U'x');
    // The key leaves no text to wait for while the terminal is too small, so the test waits for
    // silence before it enlarges the terminal.
    session.PumpUntilQuiet();
    session.Resize(kRows, kColumns);
    ASSERT_TRUE(session.PumpUntil([&] { return FrameShown(session); }));
    // Row 25 is index 24. The text was written before the terminal had that row, so it must come
    // from a repaint of the buffer.
    ASSERT_TRUE(session.PumpUntil([&] { return session.RowText(24) == "key x"; }))
        << session.RowText(24);
    EXPECT_FALSE(session.ScreenContains("Horvil needs"));
    EXPECT_EQ(FrameRow(session, 4), "╘═══╝");
    session.TypeCharacter(U'q');
    EXPECT_TRUE(session.WaitForExit());
}

TEST(TerminalTest, BellReachesTheTerminalForTheChosenTones) {
    PtySession session(kRows, kColumns, TerminalEnvironment("xterm-256color"), [] {
        testing::ProbeMachine machine;
        TerminalStart start = Terminal::Start(ReadTerminalSettings());
        if (!start) {
            // The test then fails on the bell count, which stays at 0.
            return testing::kProbeNoTerminal;
        }
        SpeakerHooks hooks;
        // The hook refers to the terminal in start, which is declared before the speaker and so
        // outlives it.
        hooks.ringBell = [&start] { start.value()->Bell(); };
        // The first note of a pass and of a fail tone.
        hooks.ringsBell = [](int frequencyHz, int) {
            return frequencyHz == 1000 || frequencyHz == 1500;
        };
        TermSpeaker speaker(machine.gate.gate, {SoundMode::bell, ""}, hooks);
        // Of these five tones only 1000 and 1500 Hz pass ringsBell, which gives the two bells
        // expected below.
        for (const int frequencyHz : {1000, 37, 600, 1500, 37}) {
            speaker.Play(frequencyHz, 1);
        }
        return testing::kProbeDone;
    });
    // Counting waits for the exit, when the child can send no more bells.
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.bells(), 2);
}

struct StartFailure {
    const char* name;
    const char* terminalType;
    bool outputToFile;
};

class StartFailureTest : public ::testing::TestWithParam<StartFailure> {};

// A failed start has to come back as an error with text. The check runs in the child, so its
// verdict travels as the exit status: 0 when the reason is there, 1 otherwise.
TEST_P(StartFailureTest, IsAResultWithAReason) {
    const StartFailure failure = GetParam();
    PtySession session(kRows, kColumns, TerminalEnvironment(failure.terminalType), [failure] {
        if (failure.outputToFile) {
            // Takes standard output off the pty in the child only; standard input remains a
            // terminal, so the output alone causes the failure.
            std::freopen("/dev/null", "w", stdout);
        }
        const TerminalStart start = Terminal::Start(ReadTerminalSettings());
        return !start.ok() && !start.error().text().empty() ? 0 : 1;
    });
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // A start that fails must leave the terminal settings as it found them.
    EXPECT_TRUE(testing::SameSettings(session.Settings(), session.initialSettings()));
}

INSTANTIATE_TEST_SUITE_P(Starts, StartFailureTest,
                         ::testing::Values(StartFailure{"UnknownType", "horvil-no-such-term",
                                                        false},
                                           StartFailure{"OutputNotATerminal", "xterm", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace horvil::term
