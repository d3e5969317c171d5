// The renderer sends the terminal only what changed.
#include "platform/term/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/term/probe_program.h"
#include "testing/term/pty_harness.h"

namespace horvil::term {
namespace {

using testing::PtySession;

// Rewrites the clock text on every poll; a key 'n' moves the clock on.
int ShowClock() {
    int seconds = 0;
    const auto clockText = [&seconds] {
        char text[16];
        std::snprintf(text, sizeof text, "12:00:%02d", seconds % 60);
        return std::string(text);
    };
    return testing::RunProbe(
        [](platform::TextBuffer& buffer) {
            buffer.SetColour(platform::colour::yellow, platform::colour::blue);
            buffer.Clear();
        },
        [&](platform::TextBuffer&, platform::KeyPress key) {
            seconds += key.character == 'n' ? 1 : 0;
            return key.character != 'q';
        },
        [&](platform::TextBuffer& buffer) {
            buffer.Locate(10, 30);
            buffer.Print(clockText(), false);
        });
}

TEST(RendererTest, RewritingTheSameCellsSendsNothing) {
    PtySession session(25, 80, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, ShowClock);
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains("12:00:00"); }));
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    const std::size_t before = session.bytesRead();
    session.PumpUntilQuiet(std::chrono::milliseconds(300));
    EXPECT_EQ(session.bytesRead(), before);

    // One second on: two digits change, a few dozen bytes.
    session.TypeCharacter(U'n');
    ASSERT_TRUE(session.PumpUntil([&] { return session.ScreenContains("12:00:01"); }));
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    const std::size_t change = session.bytesRead() - before;
    EXPECT_GT(change, 0U);
    EXPECT_LT(change, 64U);
    // The whole screen is still there, in its colours.
    const VTermScreenCell corner = session.CellAt(24, 0);
    EXPECT_EQ(corner.bg.indexed.idx, 4);
    session.TypeCharacter(U'q');
    EXPECT_TRUE(session.WaitForExit());
}

// Waits for one byte of input, without curses.
void WaitForGo() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) < 0) {
    }
}

// Shows "first", changes it to "second" 5 ms after the refresh, and once
// more 20 ms after it, each time asking for a throttled update.
int UpdateOnAClock() {
    testing::ProbeMachine machine;
    TerminalStart start = Terminal::Start(ReadTerminalSettings());
    if (!start) {
        return testing::kProbeNoTerminal;
    }
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    Renderer renderer(*start.value(), machine.buffer, [&now] { return now; });
    machine.buffer.Locate(1, 1);
    machine.buffer.Print("first ", false);
    renderer.RefreshNow();
    machine.buffer.Locate(1, 1);
    machine.buffer.Print("second", false);
    now += std::chrono::milliseconds(5);
    renderer.Update();
    WaitForGo();
    now += std::chrono::milliseconds(15);
    renderer.Update();
    WaitForGo();
    return testing::kProbeDone;
}

TEST(RendererTest, UpdatesComeAtMostEverySixtiethOfASecond) {
    PtySession session(25, 80, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, UpdateOnAClock);
    ASSERT_TRUE(session.PumpUntil([&] { return session.RowText(0) == "first"; }))
        << session.RowText(0);
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    EXPECT_EQ(session.RowText(0), "first");
    session.TypeBytes("g");
    EXPECT_TRUE(session.PumpUntil([&] { return session.RowText(0) == "second"; }))
        << session.RowText(0);
    session.TypeBytes("g");
    EXPECT_TRUE(session.WaitForExit());
}

TEST(RendererTest, SizeRequestFitsANarrowTerminal) {
    EXPECT_EQ(SizeRequestText(40, 12),
              "Horvil needs a terminal of 80 columns by 25 rows; this one is 40x12");
    PtySession session(12, 40, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, ShowClock);
    ASSERT_TRUE(session.PumpUntil([&] {
        return session.RowText(0) + session.RowText(1) == SizeRequestText(40, 12);
    })) << session.RowText(0)
        << "|" << session.RowText(1);
}

}  // namespace
}  // namespace horvil::term
