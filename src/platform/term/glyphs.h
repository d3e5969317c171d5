// How code page 437 characters reach a terminal and come back from it.
//
// In a UTF-8 locale every byte is drawn as its Unicode character. In any other
// locale the terminal cannot be sent those characters (curses accepts them and
// draws nothing), so the line and block characters become the terminal's
// alternate character set and the rest plain ASCII.
#pragma once

#include <cstdint>
#include <optional>

namespace horvil::term {

// True when the current locale's character set is UTF-8.
bool LocaleIsUtf8();

// A character drawn without Unicode: either a letter of the VT100 alternate
// character set (`acsKey`, as curses' acs_map is indexed) or an ASCII
// character.
struct NarrowGlyph {
    char acsKey = 0;
    char ascii = ' ';
};
NarrowGlyph NarrowGlyphOf(std::uint8_t byte);

// The code page 437 byte above 7Fh that shows Unicode character `codePoint`;
// nothing when the code page has no such character.
std::optional<std::uint8_t> Cp437ByteOf(char32_t codePoint);

}  // namespace horvil::term
