/*
 * Checks the banners and the warning against a screen model computed in the tests. The screen is
 * first filled with a pattern; then the expected cell is built in layers, from the fill through
 * the frame to the text, and compared with the fake screen. This shows what was drawn and also
 * that nothing outside the box was touched. One further test lays a banner over a table, to pin
 * down which rows are lost.
 */
#include "screen/banners.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::Cell;
using platform::MakeAttribute;
using testing::FakePc;
namespace colour = platform::colour;

// The frame characters are spelled out here rather than taken from the drawing code, so that a
// change there fails these tests.
constexpr std::uint8_t kTopLeft = 218;
constexpr std::uint8_t kTop = 196;
constexpr std::uint8_t kTopRight = 183;
constexpr std::uint8_t kLeft = 179;
constexpr std::uint8_t kRight = 186;
constexpr std::uint8_t kBottomLeft = 212;
constexpr std::uint8_t kBottom = 205;
constexpr std::uint8_t kBottomRight = 188;

const std::uint8_t kGreen = MakeAttribute(colour::black, colour::green);
const std::uint8_t kRed = MakeAttribute(colour::brightWhite, colour::red);
// A character and colours that no box here uses, so a cell left alone cannot pass for a drawn one.
const Cell kFill{'#', MakeAttribute(colour::cyan, colour::magenta)};

// Every cell of the screen set to `cell`.
void FillScreen(FakePc& fake, Cell cell) {
    fake.screen.SetColour(platform::ForegroundOf(cell.attribute),
                          platform::BackgroundOf(cell.attribute));
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        fake.screen.Locate(row, 1);
        // Row 25 gets one character less, so its last cell keeps the default value; the
        // cell-for-cell tests make an exception for it.
        fake.screen.Print(std::string(platform::kScreenColumns - (row == 25 ? 1 : 0),
                                      static_cast<char>(cell.character)),
                          false);
    }
}

// What a frame over (top, left)-(bottom, right) puts at (row, column); the
// cell left as it was outside it.
Cell FrameCell(int row, int column, int top, int left, int right, int bottom,
               std::uint8_t attribute, Cell outside) {
    if (row < top || row > bottom || column < left || column > right) {
        return outside;
    }
    std::uint8_t character = ' ';
    // The top and bottom rows are tested before the sides so that the corners win: with right at
    // 80, cell (1, 80) is kTopRight and not kRight. A cell on no edge stays a blank in the frame's
    // colours, as the frame also clears its inside.
    if (row == top) {
        character = column == left ? kTopLeft : column == right ? kTopRight : kTop;
    } else if (row == bottom) {
        character = column == left ? kBottomLeft : column == right ? kBottomRight : kBottom;
    } else if (column == left) {
        character = kLeft;
    } else if (column == right) {
        character = kRight;
    }
    return {character, attribute};
}

// The cell of `text` printed at (textRow, textColumn), where it covers (row, column).
Cell TextCell(int row, int column, int textRow, int textColumn, const std::string& text,
              std::uint8_t attribute, Cell otherwise) {
    // The end is exclusive: 38 characters from column 22 cover columns 22 to 59, and column 60
    // keeps what the layer below gave it.
    if (row != textRow || column < textColumn ||
        column >= textColumn + static_cast<int>(text.size())) {
        return otherwise;
    }
    return {static_cast<std::uint8_t>(text[static_cast<std::size_t>(column - textColumn)]),
            attribute};
}

void ExpectBanner(FakePc& fake, const std::string& title, Cell outside) {
    // The fixed start column 22 holds for this length alone: (82 - 38) / 2 = 22.
    ASSERT_EQ(title.size(), 38u);
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            Cell expected = FrameCell(row, column, 1, 1, 80, 12, kGreen, outside);
            // The title goes on after the frame, because it replaces part of the top edge.
            expected = TextCell(row, column, 1, 22, title, kGreen, expected);
            if (row == 25 && column == 80) {
                expected = Cell{};  // never filled
            }
            // An assertion that stops at the first wrong cell, so a shifted box does not report
            // hundreds of them.
            ASSERT_EQ(fake.screen.At(row, column), expected) << row << "," << column;
        }
    }
}

TEST(Banners, TitleBannerCellForCell) {
    FakePc fake;
    FillScreen(fake, kFill);
    ShowTitleBanner(fake.pc());
    ExpectBanner(fake, " Horvil  -  Year-2000 testing utility ", kFill);
}

TEST(Banners, AboutBannerCellForCell) {
    FakePc fake;
    FillScreen(fake, kFill);
    ShowAboutBanner(fake.pc());
    ExpectBanner(fake, " Horvil  -  Year 2000 Testing Utility ", kFill);
}

TEST(Banners, BannerOverTheGridBlanksItsUpperRows) {
    FakePc fake;
    // A grid-like table in rows 5 to 19, yellow on blue.
    const Cell gridCell{'g', MakeAttribute(colour::yellow, colour::blue)};
    fake.screen.SetColour(colour::yellow, colour::blue);
    // Rows 5 to 12 of the table lie under the banner, rows 13 to 19 below it.
    for (int row = 5; row <= 19; ++row) {
        fake.screen.Locate(row, 1);
        fake.screen.Print(std::string(80, 'g'), false);
    }
    ShowTitleBanner(fake.pc());
    // Columns 1 and 80 are left out here because the frame's sides run there.
    for (int column = 2; column <= 79; ++column) {
        for (int row = 5; row <= 11; ++row) {
            ASSERT_EQ(fake.screen.At(row, column), (Cell{' ', kGreen})) << row << "," << column;
        }
        EXPECT_EQ(fake.screen.At(12, column), (Cell{kBottom, kGreen})) << column;
        for (int row = 13; row <= 19; ++row) {
            ASSERT_EQ(fake.screen.At(row, column), gridCell) << row << "," << column;
        }
    }
    EXPECT_EQ(fake.screen.At(12, 1), (Cell{kBottomLeft, kGreen}));
    EXPECT_EQ(fake.screen.At(12, 80), (Cell{kBottomRight, kGreen}));
    EXPECT_EQ(fake.screen.At(13, 1), gridCell);
    // Row 20 was never printed to, so it must still hold the default cell.
    EXPECT_EQ(fake.screen.At(20, 1), Cell{});
}

TEST(Banners, WindowsWarningCellForCell) {
    FakePc fake;
    FillScreen(fake, kFill);
    ShowWindowsWarning(fake.pc());
    struct Line {
        int row;
        int column;  // (82 - length) / 2, halves to the even column
        std::string text;
    };
    // Row 8 is missing because the warning's empty line leaves only the frame's blanks there. The
    // first text has 49 characters: (82 - 49) / 2 = 16.5, which goes to 16; the second has 45, and
    // 18.5 goes to 18.
    const Line lines[] = {
        {4, 16, "You have chosen to run this program from Windows."},
        {5, 18, "Proceed only if you are aware of the possible"},
        {6, 17, "consequences.  Read the documentation by running"},
        {7, 24, "the program with only a /H option."},
        {9, 19, "Press any key to continue or Escape to exit."},
    };
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            Cell expected = FrameCell(row, column, 2, 10, 70, 12, kRed, kFill);
            // The texts are on different rows, so at most one of them claims a cell and their
            // order does not matter.
            for (const Line& line : lines) {
                expected = TextCell(row, column, line.row, line.column, line.text, kRed, expected);
            }
            if (row == 25 && column == 80) {
                expected = Cell{};
            }
            ASSERT_EQ(fake.screen.At(row, column), expected) << row << "," << column;
        }
    }
}

}  // namespace
}  // namespace horvil
