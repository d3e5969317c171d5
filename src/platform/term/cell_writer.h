// Writes screen cells into the terminal itself, for a terminal that the
// front end draws on without curses' screen update (see terminal.h): the
// cursor moves only where the next cell is not where the last one left it,
// and the video attributes and colours change only where the next cell looks
// different from the last one written. Nothing puts the attributes back to
// normal after a refresh, as curses does: a clock digit that changes in the
// clock's own look (in bold on a terminal of 8 colours) costs the cursor's
// move and the digit, not the attributes switched on and off again.
//
// The writer keeps what it knows of the terminal: where the cursor stands and
// which look is set. When something else has written to the terminal (curses
// cleared it), it forgets both, and the next cell moves the cursor and sets
// its look in full.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/term/colour_map.h"
#include "platform/term/kept_screen.h"

namespace horvil::term {

// The terminal's sequences that move the cursor; an empty one is missing.
// Rows and columns are 0-based.
struct CursorSequences {
    std::function<std::string(int row, int column)> address;  // required
    std::function<std::string(int row)> row;
    std::function<std::string(int column)> column;
    std::string up;     // one row up
    std::string right;  // one column right
    std::string left;   // one column left
};

// The bytes that move the cursor from (fromRow, fromColumn) to (row,
// column), the shortest of the ways `sequences` offer; an unknown start
// (-1, -1) takes the address.
std::string CursorMove(const CursorSequences& sequences, int fromRow, int fromColumn, int row,
                       int column);

// What the writer needs of the terminal.
struct CellWriterOutput {
    // Sends bytes to the terminal.
    std::function<void(std::string_view)> write;
    // Moves the cursor to the top left corner by curses' own means, so that
    // curses knows where it stands.
    std::function<void()> home;
    KeptScreenSequences sequences;
    CursorSequences cursor;
};

class CellWriter {
public:
    CellWriter(CellWriterOutput output, ColourDepth depth, int columns);

    // Shows `cell` at the 0-based position (row, column).
    void Put(int row, int column, const platform::Cell& cell);
    // Something else has written to the terminal.
    void Forget();
    // Puts the attributes back to normal (the reset sequence, and the colours
    // of `normal` unless the depth is monochrome) and the cursor to the top
    // left corner, where curses is told it stands: what curses expects before
    // it writes itself.
    void Settle(const CellLook& normal);
    void SetColumns(int columns) { columns_ = columns; }

private:
    // The bytes that change the terminal's look from `look_` to `look`.
    std::string LookChange(const CellLook& look) const;
    std::string Colours(const CellLook& look) const;

    CellWriterOutput output_;
    ColourDepth depth_;
    int columns_;
    int row_ = -1;
    int column_ = -1;
    std::optional<CellLook> look_;
};

}  // namespace horvil::term
