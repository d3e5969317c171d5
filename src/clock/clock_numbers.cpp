/*
 * Turns bytes and numbers into the short digit strings of clock texts and reads numbers back out
 * of text. The functions share no state; ByteText builds on HexText. Middle returns a view into
 * its argument, so the caller's characters must outlive the result.
 */
#include "clock/clock_numbers.h"

#include <cctype>

namespace horvil {

std::string HexText(std::uint8_t value) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string digits;
    if (value >= 0x10) {
        digits += kHexDigits[value >> 4];
    }
    digits += kHexDigits[value & 0x0F];
    return digits;
}

std::string ByteText(std::uint8_t value) {
    return value < 10 ? "0" + HexText(value) : HexText(value);
}

std::string TwoDigitText(int value) {
    const std::string digits = std::to_string(value);
    return value >= 0 && value < 10 ? "0" + digits : digits;
}

int DecimalValue(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    int sign = 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        sign = text[at] == '-' ? -1 : 1;
        ++at;
    }
    int value = 0;
    // Clock texts are short; the cap only keeps a stray long text from overflowing.
    constexpr int kCap = 100000000;
    // The cap is tested before a digit is taken in, so value is at most 99999999 going in and at
    // most 999999999 after the step, which fits a 32-bit int.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value < kCap) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return sign * value;
}

std::string_view Middle(std::string_view text, std::size_t start, std::size_t length) {
    if (start == 0 || start > text.size()) {
        return {};
    }
    return text.substr(start - 1, length);
}

}  // namespace horvil
