// The number-to-text rules of the clock texts, and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horvil {

// A byte as upper-case hexadecimal digits without leading zeros (0 gives "0").
std::string HexText(std::uint8_t value);
// A byte as upper-case hexadecimal digits without leading zeros, with "0" in
// front when it is below 10: 59h gives "59", 7 gives "07", 0Ch gives "C".
std::string ByteText(std::uint8_t value);
// A number's decimal digits, with "0" in front when it is below 10.
std::string TwoDigitText(int value);
// The decimal value of a text: leading blanks skipped, an optional sign, then
// the digits up to the first character that is not one ("3B" gives 3, "" 0).
int DecimalValue(std::string_view text);
// `length` characters of `text` from character `start` (from 1), as far as
// the text goes.
std::string_view Middle(std::string_view text, std::size_t start, std::size_t length);

}  // namespace horvil
