/*
 * Moves the cursor, sets colours and prints through a TextBuffer, then reads back cells, rows, the
 * cursor and the change count. Locate and At count rows and columns from 1, while the strings from
 * RowBytes and RowText are indexed from 0, so column 77 is offset 76. Each test runs on a fixture
 * of its own and so starts with a new buffer.
 */
#include "platform/text_buffer.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_gate.h"

namespace horvil::platform {
namespace {

class TextBufferTest : public ::testing::Test {
protected:
    // Declared before the buffer, which is built from it: members are initialised in the order of
    // their declaration.
    horvil::testing::FakeGate gate;
    TextBuffer screen{gate.gate};
};

TEST_F(TextBufferTest, PrintsInTheCurrentColoursAndEndsTheLine) {
    screen.SetColour(colour::yellow, colour::blue);
    screen.Locate(8, 18);
    screen.Print("1999-12-31", true);
    EXPECT_EQ(screen.At(8, 18).character, '1');
    // Ten characters from column 18 end in column 27.
    EXPECT_EQ(screen.At(8, 27).character, '1');
    EXPECT_EQ(screen.At(8, 18).attribute, MakeAttribute(colour::yellow, colour::blue));
    // Column 28 keeps its earlier colours: ending the line does not paint the rest of the row.
    EXPECT_EQ(screen.At(8, 28).attribute, MakeAttribute(colour::lightGrey, colour::black));
    EXPECT_EQ(screen.CursorRow(), 9);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(TextBufferTest, TheLastCellOfTheScreenDoesNotScrollUntilMoreFollows) {
    screen.Locate(1, 1);
    screen.Print("top", false);
    screen.Locate(25, 78);
    // Fills columns 78 to 80 and leaves the wrap pending.
    screen.Print("abc", false);
    EXPECT_EQ(screen.RowBytes(1).substr(0, 3), "top");
    EXPECT_EQ(screen.At(25, 80).character, 'c');
    screen.Print("d", false);  // wraps: the screen scrolls up one row
    EXPECT_EQ(screen.At(24, 80).character, 'c');
    EXPECT_EQ(screen.At(25, 1).character, 'd');
    EXPECT_NE(screen.RowBytes(1).substr(0, 3), "top");
}

TEST_F(TextBufferTest, ATextRunsOnAcrossRowEndsAtTheCursor) {
    // Columns 77 to 80 take four of the ten characters; the other six fill columns 1 to 6 of row
    // 4.
    screen.Locate(3, 77);
    screen.Print("abcdefghij", false);
    EXPECT_EQ(screen.RowBytes(3).substr(76), "abcd");
    EXPECT_EQ(screen.RowBytes(4).substr(0, 7), "efghij ");
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.CursorColumn(), 7);
    screen.Locate(5, 71);
    screen.Print("0123456789", false);  // ends in column 80: the cursor waits there
    EXPECT_EQ(screen.At(5, 80).character, '9');
    EXPECT_EQ(screen.CursorRow(), 5);
    EXPECT_EQ(screen.CursorColumn(), 80);
    // The pending wrap comes first, so the sign lands in row 6, and ending that line moves the
    // cursor to row 7.
    screen.Print("+", true);
    EXPECT_EQ(screen.At(6, 1).character, '+');
    EXPECT_EQ(screen.CursorRow(), 7);
    EXPECT_EQ(screen.CursorColumn(), 1);
}

// The version tells a front end that a cell changed: printing what a place
// shows already in its colours is no change, another byte or colour is.
TEST_F(TextBufferTest, TheVersionMovesOnlyWhenACellChanges) {
    screen.SetColour(colour::yellow, colour::blue);
    screen.Locate(8, 40);
    screen.Print("23:59:58", true);
    const std::uint64_t shown = screen.version();
    screen.Locate(8, 40);
    screen.Print("23:59:58", true);
    EXPECT_EQ(screen.version(), shown);
    EXPECT_EQ(screen.CursorRow(), 9) << "the cursor moves on all the same";
    screen.Locate(8, 40);
    // Only the last of the eight characters differs, in column 47; one changed cell is enough.
    screen.Print("23:59:59", true);
    EXPECT_GT(screen.version(), shown);
    EXPECT_EQ(screen.At(8, 47).character, '9');
    const std::uint64_t second = screen.version();
    screen.SetColour(colour::brightWhite, colour::red);
    screen.Locate(8, 40);
    screen.Print("23:59:59", false);
    EXPECT_GT(screen.version(), second);
    EXPECT_EQ(screen.At(8, 40).attribute, MakeAttribute(colour::brightWhite, colour::red));
}

// What a program asks of the screen's version is the buffer's own count,
// after every kind of change.
TEST_F(TextBufferTest, TheScreensVersionIsTheBuffersCount) {
    Screen& asked = screen;
    const std::uint64_t start = asked.Version();
    EXPECT_EQ(start, screen.version());
    asked.Print("x", false);
    EXPECT_GT(asked.Version(), start);
    EXPECT_EQ(asked.Version(), screen.version());
    asked.Clear();
    EXPECT_EQ(asked.Version(), screen.version());
    // Clear leaves the cursor in row 1, so the last of these line ends falls in the bottom row and
    // scrolls.
    for (int row = 0; row < kScreenRows; ++row) {
        asked.Print("line", true);
    }
    EXPECT_EQ(asked.Version(), screen.version()) << "after a scroll";
}

TEST_F(TextBufferTest, ShowsCodePage437AsUnicode) {
    screen.Locate(1, 1);
    screen.Print("\xDA\xC4\xB7\xB3\xBA\xD4\xCD\xBC", false);
    // Eight box characters of three UTF-8 bytes each make 24 bytes.
    EXPECT_EQ(screen.RowText(1).substr(0, 24), "┌─╖│║╘═╝");
    EXPECT_EQ(Cp437ToCodePoint(0xB0), U'░');
}

TEST_F(TextBufferTest, ClearUsesTheCurrentColours) {
    screen.SetColour(colour::black, colour::green);
    screen.Clear();
    EXPECT_EQ(screen.At(25, 80).attribute, MakeAttribute(colour::black, colour::green));
    EXPECT_EQ(screen.CursorRow(), 1);
}

}  // namespace
}  // namespace horvil::platform
