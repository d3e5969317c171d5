/*
 * Checks the clock readers and setters against a FakePc, which is loaded with clock values and
 * records what the code does to it. Reader tests fill the chip registers, the BIOS clock or the
 * DOS clock and compare the texts. Several also compare the recorded port accesses or interrupt
 * calls, because which calls are made, and in what order, is part of the contract. Each test
 * builds a fresh FakePc, so the recorded lists hold just its own accesses.
 */
#include "clock/clock_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::Registers;
using testing::FakePc;
using testing::MakeRegisters;
using testing::PortAccess;

struct RegisterCase {
    std::uint8_t value;
    const char* text;
};

class RegisterText : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(RegisterText, HexDigitsWithZeroInFrontOnlyBelowTen) {
    FakePc fake;
    fake.ports.SetRegister(cmos::seconds, GetParam().value);
    EXPECT_EQ(ReadCmosRegister(fake.pc(), cmos::seconds), GetParam().text);
}

// The values lie on both sides of the two limits: 09h still gets its zero, 0Ah, 0Ch and 0Fh give
// one bare letter, and 10h is the first with two digits of its own.
INSTANTIATE_TEST_SUITE_P(ClockAccess, RegisterText,
                         ::testing::Values(RegisterCase{0x59, "59"}, RegisterCase{0x07, "07"},
                                           RegisterCase{0x00, "00"}, RegisterCase{0x09, "09"},
                                           RegisterCase{0x10, "10"}, RegisterCase{0x3B, "3B"},
                                           RegisterCase{0x0A, "A"}, RegisterCase{0x0C, "C"},
                                           RegisterCase{0x0F, "F"}, RegisterCase{0xFF, "FF"}));

TEST(ClockAccess, RegisterReadWaitsWhileTheChipUpdates) {
    FakePc fake;
    fake.ports.SetRegister(cmos::minutes, 0x42);
    fake.ports.SetUpdateInProgressReads(2);
    EXPECT_EQ(ReadCmosRegister(fake.pc(), cmos::minutes), "42");
    // An entry is write or read, port, value: the register number goes out to port 70h and its
    // content comes in from 71h. Bit 7 in 80h keeps the wait going, so two busy reads lead to
    // three status reads before the minutes register is selected.
    const std::vector<PortAccess> expected = {
        {true, 0x70, 0x0A}, {false, 0x71, 0x80},  // updating
        {true, 0x70, 0x0A}, {false, 0x71, 0x80},  // updating
        {true, 0x70, 0x0A}, {false, 0x71, 0x00},  // clear
        {true, 0x70, 0x02}, {false, 0x71, 0x42},
    };
    EXPECT_EQ(fake.ports.accesses(), expected);
}

TEST(ClockAccess, EveryRegisterOfADateWaitsForTheUpdateAfresh) {
    FakePc fake;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    fake.ports.SetUpdateInProgressReads(1);
    // The chip starts an update again after each clock register read.
    fake.ports.afterDataRead = [&](std::uint8_t reg) {
        // Without this condition the status reads would themselves start the next update and the
        // wait would never end.
        if (reg != cmos::statusA) {
            fake.ports.SetUpdateInProgressReads(1);
        }
    };
    EXPECT_EQ(CmosDateText(fake.pc()), "1999-12-31");
    // A busy and a clear status read come before each of century, year, month and day. One wait
    // for the whole date would give only the first such pair.
    const std::vector<std::uint8_t> expected = {0x0A, 0x0A, 0x32, 0x0A, 0x0A, 0x09,
                                                0x0A, 0x0A, 0x08, 0x0A, 0x0A, 0x07};
    EXPECT_EQ(fake.ports.RegistersRead(), expected);
}

TEST(ClockAccess, CmosTextsReadTheRegistersInOrderAndNeverWriteTheChip) {
    FakePc fake;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    EXPECT_EQ(CmosDateText(fake.pc()), "1999-12-31");
    EXPECT_EQ(CmosTimeText(fake.pc()), "23:59:58");
    std::vector<std::uint8_t> clockRegisters;
    for (std::uint8_t reg : fake.ports.RegistersRead()) {
        if (reg != cmos::statusA) {
            clockRegisters.push_back(reg);
        }
    }
    EXPECT_EQ(clockRegisters,
              (std::vector<std::uint8_t>{0x32, 0x09, 0x08, 0x07, 0x04, 0x02, 0x00}));
    // Writes to the index port are needed to select a register; a write to the data port would
    // change what the chip holds.
    for (const PortAccess& access : fake.ports.accesses()) {
        EXPECT_FALSE(access.write && access.port == platform::kCmosDataPort);
    }
}

