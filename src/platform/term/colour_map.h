// How the 16 text colours of a screen cell become a curses colour pair and
// video attributes, for terminals of 16 colours, of 8 colours (64 pairs) and
// without colour.
//
// Curses numbers the colours red-green-blue where the PC numbers them
// blue-green-red, so every colour is translated (PC blue 1 is curses 4, PC
// red 4 is curses 1, PC brown 6 is curses 3, PC cyan 3 is curses 6). A
// background of 8-15 shows as its dark colour, as on a PC with blinking
// enabled.
#pragma once

#include <cstdint>

namespace horvil::term {

enum class ColourDepth : std::uint8_t {
    sixteen,     // colours 8-15 are the terminal's bright colours
    eight,       // bright foregrounds are the dark colour in bold
    monochrome,  // no colour: reverse video and bold only
};

// The curses colour (0-15) that shows text colour `pcColour` (0-15).
int CursesColourOf(int pcColour);

// What a cell's attribute byte turns into on the terminal.
struct CellLook {
    int pair = 0;
    bool bold = false;
    bool reverse = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook LookOf(std::uint8_t attribute, ColourDepth depth);

// The curses foreground and background of colour pair `pair` at `depth`.
// Pair 0 is the terminal's default pair; its colours are set explicitly too
// (it is the clock's yellow on blue when there is colour).
struct PairColours {
    int foreground = 0;
    int background = 0;
};
PairColours ColoursOfPair(int pair, ColourDepth depth);

// The number of pairs that `depth` uses, pair 0 included.
int PairCountOf(ColourDepth depth);

// The depth a terminal of `colours` colours and `pairs` colour pairs gets;
// `noColour` (the user asked for none) gives monochrome.
ColourDepth DepthFor(int colours, int pairs, bool noColour);

}  // namespace horvil::term
