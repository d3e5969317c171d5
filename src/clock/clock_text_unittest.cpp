/*
 * Checks the stamp's texts and the calls that put the clocks back to it. The text cases compare
 * whole strings; the SetAllClocks cases run against a fake PC that records the interrupt calls,
 * then inspect their vectors and registers. The last case lets the stamp advance during the run,
 * which shows when each text is formed.
 */
#include "clock/clock_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "clock/clock_access.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::Registers;
using testing::FakePc;
using testing::FromBcd;
using testing::ToBcd;

// The stamp's values run from seconds up to century: {55, 59, 23, 31, 12, 99, 19} is 23:59:55 on
// 1999-12-31.
struct StampCase {
    ClockStamp stamp;
    const char* date;
    const char* time;
};

class StampTexts : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampTexts, FormDateAndTimeText) {
    EXPECT_EQ(StampDateText(GetParam().stamp), GetParam().date);
    EXPECT_EQ(StampTimeText(GetParam().stamp), GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(
    ClockText, StampTexts,
    ::testing::Values(StampCase{{55, 59, 23, 31, 12, 99, 19}, "1999-12-31", "23:59:55"},
                      StampCase{{0, 0, 0, 29, 2, 0, 20}, "2000-02-29", "00:00:00"},
                      StampCase{{5, 7, 9, 1, 1, 5, 20}, "2005-01-01", "09:07:05"},
                      StampCase{{10, 10, 10, 10, 10, 10, 19}, "1910-10-10", "10:10:10"},
                      // A century below 10 keeps the blank of its sign place.
                      StampCase{{0, 0, 0, 1, 1, 99, 5}, " 599-01-01", "00:00:00"}));

// Reads back what each set call passed: BIOS in BCD, DOS in plain numbers.
std::string BiosTimeSet(const Registers& in) {
    return std::to_string(FromBcd(platform::HighByte(in.cx))) + ":" +
           std::to_string(FromBcd(platform::LowByte(in.cx))) + ":" +
           std::to_string(FromBcd(platform::HighByte(in.dx)));
}

TEST(ClockText, SetAllClocksSetsBiosTimeDosTimeBiosDateDosDate) {
    FakePc fake;
    // Reappears as the low byte of DX in the DOS time set below.
    fake.interrupts.dos.hundredths = 17;
    const ClockStamp stamp{55, 59, 23, 31, 12, 99, 19};
    SetAllClocks(fake.pc(), stamp);
    const auto& calls = fake.interrupts.calls();
    ASSERT_EQ(calls.size(), 6u);
    // Four sets make six calls: each time set is preceded by a read of that clock (AX 0200h before
    // 0300h, 2C00h before 2D00h), while the date sets have none.
    const std::uint8_t expectedVectors[] = {0x1A, 0x1A, 0x21, 0x21, 0x1A, 0x21};
    const std::uint16_t expectedAx[] = {0x0200, 0x0300, 0x2C00, 0x2D00, 0x0500, 0x2B00};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].vector, expectedVectors[i]) << "call " << i;
        EXPECT_EQ(calls[i].in.ax, expectedAx[i]) << "call " << i;
    }
    // BIOS values are BCD, so 23:59 reads as the hex digits 2359 and 55 seconds as 55h in DH.
    EXPECT_EQ(calls[1].in.cx, 0x2359);
    EXPECT_EQ(calls[1].in.dx, 0x5500);
    // DOS values are plain binary: hours over minutes in CX, seconds over hundredths in DX.
    EXPECT_EQ(calls[3].in.cx, 23 * 256 + 59);
    EXPECT_EQ(calls[3].in.dx, 55 * 256 + 17);
    EXPECT_EQ(calls[4].in.cx, 0x1999);
    EXPECT_EQ(calls[4].in.dx, 0x1231);
    EXPECT_EQ(calls[5].in.cx, 1999);
    EXPECT_EQ(calls[5].in.dx, 12 * 256 + 31);
}

TEST(ClockText, SetAllClocksFormsEachTextRightBeforeItsSet) {
    using namespace std::chrono_literals;
    FakePc fake;
    ClockStamp stamp{55, 59, 23, 31, 12, 99, 19};
    // Every interrupt call takes a second, and the timer advances the stamp.
    fake.time.SetCost(platform::CallKind::interrupt, 1s);
    fake.pc().StartTicks([&] { ++stamp.seconds; });
    SetAllClocks(fake.pc(), stamp);
    const auto& calls = fake.interrupts.calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(BiosTimeSet(calls[1].in), "23:59:55");
    // Two calls (the BIOS read and set) passed before the DOS time was formed.
    EXPECT_EQ(platform::HighByte(calls[3].in.dx), 57);
    // One second for each of the six calls: 55 + 6. The callback only raises seconds, so nothing
    // carries into minutes.
    EXPECT_EQ(stamp.seconds, 61);
}

}  // namespace
}  // namespace horvil