TEST(ClockAccess, CenturyRegisterIsTakenAsItStands) {
    FakePc fake;
    fake.SetCmosClock(19, 0, 1, 1, 0, 0, 5);
    // The BIOS says 2000 while the chip holds century 19 and year 00, so a century taken from the
    // BIOS or guessed from the year would show here.
    fake.interrupts.bios = {20, 0, 1, 1, 0, 0, 5};
    EXPECT_EQ(CmosDateText(fake.pc()), "1900-01-01");
}

TEST(ClockAccess, InvalidBcdShowsItsHexDigits) {
    FakePc fake;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    fake.ports.SetRegister(cmos::seconds, 0x3B);
    // 0Ch gives the single letter C, so the date comes out one character short of its usual ten.
    fake.ports.SetRegister(cmos::month, 0x0C);
    EXPECT_EQ(CmosTimeText(fake.pc()), "23:59:3B");
    EXPECT_EQ(CmosDateText(fake.pc()), "1999-C-31");
}

TEST(ClockAccess, BiosReadersSplitTheBcdRegisters) {
    FakePc fake;
    fake.interrupts.bios = {19, 99, 12, 31, 23, 59, 58, 1, false};
    EXPECT_EQ(BiosDateText(fake.pc()), "1999-12-31");
    EXPECT_EQ(BiosTimeText(fake.pc()), "23:59:58");
    ASSERT_EQ(fake.interrupts.calls().size(), 2u);
    EXPECT_EQ(fake.interrupts.calls()[0].vector, 0x1A);
    EXPECT_EQ(fake.interrupts.calls()[0].in, MakeRegisters(0x0400));
    EXPECT_EQ(fake.interrupts.calls()[1].in, MakeRegisters(0x0200));
}

TEST(ClockAccess, BiosReadersIgnoreTheCarryAndConvertWhatTheRegistersHold) {
    FakePc fake;
    fake.interrupts.SetHandler(0x1A, 0x04, [](const Registers& in) {
        Registers out = in;
        // CH 20h gives "20" and CL 0Ch gives "C", which join to a year of three characters.
        out.cx = 0x200C;  // year 0Ch is not BCD
        out.dx = 0x0105;
        // Carry is the service's sign of failure; the text is still built from the registers.
        out.flags = platform::kCarryFlag;
        return out;
    });
    fake.interrupts.SetHandler(0x1A, 0x02, [](const Registers& in) {
        Registers out = in;
        out.cx = 0x0000;
        out.dx = 0x0901;  // DL, the daylight flag, is not part of the text
        out.flags = platform::kCarryFlag;
        return out;
    });
    EXPECT_EQ(BiosDateText(fake.pc()), "20C-01-05");
    EXPECT_EQ(BiosTimeText(fake.pc()), "00:00:09");
}

// Whatever the registers hold is shown by the same rules: the year whole,
// each element as its decimal number with a zero in front below 10.
TEST(ClockAccess, DosReadersShowValuesOutOfTheirRangeWhole) {
    FakePc fake;
    // The order is year, month, day, hours, minutes, seconds, hundredths. 200, 255 and 100 need
    // three digits, and none may be cut to two.
    fake.interrupts.dos = {0, 0, 200, 255, 10, 100, 0};
    EXPECT_EQ(DosDateText(fake.pc()), "0-00-200");
    EXPECT_EQ(DosTimeText(fake.pc()), "255:10:100");
    fake.interrupts.dos = {65535, 9, 10, 0, 0, 0, 0};
    EXPECT_EQ(DosDateText(fake.pc()), "65535-09-10");
}

TEST(ClockAccess, DosReadersGiveTheYearWholeAndTwoDigitElements) {
    FakePc fake;
    fake.interrupts.dos = {2000, 1, 5, 9, 8, 7, 99};
    EXPECT_EQ(DosDateText(fake.pc()), "2000-01-05");
    EXPECT_EQ(DosTimeText(fake.pc()), "09:08:07");
    fake.interrupts.dos = {1999, 12, 31, 23, 59, 55, 0};
    EXPECT_EQ(DosDateText(fake.pc()), "1999-12-31");
    EXPECT_EQ(DosTimeText(fake.pc()), "23:59:55");
    EXPECT_EQ(fake.interrupts.calls()[0].vector, 0x21);
    EXPECT_EQ(fake.interrupts.calls()[0].in, MakeRegisters(0x2A00));
    EXPECT_EQ(fake.interrupts.calls()[1].in, MakeRegisters(0x2C00));
}

// cx carries century and year, dx month and day, with two BCD digits to a byte.
struct BiosDateCase {
    const char* text;
    std::uint16_t cx;
    std::uint16_t dx;
};

class BiosDateSet : public ::testing::TestWithParam<BiosDateCase> {};

TEST_P(BiosDateSet, PacksTheDigitsAsBcd) {
    FakePc fake;
    SetBiosDate(fake.pc(), GetParam().text);
    ASSERT_EQ(fake.interrupts.calls().size(), 1u);
    EXPECT_EQ(fake.interrupts.calls()[0].vector, 0x1A);
    EXPECT_EQ(fake.interrupts.calls()[0].in, MakeRegisters(0x0500, GetParam().cx, GetParam().dx));
}

