/*
 * Draws the results grid on a fake screen and compares the outcome with golden pictures of all 25
 * rows, then checks the colours cell by cell. The screen is first filled with dots in other
 * colours, so a cell drawn outside the table, or one left out inside it, shows up. Further cases
 * draw twice, lay the status box over the last row, and put clock values into the table after
 * setting the clocks of a simulated machine. The pictures are UTF-8 text, while the drawing code
 * prints code page 437 characters.
 */
#include "screen/results_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_text.h"
#include "screen/boxes.h"
#include "screen/clock_display.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/layered_clock_machine.h"

namespace horvil {
namespace {

using platform::MakeAttribute;
using platform::colour::black;
using platform::colour::blue;
using platform::colour::cyan;
using platform::colour::green;
using platform::colour::yellow;
using testing::FakePc;

// The whole screen after the grid was drawn over a screen of dots: the grid
// from column 16 to 64 and nothing else touched.
constexpr std::string_view kLongGrid = R"(
................................................................................
................................................................................
................................................................................
................................................................................
...............┌────────────┬────────┬──────────┬────┬────┬────╖................
...............│   Date     │  Test  │   Time   │Set │Roll│Leap║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │  CMOS  │          │    │    │    ║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │  BIOS  │          │    │    │    ║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │   OS   │          │    │    │    ║................
...............├────────────┼────────┼──────────┼┬┬┬┬┼┬┬┬┬┼┬┬┬┬╢................
...............│            │ ACTUAL │          ├┼┼┼┼┼┼┼┼┼┼┼┼┼┼╢................
...............├────────────┴────────┴──────────┼┴┴┴┴┼┼┼┼┼┼┼┼┼┼╢................
...............│ Can the OS set the CMOS?       │    ├┼┼┼┼┼┼┼┼┼╢................
...............├────────────────────────────────┴────┼┴┴┴┴┼┼┼┼┼╢................
...............│ Is the CMOS repaired on reboot?     │    ├┼┼┼┼╢................
...............╘═════════════════════════════════════╧════╧╧╧╧╧╝................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)";

// Rows 1 to 16 match the long picture; row 17 is already the bottom edge, and rows 18 and 19 must
// stay dots.
constexpr std::string_view kShortGrid = R"(
................................................................................
................................................................................
................................................................................
................................................................................
...............┌────────────┬────────┬──────────┬────┬────┬────╖................
...............│   Date     │  Test  │   Time   │Set │Roll│Leap║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │  CMOS  │          │    │    │    ║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │  BIOS  │          │    │    │    ║................
...............├────────────┼────────┼──────────┼────┼────┼────╢................
...............│            │   OS   │          │    │    │    ║................
...............├────────────┼────────┼──────────┼┬┬┬┬┼┬┬┬┬┼┬┬┬┬╢................
...............│            │ ACTUAL │          ├┼┼┼┼┼┼┼┼┼┼┼┼┼┼╢................
...............├────────────┴────────┴──────────┼┴┴┴┴┼┼┼┼┼┼┼┼┼┼╢................
...............│ Can the OS set the CMOS?       │    ├┼┼┼┼┼┼┼┼┼╢................
...............╘════════════════════════════════╧════╧╧╧╧╧╧╧╧╧╧╝................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)";

// Spelled out here instead of taken from the prompt scheme, so a change to that scheme makes the
// colour checks fail.
constexpr std::uint8_t kGridColours = MakeAttribute(yellow, blue);
// Must stay the pair that FillScreenWithDots selects, and must differ from the grid's pair, or
// ExpectGridColours could not tell touched cells from untouched ones.
constexpr std::uint8_t kFillColours = MakeAttribute(cyan, black);

// Dots in cyan on black everywhere, so that anything the grid touches shows.
void FillScreenWithDots(platform::Pc& pc) {
    pc.screen.SetColour(cyan, black);
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        // Placing each row explicitly keeps the fill independent of where the cursor stands after
        // a full 80-column line.
        pc.screen.Locate(row, 1);
        pc.screen.Print(std::string(platform::kScreenColumns, '.'), false);
    }
}

// Index 0 holds screen row 1. Text after the last line feed is dropped, so a picture that ends in
// a line feed gives no extra empty line.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', from)) {
        lines.emplace_back(text.substr(from, end - from));
        // Steps over the line feed itself; otherwise the next search would find the same one again
        // and the loop would not end.
        from = end + 1;
    }
    return lines;
}

// Checks every cell's colours: the grid's rows 5 to `lastRow`, columns 16 to
// 64, yellow on blue, every other cell as filled.
void ExpectGridColours(const FakePc& fake, int lastRow) {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            // Both bounds are inclusive: columns 16 to 64 are the 49 characters of a grid line,
            // and rows 5 to 19 are the 15 lines of the long form.
            const bool inGrid = row >= 5 && row <= lastRow && column >= 16 && column <= 64;
            // EXPECT lets the loop go on after a mismatch, so one run reports all wrong cells with
            // their row and column.
            EXPECT_EQ(fake.screen.At(row, column).attribute, inGrid ? kGridColours : kFillColours)
                << "row " << row << " column " << column;
        }
    }
}

