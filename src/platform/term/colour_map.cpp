#include "platform/term/colour_map.h"

#include <array>

#include "platform/screen.h"

namespace horvil::term {

namespace {

// Curses colour of each dark PC colour, in PC order.
constexpr std::array<int, 8> kCursesOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Perceived brightness of each PC colour on a VGA display (0-255).
constexpr std::array<int, 16> kBrightness = {0,  19,  100, 119, 51,  70,  101, 170,
                                             85, 104, 185, 204, 136, 155, 236, 255};

constexpr int kDarkColours = 8;
constexpr int kBrightBit = 8;
constexpr int kSixteenPairs = 16 * kDarkColours;
constexpr int kEightPairs = kDarkColours * kDarkColours;
constexpr int kCursesWhite = 7;

// Pair numbers are the colour combinations' indices with these bits flipped,
// so that pair 0, the terminal's default pair, is the clock's yellow on blue:
// a clock tick then needs no colour change at all (curses puts the default
// pair back after every refresh). Flipping bits keeps every number within
// the pair count.
constexpr int kCursesYellow = 3;
constexpr int kCursesBlue = 4;
constexpr int kSixteenFlip = kCursesBlue * 16 + (kCursesYellow | kBrightBit);
constexpr int kEightFlip = kCursesBlue * kDarkColours + kCursesYellow;

}  // namespace

int CursesColourOf(int pcColour) {
    const int dark = kCursesOfPc[static_cast<std::size_t>(pcColour & (kDarkColours - 1))];
    return dark | (pcColour & kBrightBit);
}

CellLook LookOf(std::uint8_t attribute, ColourDepth depth) {
    const int foreground = platform::ForegroundOf(attribute);
    const int background = platform::BackgroundOf(attribute) & (kDarkColours - 1);
    const bool bright = (foreground & kBrightBit) != 0;
    CellLook look;
    switch (depth) {
        case ColourDepth::sixteen:
            look.pair =
                (CursesColourOf(background) * 16 + CursesColourOf(foreground)) ^ kSixteenFlip;
            break;
        case ColourDepth::eight:
            look.pair = (CursesColourOf(background) * kDarkColours +
                         CursesColourOf(foreground & (kDarkColours - 1))) ^
                        kEightFlip;
            look.bold = bright;
            break;
        case ColourDepth::monochrome:
            look.reverse = kBrightness[static_cast<std::size_t>(background)] >
                           kBrightness[static_cast<std::size_t>(foreground)];
            look.bold = bright;
            break;
    }
    return look;
}

PairColours ColoursOfPair(int pair, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::sixteen: {
            const int index = pair ^ kSixteenFlip;
            return {index % 16, index / 16};
        }
        case ColourDepth::eight: {
            const int index = pair ^ kEightFlip;
            return {index % kDarkColours, index / kDarkColours};
        }
        case ColourDepth::monochrome:
            break;
    }
    return {kCursesWhite, 0};
}

int PairCountOf(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::sixteen:
            return kSixteenPairs;
        case ColourDepth::eight:
            return kEightPairs;
        case ColourDepth::monochrome:
            break;
    }
    return 1;
}

ColourDepth DepthFor(int colours, int pairs, bool noColour) {
    if (noColour) {
        return ColourDepth::monochrome;
    }
    if (colours >= 16 && pairs >= kSixteenPairs) {
        return ColourDepth::sixteen;
    }
    if (colours >= kDarkColours && pairs >= kEightPairs) {
        return ColourDepth::eight;
    }
    return ColourDepth::monochrome;
}

}  // namespace horvil::term
