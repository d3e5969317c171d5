/*
 * Turns bytes and numbers into the digits of the clock texts and reads decimal numbers back out of
 * text. The functions keep no state and report no errors: odd input gives a longer text, 0 or an
 * empty view.
 */
#include "clock/clock_numbers.h"

#include <cctype>

namespace horvil {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

std::string HexText(std::uint8_t value) {
    char digits[2];
    std::size_t length = 0;
    if (value >= 0x10) {
        digits[length++] = kHexDigits[value >> 4];
    }
    digits[length++] = kHexDigits[value & 0x0F];
    return std::string(digits, length);
}

std::string ByteText(std::uint8_t value) {
    if (value < 10) {
        const char digits[2] = {'0', kHexDigits[value]};
        return std::string(digits, 2);
    }
    return HexText(value);
}

std::string TwoDigitText(int value) {
    if (value >= 0 && value < 10) {
        const char digits[2] = {'0', static_cast<char>('0' + value)};
        return std::string(digits, 2);
    }
    return std::to_string(value);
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
    // The cap is tested before each digit, so a value below 100000000 grows to 999999999 at most,
    // which fits a 32-bit int. Further digits are dropped: "1234567890" gives 123456789.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value < kCap) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return sign * value;
}

std::string_view Middle(std::string_view text, std::size_t start, std::size_t length) {
    // At 0, start - 1 would wrap round and substr would throw, as it would for a start far past
    // the end.
    if (start == 0 || start > text.size()) {
        return {};
    }
    return text.substr(start - 1, length);
}

}  // namespace horvil