TEST(ResultsGrid, DrawsTheFormWithTheRestartQuestion) {
    FakePc fake;
    FillScreenWithDots(fake.pc());
    DrawResultsGrid(fake.pc(), RunOptions{});
    // The raw string opens with a line feed before the first row; substr(1) removes it.
    EXPECT_EQ(fake.screen.ScreenText(), kLongGrid.substr(1));
    ExpectGridColours(fake, 19);
}

TEST(ResultsGrid, WithoutTheRestartTestEndsAtRow17) {
    FakePc fake;
    FillScreenWithDots(fake.pc());
    RunOptions options;
    options.noRebootTest = true;
    DrawResultsGrid(fake.pc(), options);
    EXPECT_EQ(fake.screen.ScreenText(), kShortGrid.substr(1));
    // Twelve common lines from row 5 end at row 16, and the single bottom line makes 17.
    ExpectGridColours(fake, 17);
}

TEST(ResultsGrid, DrawingAgainBlanksTheValueAndOutcomeCells) {
    FakePc fake;
    FillScreenWithDots(fake.pc());
    DrawResultsGrid(fake.pc(), RunOptions{});
    // Column 16 is the left edge and 17 a blank, so the ten characters of the date fill columns 18
    // to 27 of the CMOS row.
    fake.screen.Locate(8, 18);
    fake.screen.Print("1999-12-31", false);
    // The restart question takes columns 17 to 53 and a line column 54, so the outcome cell is
    // columns 55 to 58, exactly the width of "Fail".
    fake.screen.Locate(18, 55);
    fake.screen.Print("Fail", false);
    // The screen is not refilled before this second drawing: the old texts must vanish because the
    // blanks of the cells are printed as part of each line.
    DrawResultsGrid(fake.pc(), RunOptions{});
    EXPECT_EQ(fake.screen.ScreenText(), kLongGrid.substr(1));
}

TEST(ResultsGrid, TheStatusBoxTopEdgeReplacesTheBottomEdgeOfTheLongForm) {
    FakePc fake;
    FillScreenWithDots(fake.pc());
    DrawResultsGrid(fake.pc(), RunOptions{});
    ShowStatusBox(fake.pc(), "Ready to do the century setting tests");

    const std::string dots12(12, '.');
    std::string edge;
    // The line character takes several bytes in UTF-8, so the string constructor that repeats one
    // char cannot build this edge.
    for (int i = 0; i < 53; ++i) {
        edge += "─";
    }
    // 12 dots, a corner, 53 line characters, a corner and 13 dots make 80 columns, so the box is
    // wider than the grid on both sides.
    EXPECT_EQ(fake.screen.RowText(19), dots12 + "┌" + edge + "╖" + std::string(13, '.'));
    EXPECT_EQ(fake.screen.At(19, 40).attribute, MakeAttribute(black, green));
    // The rows above keep the grid, the restart question included.
    const std::vector<std::string> golden = LinesOf(kLongGrid.substr(1));
    // Stops at 18 because the box now covers row 19, where the picture still has the grid's bottom
    // edge.
    for (int row = 1; row <= 18; ++row) {
        EXPECT_EQ(fake.screen.RowText(row), golden.at(static_cast<std::size_t>(row - 1))) << row;
    }
}

// The grid's value cells take the clock texts exactly: after every clock was
// set from a stamp, the four rows show the stamp's date and time.
TEST(ResultsGrid, AfterSettingAllClocksEveryRowShowsTheActualMoment) {
    // The starting numbers differ from the stamp below, so a clock that SetAllClocks missed would
    // not show the expected texts.
    testing::LayeredClockMachine machine({19, 98, 7, 1, 10, 0, 0}, {});
    platform::Pc& pc = machine.pc();
    DrawResultsGrid(pc, RunOptions{});
    // The smallest unit comes first and the century last: 55, 59, 23, 31, 12, 99, 19 reads as
    // 1999-12-31 23:59:55.
    const ClockStamp actual{55, 59, 23, 31, 12, 99, 19};
    SetAllClocks(pc, actual);
    ShownClockValues shown;
    ShowClockValues(pc, actual, shown);

    // The date with a blank on each side fills the 12-character cell; in the same way the
    // 8-character time fills its cell of 10.
    const std::string_view values = "│ 1999-12-31 │";
    const std::string_view times = "│ 23:59:55 │";
    // Cutting 15 bytes equals cutting 15 columns only because the margin before the grid is plain
    // blanks; the line characters after it take more than one byte each. No dots were drawn here,
    // so the 16 columns right of the grid are blanks too.
    EXPECT_EQ(machine.fake.screen.RowText(8).substr(15),
              std::string(values) + "  CMOS  " + std::string(times) + "    │    │    ║" +
                  std::string(16, ' '));
    EXPECT_EQ(machine.fake.screen.RowText(10).substr(15),
              std::string(values) + "  BIOS  " + std::string(times) + "    │    │    ║" +
                  std::string(16, ' '));
    EXPECT_EQ(machine.fake.screen.RowText(12).substr(15),
              std::string(values) + "   OS   " + std::string(times) + "    │    │    ║" +
                  std::string(16, ' '));
    // This row shows the stamp handed to ShowClockValues, and its hatched cells must survive the
    // writing of the values.
    EXPECT_EQ(machine.fake.screen.RowText(14).substr(15),
              std::string(values) + " ACTUAL │ 23:59:55 ├┼┼┼┼┼┼┼┼┼┼┼┼┼┼╢" + std::string(16, ' '));
}

}  // namespace
}  // namespace horvil
