/*
 * Translates code page 437 bytes for terminals that cannot take Unicode, and finds the byte for a
 * typed character. Drawing tries printable ASCII, then the line table, then a short list of
 * special glyphs, and falls back to a blank or a question mark. The reverse search covers the
 * upper half of the code page only.
 */
#include "platform/term/glyphs.h"

#include <langinfo.h>

#include <array>
#include <cstring>
#include <string_view>

#include "platform/text_buffer.h"

namespace horvil::term {

namespace {

constexpr std::uint8_t kFirstLine = 0xB3;  // the single vertical line
constexpr std::uint8_t kLastLine = 0xDA;   // the single top-left corner
// The alternate-set letter of each line character from B3h to DAh.
constexpr std::string_view kLineKeys = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
// The lookup indexes the table without a bounds check, so it needs one letter for each of the 40
// bytes. Byte C4h, for example, is index 17, the letter q.
static_assert(kLineKeys.size() == kLastLine - kFirstLine + 1);

constexpr char kAcsCheckerboard = 'a';
constexpr char kAcsBlock = '0';
constexpr char kAcsDegree = 'f';
constexpr char kAcsPlusMinus = 'g';
constexpr char kAcsLessEqual = 'y';
constexpr char kAcsGreaterEqual = 'z';
constexpr char kAcsPi = '{';
constexpr char kAcsSterling = '}';
constexpr char kAcsBullet = '~';

struct SpecialGlyph {
    std::uint8_t byte;
    char acsKey;
};
// Shades share the checkerboard and partial blocks the full block, as the alternate set has no
// closer shapes.
constexpr std::array<SpecialGlyph, 17> kSpecialGlyphs = {{
    {0xB0, kAcsCheckerboard},
    {0xB1, kAcsCheckerboard},
    {0xB2, kAcsCheckerboard},
    {0xDB, kAcsBlock},
    {0xDC, kAcsBlock},
    {0xDD, kAcsBlock},
    {0xDE, kAcsBlock},
    {0xDF, kAcsBlock},
    {0xF8, kAcsDegree},
    {0xF1, kAcsPlusMinus},
    {0xF3, kAcsLessEqual},
    {0xF2, kAcsGreaterEqual},
    {0xE3, kAcsPi},
    {0x9C, kAcsSterling},
    {0xF9, kAcsBullet},
    {0xFA, kAcsBullet},
    {0xFE, kAcsBullet},
}};

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr std::uint8_t kFirstHigh = 0x80;
constexpr std::uint8_t kNoBreakSpace = 0xFF;

}  // namespace

bool LocaleIsUtf8() {
    // The answer follows the last setlocale call; until one is made, a program runs in the C
    // locale.
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

NarrowGlyph NarrowGlyphOf(std::uint8_t byte) {
    if (byte >= kFirstPrintable && byte <= kLastPrintable) {
        return {0, static_cast<char>(byte)};
    }
    if (byte >= kFirstLine && byte <= kLastLine) {
        return {kLineKeys[byte - kFirstLine], '+'};
    }
    for (const SpecialGlyph& special : kSpecialGlyphs) {
        if (special.byte == byte) {
            return {special.acsKey, '#'};
        }
    }
    if (byte == 0 || byte == kNoBreakSpace) {
        return {0, ' '};
    }
    // Control bytes and high bytes without a table entry, such as 80h, end here.
    return {0, '?'};
}

std::optional<std::uint8_t> Cp437ByteOf(char32_t codePoint) {
    // The counter is an int because a byte would wrap from FFh to 0 and the loop would not end.
    for (int byte = kFirstHigh; byte <= 0xFF; ++byte) {
        if (platform::Cp437ToCodePoint(static_cast<std::uint8_t>(byte)) == codePoint) {
            return static_cast<std::uint8_t>(byte);
        }
    }
    return std::nullopt;
}

}  // namespace horvil::term
