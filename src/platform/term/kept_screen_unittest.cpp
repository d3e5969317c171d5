// The screen left in the terminal's normal screen: which rows and cells are
// written, with which colour sequences, and as which characters.
#include "platform/term/kept_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace horvil::term {
namespace {

namespace colour = platform::colour;
using platform::MakeAttribute;

using Cells = std::array<platform::Cell, platform::kScreenRows * platform::kScreenColumns>;

// Readable stand-ins for the terminal's sequences.
KeptScreenSequences Marks() {
    // The values are matched to the members by position: foreground, background, bold, reverse,
    // reset. Reordering the struct would swap the string marks without an error.
    return {[](int colour) { return "<f" + std::to_string(colour) + ">"; },
            [](int colour) { return "<b" + std::to_string(colour) + ">"; }, "<B>", "<R>", "<0>"};
}

// The tests rely on a default cell being blank and on its attribute being grey on black.
Cells BlankCells() {
    Cells cells;
    cells.fill(platform::Cell{});
    return cells;
}

// Rows and columns count from 1 here, while the code under test counts from 0: (1, 3) is index 2.
// Text that is too long runs on into the next row, and it must end within the grid.
void Put(Cells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        cells[static_cast<std::size_t>((row - 1) * platform::kScreenColumns + column - 1) + i] =
            platform::Cell{static_cast<std::uint8_t>(text[i]), attribute};
    }
}

void FillRow(Cells& cells, int row, std::uint8_t attribute) {
    Put(cells, row, 1, std::string(platform::kScreenColumns, ' '), attribute);
}

const std::uint8_t kYellowOnBlue = MakeAttribute(colour::yellow, colour::blue);
const std::uint8_t kGreyOnBlack = MakeAttribute(colour::lightGrey, colour::black);

TEST(KeptScreenTest, AColouredRowIsWrittenWholeWithItsColoursAndEndsReset) {
    Cells cells = BlankCells();
    // The fill has to come before the text, which it would otherwise overwrite. Spaces on blue are
    // not blank, so the row keeps its full width: 2 + 2 + 76 = 80.
    FillRow(cells, 1, kYellowOnBlue);
    Put(cells, 1, 3, "AB", kYellowOnBlue);
    // PC yellow 14 is the terminal's bright yellow 11, PC blue 1 its blue 4.
    EXPECT_EQ(KeptScreenBytes(cells, KeptScreenLook{}, Marks()),
              "<0><f11><b4>  AB" + std::string(76, ' ') + "<0>\r\n");
}

TEST(KeptScreenTest, EachChangeOfColourWithinARowGetsItsSequence) {
    Cells cells = BlankCells();
    Put(cells, 1, 1, "ok", MakeAttribute(colour::lightGreen, colour::black));
    Put(cells, 1, 3, "no", MakeAttribute(colour::brightWhite, colour::red));
    // The third run has the colours of the first, yet gets the whole sequence again, because only
    // the attribute of the cell just before is compared.
    Put(cells, 1, 5, "ok", MakeAttribute(colour::lightGreen, colour::black));
    EXPECT_EQ(KeptScreenBytes(cells, KeptScreenLook{}, Marks()),
              "<0><f10><b0>ok<0><f15><b1>no<0><f10><b0>ok<0>\r\n");
}

TEST(KeptScreenTest, BlankRowsAtTheBottomAndBlanksAtTheEndOfARowAreLeftOut) {
    Cells cells = BlankCells();
    Put(cells, 1, 1, "Hi", kGreyOnBlack);
    // Row 2 stays empty between two used rows, so it is written as a bare line end with no reset.
    // The space before X is a default cell that shares X's attribute, hence the single sequence.
    Put(cells, 3, 2, "X", kGreyOnBlack);
    // The terminal's grey 7 on black 0.
    EXPECT_EQ(KeptScreenBytes(cells, KeptScreenLook{}, Marks()),
              "<0><f7><b0>Hi<0>\r\n\r\n<0><f7><b0> X<0>\r\n");
}

TEST(KeptScreenTest, AnEmptyScreenWritesNothing) {
    EXPECT_EQ(KeptScreenBytes(BlankCells(), KeptScreenLook{}, Marks()), "");
}

TEST(KeptScreenTest, PlainTextHasNoSequencesAndNoTrailingBlanksOfAnyColour) {
    Cells cells = BlankCells();
    FillRow(cells, 1, kYellowOnBlue);
    Put(cells, 1, 3, "AB", kYellowOnBlue);
    // A row of spaces on blue would be written whole in colour; in plain text it is blank and
    // disappears as the last row.
    FillRow(cells, 2, kYellowOnBlue);
    KeptScreenLook look;
    look.plain = true;
    look.depth = ColourDepth::monochrome;
    EXPECT_EQ(KeptScreenBytes(cells, look, Marks()), "  AB\r\n");
}

TEST(KeptScreenTest, EightColoursShowBrightTextInBold) {
    Cells cells = BlankCells();
    Put(cells, 1, 1, "Y", kYellowOnBlue);
    KeptScreenLook look;
    look.depth = ColourDepth::eight;
    // The 16 characters are the four marks (3 + 3 + 4 + 4), the Y and the start of the next mark,
    // which shows that nothing follows the Y before the reset.
    EXPECT_EQ(KeptScreenBytes(cells, look, Marks()).substr(0, 16), "<0><B><f3><b4>Y<");
}

TEST(KeptScreenTest, BoxCharactersAreUnicodeOrTheirAsciiStandIns) {
    Cells cells = BlankCells();
    // These are code page 437 bytes, one to a cell: a corner, a horizontal line and a corner.
    // Without Unicode the line becomes a plus sign too.
    Put(cells, 1, 1, "\xDA\xC4\xBF", kGreyOnBlack);
    KeptScreenLook look;
    look.plain = true;
    EXPECT_EQ(KeptScreenBytes(cells, look, Marks()), "┌─┐\r\n");
    look.unicode = false;
    EXPECT_EQ(KeptScreenBytes(cells, look, Marks()), "+++\r\n");
}

TEST(KeptScreenTest, RowsAreCutToANarrowTerminal) {
    Cells cells = BlankCells();
    Put(cells, 1, 1, "0123456789abcdef", kGreyOnBlack);
    KeptScreenLook look;
    look.plain = true;
    // Of the 16 characters the first 10 remain, and the line end still follows them.
    look.columns = 10;
    EXPECT_EQ(KeptScreenBytes(cells, look, Marks()), "0123456789\r\n");
}

}  // namespace
}  // namespace horvil::term