// A character that is no digit still takes up its place, so its neighbours do not shift: "19x9"
// packs to 1909h, "1a" to 10h and " 5 0" to 0500h.
INSTANTIATE_TEST_SUITE_P(ClockAccess, BiosDateSet,
                         ::testing::Values(BiosDateCase{"2000-02-28", 0x2000, 0x0228},
                                           BiosDateCase{"1999-12-31", 0x1999, 0x1231},
                                           BiosDateCase{"19x9-1a-31", 0x1909, 0x1031},
                                           BiosDateCase{" 5 0-01-01", 0x0500, 0x0101}));

// The time read returns the flag in DL, so the set must be preceded by a read. With flag 1 the set
// gets DX 5501h: 55 seconds in DH, the flag in DL.
TEST(ClockAccess, SetBiosTimeKeepsTheDaylightFlag) {
    for (std::uint8_t flag : {0, 1}) {
        FakePc fake;
        fake.interrupts.bios.daylight = flag;
        SetBiosTime(fake.pc(), "23:59:55");
        const auto& calls = fake.interrupts.calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].vector, 0x1A);
        EXPECT_EQ(calls[0].in, MakeRegisters(0x0200));
        EXPECT_EQ(calls[1].vector, 0x1A);
        EXPECT_EQ(calls[1].in,
                  MakeRegisters(0x0300, 0x2359, static_cast<std::uint16_t>(0x5500 + flag)))
            << "daylight flag " << int{flag};
    }
}

TEST(ClockAccess, SetDosTimeKeepsTheRunningHundredths) {
    FakePc fake;
    fake.interrupts.dos.hundredths = 42;
    SetDosTime(fake.pc(), "23:56:55");
    const auto& calls = fake.interrupts.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].vector, 0x21);
    EXPECT_EQ(calls[0].in, MakeRegisters(0x2C00));
    EXPECT_EQ(calls[1].vector, 0x21);
    // DOS takes binary values, not BCD: 23 is 17h, 56 is 38h and 55 is 37h. The 42 hundredths from
    // the first call go back in DL.
    EXPECT_EQ(calls[1].in, MakeRegisters(0x2D00, 0x1738, 0x37 * 256 + 42));
}

TEST(ClockAccess, SetDosDatePassesPlainNumbers) {
    FakePc fake;
    SetDosDate(fake.pc(), "1999-12-31");
    ASSERT_EQ(fake.interrupts.calls().size(), 1u);
    EXPECT_EQ(fake.interrupts.calls()[0].vector, 0x21);
    // CX is the whole year in binary; DX holds month 12 as 0Ch above day 31 as 1Fh.
    EXPECT_EQ(fake.interrupts.calls()[0].in, MakeRegisters(0x2B00, 1999, 0x0C1F));
}

// 2100 is past 2099, the last year DOS accepts, and 25 is no hour. The setters return nothing, so
// the refusal shows only in the date read back, which is still the fake's starting one.
TEST(ClockAccess, RefusedDosSetsAreNotExamined) {
    FakePc fake;
    SetDosDate(fake.pc(), "2100-01-01");
    SetDosTime(fake.pc(), "25:00:00");
    EXPECT_EQ(DosDateText(fake.pc()), "1999-12-31");
}

TEST(ClockAccess, SnapshotAtTheStartOfTheYear2000) {
    FakePc fake;
    fake.SetCmosClock(20, 0, 1, 1, 0, 0, 5);
    ClockStamp stamp;
    SnapshotCmosClock(fake.pc(), stamp);
    // The stamp's fields run from seconds up to century, the reverse of the order in which the
    // registers are read.
    EXPECT_EQ(stamp, (ClockStamp{5, 0, 0, 1, 1, 0, 20}));
    std::vector<std::uint8_t> clockRegisters;
    for (std::uint8_t reg : fake.ports.RegistersRead()) {
        if (reg != cmos::statusA) {
            clockRegisters.push_back(reg);
        }
    }
    EXPECT_EQ(clockRegisters,
              (std::vector<std::uint8_t>{0x32, 0x09, 0x08, 0x07, 0x04, 0x02, 0x00}));
}

TEST(ClockAccess, SnapshotTakesInvalidBcdUpToItsFirstLetter) {
    FakePc fake;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    fake.ports.SetRegister(cmos::seconds, 0x3B);  // "3B"
    fake.ports.SetRegister(cmos::month, 0x0C);    // "C"
    ClockStamp stamp;
    SnapshotCmosClock(fake.pc(), stamp);
    // "3B" stops at the B and gives 3 seconds; "C" has no digit in front, so the month becomes 0.
    EXPECT_EQ(stamp, (ClockStamp{3, 59, 23, 31, 0, 99, 19}));
}

}  // namespace
}  // namespace horvil
