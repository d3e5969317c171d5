#include "clock/clock_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "clock/clock_text.h"

namespace horvil {
namespace {

TEST(ClockNumbers, ByteTextIsHexWithoutLeadingZerosAndAZeroBelowTen) {
    const struct {
        std::uint8_t value;
        const char* hex;
        const char* byte;
    } cases[] = {
        {0x00, "0", "00"},  {0x07, "7", "07"},  {0x09, "9", "09"},  {0x0A, "A", "A"},
        {0x0C, "C", "C"},   {0x0F, "F", "F"},   {0x10, "10", "10"}, {0x59, "59", "59"},
        {0x3B, "3B", "3B"}, {0xA0, "A0", "A0"}, {0xFF, "FF", "FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexText(c.value), c.hex) << int{c.value};
        EXPECT_EQ(ByteText(c.value), c.byte) << int{c.value};
    }
}

TEST(ClockNumbers, TwoDigitTextPutsAZeroInFrontOfOneDigitOnly) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "00"},    {5, "05"},    {9, "09"},      {10, "10"}, {59, "59"},   {99, "99"},
        {100, "100"}, {255, "255"}, {1999, "1999"}, {-1, "-1"}, {-12, "-12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TwoDigitText(c.value), c.text) << c.value;
    }
}

// Stamp fields out of their usual range keep the rule: below 10 a zero and
// the last digit, else the last two digits; the century its last two places
// with a sign place in front.
TEST(ClockNumbers, StampTextsOfValuesOutOfTheirRange) {
    const struct {
        ClockStamp stamp;
        const char* date;
        const char* time;
    } cases[] = {
        {{-5, -15, 123, 100, 110, 1999, 0}, " 099-10-00", "23:05:05"},
        {{0, 0, 0, 1, 1, 0, -3}, "-300-01-01", "00:00:00"},
        {{0, 0, 0, 1, 1, 0, -12}, "1200-01-01", "00:00:00"},
        {{0, 0, 0, 1, 1, 0, 123}, "2300-01-01", "00:00:00"},
        {{0, 0, 0, 1, 1, 0, 10}, "1000-01-01", "00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StampDateText(c.stamp), c.date);
        EXPECT_EQ(StampTimeText(c.stamp), c.time);
    }
}

}  // namespace
}  // namespace horvil
