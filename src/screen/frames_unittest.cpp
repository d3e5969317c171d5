/*
 * Draws through the functions under test on a fake screen, then reads back characters, attributes
 * and the cursor. Most tests first cover the screen with 'X', so a cell written outside the
 * intended area shows up as a missing 'X', and a cell left out inside it as a remaining one. Rows
 * and columns count from 1, while the strings from RowBytes count from 0, hence the offsets by
 * one.
 */
#include "screen/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::MakeAttribute;
using testing::FakePc;
namespace colour = platform::colour;

// Frame characters have codes above 127, which a signed char would hold as negative numbers; both
// sides are compared as unsigned bytes.
std::uint8_t Byte(int code) {
    return static_cast<std::uint8_t>(code);
}

// Fills the whole screen with 'X' in light grey on black.
void FillWithX(FakePc& fake) {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        fake.screen.Locate(row, 1);
        fake.screen.Print(std::string(80, 'X'), false);
    }
}

TEST(Frames, PromptFrameHoldsExactly34CharactersInside) {
    FakePc fake;
    FillWithX(fake);
    fake.screen.SetColour(colour::yellow, colour::blue);
    // Columns 23 and 58 take the edges, which leaves 58 - 23 - 1 = 34 inside, columns 24 to 57.
    DrawFrame(fake.pc(), 21, 23, 58, 23);
    const auto attribute = MakeAttribute(colour::yellow, colour::blue);
    struct RowCase {
        int row;
        int first, inner, last;
    };
    for (const RowCase& c :
         {RowCase{21, 218, 196, 183}, RowCase{22, 179, ' ', 186}, RowCase{23, 212, 205, 188}}) {
        EXPECT_EQ(fake.screen.At(c.row, 22).character, 'X') << "left of the box, row " << c.row;
        EXPECT_EQ(fake.screen.At(c.row, 23).character, Byte(c.first)) << "row " << c.row;
        for (int column = 24; column <= 57; ++column) {
            EXPECT_EQ(fake.screen.At(c.row, column).character, Byte(c.inner))
                << c.row << "," << column;
        }
        EXPECT_EQ(fake.screen.At(c.row, 58).character, Byte(c.last)) << "row " << c.row;
        EXPECT_EQ(fake.screen.At(c.row, 59).character, 'X') << "right of the box, row " << c.row;
        for (int column = 23; column <= 58; ++column) {
            EXPECT_EQ(fake.screen.At(c.row, column).attribute, attribute);
        }
    }
    EXPECT_EQ(fake.screen.At(20, 30).character, 'X');
    EXPECT_EQ(fake.screen.At(24, 30).character, 'X');
    // No print of the frame ends its line: the cursor stays after the corner.
    EXPECT_EQ(fake.screen.row(), 23);
    EXPECT_EQ(fake.screen.column(), 59);
}

TEST(Frames, TallerFrameBlanksItsWholeInside) {
    FakePc fake;
    FillWithX(fake);
    // The right edge falls in the last screen column, so this also shows that printing there does
    // not spill into the next row.
    DrawFrame(fake.pc(), 2, 1, 80, 24);
    EXPECT_EQ(fake.screen.At(2, 1).character, Byte(218));
    EXPECT_EQ(fake.screen.At(2, 80).character, Byte(183));
    EXPECT_EQ(fake.screen.At(24, 1).character, Byte(212));
    EXPECT_EQ(fake.screen.At(24, 80).character, Byte(188));
    for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(fake.screen.At(row, 1).character, Byte(179));
        // Index 1 is column 2, so the 78 characters are columns 2 to 79, between the two edges.
        EXPECT_EQ(fake.screen.RowBytes(row).substr(1, 78), std::string(78, ' '));
        EXPECT_EQ(fake.screen.At(row, 80).character, Byte(186));
    }
    EXPECT_EQ(fake.screen.RowBytes(1), std::string(80, 'X'));
    EXPECT_EQ(fake.screen.RowBytes(25), std::string(80, 'X'));
}

struct CentreCase {
    std::size_t length;
    int column;
};

class Centre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(Centre, StartsAtHalfOf82LessTheLengthRoundedToEven) {
    FakePc fake;
    const std::string text(GetParam().length, 'T');
    CentreText(fake.pc(), 5, text);
    const std::string row = fake.screen.RowBytes(5);
    const auto start = static_cast<std::size_t>(GetParam().column - 1);
    EXPECT_EQ(row.find('T'), start);
    EXPECT_EQ(row.substr(start, text.size()), text);
    // This holds for the 80-character text too: a full row and its line end together move the
    // cursor down one row, not two.
    EXPECT_EQ(fake.screen.row(), 6);  // the line was ended
    EXPECT_EQ(fake.screen.column(), 1);
}

// Odd lengths give halves, which go to the even neighbour: 33 gives 49 / 2 = 24.5 and column 24,
// 35 gives 23.5 and also 24, 37 gives 22.5 and 22, 39 gives 21.5 and 22. Length 80 gives column 1
// and fills the row exactly.
INSTANTIATE_TEST_SUITE_P(Frames, Centre,
                         ::testing::Values(CentreCase{38, 22}, CentreCase{33, 24},
                                           CentreCase{35, 24}, CentreCase{34, 24},
                                           CentreCase{36, 23}, CentreCase{37, 22},
                                           CentreCase{39, 22}, CentreCase{1, 40},
                                           CentreCase{80, 1}));

TEST(Frames, ClearBlockBlanksRightLessLeftLessOneColumnsOfEachRow) {
    FakePc fake;
    FillWithX(fake);
    fake.screen.SetColour(colour::yellow, colour::black);
    // The width is 79 - 2 - 1 = 76, so columns 2 to 77 are blanked and columns 78 to 80 keep their
    // 'X'.
    ClearBlock(fake.pc(), 2, 2, 79, 23);
    for (int row = 1; row <= 25; ++row) {
        const std::string bytes = fake.screen.RowBytes(row);
        if (row >= 2 && row <= 23) {
            EXPECT_EQ(bytes, "X" + std::string(76, ' ') + "XXX") << "row " << row;
            EXPECT_EQ(fake.screen.At(row, 2).attribute,
                      MakeAttribute(colour::yellow, colour::black));
        } else {
            EXPECT_EQ(bytes, std::string(80, 'X')) << "row " << row;
        }
    }
}

TEST(Frames, ResetScreenClearsInLightGreyOnBlack) {
    FakePc fake;
    // The fill prints in the selected colours, so the reset must change the attribute of each cell
    // as well as its character.
    fake.screen.SetColour(colour::yellow, colour::blue);
    FillWithX(fake);
    ResetScreen(fake.pc());
    const platform::Cell blank{' ', MakeAttribute(colour::lightGrey, colour::black)};
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
            ASSERT_EQ(fake.screen.At(row, column), blank) << row << "," << column;
        }
    }
    EXPECT_EQ(fake.screen.attribute(), MakeAttribute(colour::lightGrey, colour::black));
    EXPECT_EQ(fake.screen.row(), 1);
    EXPECT_EQ(fake.screen.column(), 1);
}

}  // namespace
}  // namespace horvil
