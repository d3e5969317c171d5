// The screen that stays in the terminal after the program has gone: the last
// screen of the run written into the terminal's normal screen once curses has
// left its own, as DOS leaves the screen of a program that ended, so that the
// shell's prompt follows it.
//
// Rows are written from the top down to the last row that is not blank (a
// blank cell is a space on black, or any space in plain text); each row ends
// after its last cell that is not blank. In colour every run of cells of one attribute gets its
// colours through the terminal's own sequences, and each row ends with the attributes reset; plain
// text has no sequence at all.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/screen.h"
#include "platform/term/colour_map.h"

namespace horvil::term {

// The terminal's sequences that the kept screen uses.
struct KeptScreenSequences {
    std::function<std::string(int)> foreground;  // curses colour 0-15
    std::function<std::string(int)> background;
    std::string bold;
    std::string reverse;
    std::string reset;
};

struct KeptScreenLook {
    bool plain = false;  // no colour or attribute sequences (NO_COLOR)
    ColourDepth depth = ColourDepth::sixteen;
    bool unicode = true;                     // UTF-8 characters, else the ASCII stand-ins
    int columns = platform::kScreenColumns;  // the terminal's width: rows are cut to it
};

// The bytes that write `cells` (80 x 25, row by row) into the terminal at the
// cursor, each row ended by CR LF.
std::string KeptScreenBytes(std::span<const platform::Cell> cells, const KeptScreenLook& look,
                            const KeptScreenSequences& sequences);

}  // namespace horvil::term
