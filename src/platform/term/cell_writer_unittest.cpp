/*
 * Checks the bytes that cursor moves and cell writes produce, by giving the code sequences that
 * are short readable marks and comparing whole strings. The first test calls CursorMove directly;
 * the others put cells through a CellWriter whose output is collected in a Recorded. The writer
 * remembers its cursor position and look from one Put to the next, so the order of the calls in a
 * test decides the expected bytes. Clearing the recorded bytes between steps leaves that memory
 * alone, which is how a test isolates the cost of a single later cell.
 */
#include "platform/term/cell_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"

namespace horvil::term {
namespace {

// Sequences that spell what they do, so that the bytes read as a record.
CursorSequences Cursor() {
    // The lengths of these marks matter as well as their text, because CursorMove compares sizes:
    // an address takes at least six characters, a row or column mark at least four, a step one.
    // Changing a mark can change which way wins.
    CursorSequences cursor;
    cursor.address = [](int row, int column) {
        return "<@" + std::to_string(row) + "," + std::to_string(column) + ">";
    };
    cursor.row = [](int row) { return "<r" + std::to_string(row) + ">"; };
    cursor.column = [](int column) { return "<c" + std::to_string(column) + ">"; };
    cursor.up = "^";
    cursor.right = ">";
    cursor.left = "<";
    return cursor;
}

// The colour marks carry curses numbers, so yellow reads as 3 or 11 here and not as the PC's 14.
KeptScreenSequences Looks() {
    KeptScreenSequences sequences;
    sequences.foreground = [](int colour) { return "<f" + std::to_string(colour) + ">"; };
    sequences.background = [](int colour) { return "<b" + std::to_string(colour) + ">"; };
    sequences.bold = "<B>";
    sequences.reverse = "<R>";
    sequences.reset = "<0>";
    return sequences;
}

TEST(CursorMoveTest, TakesTheShortestWay) {
    struct MoveCase {
        const char* what;
        int fromRow, fromColumn, row, column;
        const char* bytes;
    };
    // From (2, 3) to (20, 70) the row and column marks take 5 + 5 = 10 characters against 8 for
    // the address, so the address stays. From (13, 47) to (11, 46) three single steps beat
    // everything else.
    const CursorSequences cursor = Cursor();
    for (const MoveCase& c : {
             MoveCase{"unknown start", -1, -1, 7, 46, "<@7,46>"},
             MoveCase{"one cell right", 7, 46, 7, 47, ">"},
             MoveCase{"along the row", 7, 10, 7, 39, "<c39>"},
             MoveCase{"down the column", 7, 46, 9, 46, "<r9>"},
             MoveCase{"down and one back, past the digit written", 7, 47, 9, 46, "<r9><"},
             MoveCase{"two rows up and one back", 13, 47, 11, 46, "^^<"},
             MoveCase{"elsewhere", 2, 3, 20, 70, "<@20,70>"},
         }) {
        EXPECT_EQ(CursorMove(cursor, c.fromRow, c.fromColumn, c.row, c.column), c.bytes) << c.what;
    }
    // With no row sequence and no step downward there is no vertical way at all, so the address is
    // all that remains, even for two rows.
    CursorSequences bare;
    bare.address = cursor.address;
    EXPECT_EQ(CursorMove(bare, 7, 46, 9, 46), "<@9,46>") << "no row sequence";
}

// Homing is counted apart from the bytes because it goes through its own callback, which writes
// nothing here.
struct Recorded {
    std::string bytes;
    int homes = 0;
};

// The callbacks hold a reference to `recorded`, so it must outlive the writer; each test declares
// it first.
CellWriter WriterInto(Recorded& recorded, ColourDepth depth) {
    CellWriterOutput output;
    output.write = [&recorded](std::string_view bytes) { recorded.bytes += bytes; };
    output.home = [&recorded] { ++recorded.homes; };
    output.sequences = Looks();
    output.cursor = Cursor();
    return CellWriter(std::move(output), depth, platform::kScreenColumns);
}

// The low four bits are the foreground and the high four the background, in PC numbers: 0x1E is 14
// on 1.
constexpr std::uint8_t kBrightYellowOnBlue = 0x1E;
constexpr std::uint8_t kBlackOnGreen = 0x20;

// On 8 colours the clock's bright yellow is yellow (curses 3) in bold on
// blue (curses 4). A digit that changes later costs its move and itself:
// the look it needs is still set.
TEST(CellWriterTest, ALookIsSetOnceAndStaysForTheNextCellsAndRefreshes) {
    Recorded recorded;
    CellWriter writer = WriterInto(recorded, ColourDepth::eight);
    writer.Put(7, 46, {'5', kBrightYellowOnBlue});
    writer.Put(7, 47, {'5', kBrightYellowOnBlue});
    EXPECT_EQ(recorded.bytes, "<@7,46><0><B><f3><b4>55");
    // Only the record is emptied: the writer still has the cursor at (7, 48) and the look set.
    recorded.bytes.clear();
    writer.Put(7, 47, {'6', kBrightYellowOnBlue});
    writer.Put(9, 47, {'6', kBrightYellowOnBlue});
    // One back over the digit just written; two rows down and one back.
    EXPECT_EQ(recorded.bytes, "<6<r9><6");
}

TEST(CellWriterTest, BoldGoesOffOnlyThroughTheResetAndAColourChangeSendsOnlyWhatChanged) {
    Recorded recorded;
    CellWriter writer = WriterInto(recorded, ColourDepth::eight);
    writer.Put(0, 0, {'A', kBrightYellowOnBlue});
    recorded.bytes.clear();
    // The reset that ends bold also drops the colours, so both are sent again.
    writer.Put(0, 1, {'b', kBlackOnGreen});  // bold off: reset, both colours
    EXPECT_EQ(recorded.bytes, "<0><f0><b2>b");
    recorded.bytes.clear();
    writer.Put(0, 2, {'c', 0x24});  // red on green: the foreground alone
    EXPECT_EQ(recorded.bytes, "<f1>c");
    recorded.bytes.clear();
    writer.Put(0, 3, {'D', 0x2E});  // yellow in bold on green: bold on, foreground
    EXPECT_EQ(recorded.bytes, "<B><f3>D");
}

TEST(CellWriterTest, AfterTheLastColumnOrBeingForgottenTheNextCellIsAddressedInFull) {
    Recorded recorded;
    CellWriter writer = WriterInto(recorded, ColourDepth::sixteen);
    // Column 79 is the last of 80, so the writer no longer trusts its position afterwards. The
    // look is still known, which is why only an address stands between x and y.
    writer.Put(3, 79, {'x', kBlackOnGreen});
    writer.Put(4, 0, {'y', kBlackOnGreen});
    EXPECT_EQ(recorded.bytes.substr(recorded.bytes.find('x')), "x<@4,0>y");
    writer.Forget();
    recorded.bytes.clear();
    writer.Put(4, 1, {'z', kBlackOnGreen});
    EXPECT_EQ(recorded.bytes, "<@4,1><0><f0><b2>z");
}

TEST(CellWriterTest, SettlingPutsTheNormalLookBackAndTheCursorHomeForCurses) {
    Recorded recorded;
    CellWriter writer = WriterInto(recorded, ColourDepth::sixteen);
    writer.Put(5, 5, {'q', kBlackOnGreen});
    recorded.bytes.clear();
    // Settling also forgets position and look, so the Put at (5, 6) below starts with an address
    // and a reset although it lies right after the cell written before.
    writer.Settle(CellLook{});
    // Pair 0 is the clock's bright yellow (curses 11) on blue.
    EXPECT_EQ(recorded.bytes, "<0><f11><b4>");
    EXPECT_EQ(recorded.homes, 1);
    recorded.bytes.clear();
    writer.Put(5, 6, {'r', kBlackOnGreen});
    EXPECT_EQ(recorded.bytes, "<@5,6><0><f0><b2>r");

    // Without colour the look is bold alone, since yellow is brighter than blue and needs no
    // reverse, and settling sends just the reset.
    Recorded plain;
    CellWriter monochrome = WriterInto(plain, ColourDepth::monochrome);
    monochrome.Put(0, 0, {'m', kBrightYellowOnBlue});
    monochrome.Settle(CellLook{});
    EXPECT_EQ(plain.bytes, "<@0,0><0><B>m<0>");
}

}  // namespace
}  // namespace horvil::term
