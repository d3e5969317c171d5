/*
 * Turns a full grid of screen cells into one string for the terminal. Blank rows at the bottom are
 * dropped first; each remaining row is then trimmed to its used width and walked cell by cell,
 * with a new look sent only where the attribute changes. Both trims rest on the same test for a
 * blank cell, so they agree on what counts as content.
 */
#include "platform/term/kept_screen.h"

#include <algorithm>

#include "platform/term/glyphs.h"
#include "platform/text_buffer.h"

namespace horvil::term {

namespace {

constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;
constexpr std::uint8_t kNoBreakSpace = 0xFF;

// A blank cell shows nothing: a space, on black unless the text is plain.
bool IsBlank(const platform::Cell& cell, bool plain) {
    const bool blankCharacter =
        cell.character == ' ' || cell.character == 0 || cell.character == kNoBreakSpace;
    // Backgrounds 8-15 show as their dark colours, so 8 counts as black just as 0 does.
    return blankCharacter &&
           (plain || platform::BackgroundOf(cell.attribute) % 8 == platform::colour::black);
}

// The index is not checked: `cells` must hold all 80 x 25 cells.
const platform::Cell& CellAt(std::span<const platform::Cell> cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
}

// The number of cells of `row` (0-based) up to its last one that is not blank.
int UsedWidth(std::span<const platform::Cell> cells, int row, bool plain) {
    int width = kColumns;
    while (width > 0 && IsBlank(CellAt(cells, row, width - 1), plain)) {
        --width;
    }
    return width;
}

std::string Character(std::uint8_t byte, bool unicode) {
    if (byte == 0) {
        return " ";
    }
    if (unicode) {
        return std::string(platform::Cp437ToUtf8(byte));
    }
    return std::string(1, NarrowGlyphOf(byte).ascii);
}

// Starting from the reset makes each sequence complete in itself, so bold or reverse from the run
// before cannot carry over.
std::string AttributeSequence(std::uint8_t attribute, const KeptScreenLook& look,
                              const KeptScreenSequences& sequences) {
    const CellLook cellLook = LookOf(attribute, look.depth);
    std::string bytes = sequences.reset;
    if (cellLook.bold) {
        bytes += sequences.bold;
    }
    if (cellLook.reverse) {
        bytes += sequences.reverse;
    }
    if (look.depth != ColourDepth::monochrome) {
        const PairColours colours = ColoursOfPair(cellLook.pair, look.depth);
        bytes += sequences.foreground(colours.foreground);
        bytes += sequences.background(colours.background);
    }
    return bytes;
}

}  // namespace

std::string KeptScreenBytes(std::span<const platform::Cell> cells, const KeptScreenLook& look,
                            const KeptScreenSequences& sequences) {
    int rows = kRows;
    // On an entirely blank screen this reaches 0 and the result is empty.
    while (rows > 0 && UsedWidth(cells, rows - 1, look.plain) == 0) {
        --rows;
    }
    std::string bytes;
    for (int row = 0; row < rows; ++row) {
        // A negative terminal width counts as 0; the row then still gets its line end.
        const int width = std::min(UsedWidth(cells, row, look.plain), std::max(look.columns, 0));
        bool coloured = false;
        // No attribute byte equals -1, so the first cell of each row sends its look, which the
        // reset at the end of the row above made necessary.
        int shownAttribute = -1;
        for (int column = 0; column < width; ++column) {
            const platform::Cell& cell = CellAt(cells, row, column);
            if (!look.plain && cell.attribute != shownAttribute) {
                bytes += AttributeSequence(cell.attribute, look, sequences);
                shownAttribute = cell.attribute;
                coloured = true;
            }
            bytes += Character(cell.character, look.unicode);
        }
        // The reset goes before the line end, so the colours do not reach past the row; a row that
        // sent no look needs none.
        if (coloured) {
            bytes += sequences.reset;
        }
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace horvil::term
