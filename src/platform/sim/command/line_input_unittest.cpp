/*
 * Feeds queued keys to ReadTypedLine and checks both the returned line and the screen row.
 */
#include "platform/sim/command/line_input.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/queued_keyboard.h"

namespace horvil::sim {
namespace {

class LineInputTest : public ::testing::Test {
protected:
    horvil::testing::FakeGate gate;
    horvil::testing::QueuedKeyboard keyboard{gate.gate};
    horvil::testing::FakeScreen screen{gate.gate};
};

TEST_F(LineInputTest, BackspaceOnAnEmptyLineDoesNothing) {
    screen.Print("> ", false);
    // The first two Backspaces find an empty line, and so does the last of the three after "ab";
    // none may eat into the "> " before it.
    keyboard.PushText("\b\bab\b\b\bc\r");
    EXPECT_EQ(ReadTypedLine(keyboard, screen), "c");
    EXPECT_EQ(screen.buffer().RowText(1).substr(0, 4), "> c ");
}

TEST_F(LineInputTest, TheLineStaysOnItsRow) {
    screen.Print(std::string(70, '-'), false);
    keyboard.PushText(std::string(20, '7') + "\r");
    EXPECT_EQ(ReadTypedLine(keyboard, screen), std::string(9, '7'));
    EXPECT_EQ(screen.buffer().RowText(1), std::string(70, '-') + std::string(9, '7') + " ");
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(LineInputTest, LengthLimitAndControlCharacters) {
    // The literal is split because "\x01" would otherwise take the digits 45 into its number. Tab
    // and 01 are skipped without using up the limit, so the 5 is the character that no longer
    // fits.
    keyboard.PushText(
        "12\t3\x01"
        "45\r");
    EXPECT_EQ(ReadTypedLine(keyboard, screen, 4), "1234");
}

}  // namespace
}  // namespace horvil::sim
