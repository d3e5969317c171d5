// The quick help screen, cell for cell, against the screen as it should look.
#include "options/quick_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;

// Reads the expected screen from testdata beside this source file, one entry per line with the
// newline removed. A file that cannot be opened gives an empty list and no error, which the
// caller's size check catches.
std::vector<std::string> GoldenRows() {
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "quick_help_screen.txt";
    std::ifstream in(file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        rows.push_back(line);
    }
    return rows;
}

// A screen full of something else, so that a cell the help screen leaves
// alone shows.
void Scribble(FakePc& fake) {
    // Neither colour occurs in the pairs tested below, so a cell left untouched fails the
    // attribute check as well.
    fake.screen.SetColour(platform::colour::red, platform::colour::green);
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        fake.screen.Locate(row, 1);
        // The bottom row gets 79 characters, one short of the width, because printing into the
        // last cell of a screen can scroll it up and lose row 1.
        fake.screen.Print(std::string(row == platform::kScreenRows ? 79 : 80, '#'), false);
    }
}

TEST(QuickHelpTest, ScreenMatchesTheGoldenScreenCellForCell) {
    const std::vector<std::string> golden = GoldenRows();
    // Ends the test here if rows are missing, since the loop below indexes golden up to 24 for row
    // 25.
    ASSERT_EQ(golden.size(), 25u);
    for (const auto& [foreground, background] :
         std::vector<std::pair<int, int>>{{platform::colour::lightGrey, platform::colour::black},
                                          {platform::colour::yellow, platform::colour::blue}}) {
        SCOPED_TRACE("colours " + std::to_string(foreground) + " on " + std::to_string(background));
        FakePc fake;
        Scribble(fake);
        // Must follow Scribble, which sets colours of its own. The help screen is expected to use
        // the colours current at the call, blank cells included.
        fake.screen.SetColour(foreground, background);

        ShowQuickHelp(fake.pc());

        const std::uint8_t attribute = platform::MakeAttribute(foreground, background);
        for (int row = 1; row <= platform::kScreenRows; ++row) {
            EXPECT_EQ(fake.screen.RowText(row), golden[static_cast<std::size_t>(row - 1)])
                << "row " << row;
            for (int column = 1; column <= platform::kScreenColumns; ++column) {
                EXPECT_EQ(fake.screen.At(row, column).attribute, attribute)
                    << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(fake.screen.row(), 24);
        EXPECT_EQ(fake.screen.column(), 1);
    }
}

TEST(QuickHelpTest, NoTextReachesTheFrameOnTheRight) {
    FakePc fake;

    ShowQuickHelp(fake.pc());

    // Rows 2 to 23 lie between the frame's corner rows, whose own characters in rows 1 and 24 are
    // checked after the loop.
    for (int row = 2; row <= 23; ++row) {
        EXPECT_EQ(fake.screen.At(row, 79).character, ' ') << "row " << row;
        EXPECT_EQ(fake.screen.At(row, 80).character, 186) << "row " << row;
        EXPECT_EQ(fake.screen.At(row, 1).character, 179) << "row " << row;
    }
    // Row 9's right text is the longest and ends at column 78.
    EXPECT_NE(fake.screen.At(9, 78).character, ' ');
    EXPECT_EQ(fake.screen.At(1, 80).character, 183);
    EXPECT_EQ(fake.screen.At(24, 80).character, 188);
}

TEST(QuickHelpTest, WaitsForNothing) {
    FakePc fake;
    // With a key already waiting, a read would leave 0 pending, and a mere look at the keyboard
    // would still count as a poll.
    fake.keyboard.PushCharacter('x');

    ShowQuickHelp(fake.pc());

    EXPECT_EQ(fake.keyboard.polls(), 0);
    EXPECT_EQ(fake.keyboard.pending(), 1u);
}

}  // namespace
}  // namespace horvil
