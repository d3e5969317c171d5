/*
 * Checks the clock values in the grid in two ways. The first test wires a fake machine whose BIOS
 * and DOS services all work on the same chip registers, sets every clock once and expects four
 * equal rows. The second gives each layer its own value, so that a swapped row or source shows,
 * and compares the whole screen to prove that nothing else was written.
 */
#include "screen/clock_display.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/clock_access.h"
#include "clock/clock_text.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::Registers;
using testing::FakePc;
using testing::FromBcd;
using testing::ToBcd;

// A machine whose BIOS reads and sets the chip itself, and whose DOS keeps
// its date and time in the chip too: a sound machine.
void WireSoundMachine(FakePc& fake) {
    // The handlers keep references into `fake`, so they may be called only while it exists. Those
    // of 0x1A pass the chip's BCD bytes on unchanged; those of 0x21 convert, because DOS works
    // with binary numbers.
    auto& ports = fake.ports;
    auto& ints = fake.interrupts;
    ints.SetHandler(0x1A, 0x02, [&](const Registers& in) {
        Registers out = in;
        out.cx = platform::MakeWord(ports.Register(cmos::hours), ports.Register(cmos::minutes));
        out.dx = platform::MakeWord(ports.Register(cmos::seconds), 0);
        return out;
    });
    // A setter changes the chip and hands the registers back as they came.
    ints.SetHandler(0x1A, 0x03, [&](const Registers& in) {
        ports.SetRegister(cmos::hours, platform::HighByte(in.cx));
        ports.SetRegister(cmos::minutes, platform::LowByte(in.cx));
        ports.SetRegister(cmos::seconds, platform::HighByte(in.dx));
        return in;
    });
    ints.SetHandler(0x1A, 0x04, [&](const Registers& in) {
        Registers out = in;
        out.cx = platform::MakeWord(ports.Register(cmos::century), ports.Register(cmos::year));
        out.dx = platform::MakeWord(ports.Register(cmos::month), ports.Register(cmos::day));
        return out;
    });
    ints.SetHandler(0x1A, 0x05, [&](const Registers& in) {
        ports.SetRegister(cmos::century, platform::HighByte(in.cx));
        ports.SetRegister(cmos::year, platform::LowByte(in.cx));
        ports.SetRegister(cmos::month, platform::HighByte(in.dx));
        ports.SetRegister(cmos::day, platform::LowByte(in.dx));
        return in;
    });
    ints.SetHandler(0x21, 0x2A, [&](const Registers& in) {
        Registers out = in;
        // The chip keeps the year in two BCD bytes: 0x19 and 0x99 become 19 * 100 + 99 = 1999.
        out.cx = static_cast<std::uint16_t>(FromBcd(ports.Register(cmos::century)) * 100 +
                                            FromBcd(ports.Register(cmos::year)));
        out.dx = platform::MakeWord(static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::month))),
                                    static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::day))));
        return out;
    });
    ints.SetHandler(0x21, 0x2B, [&](const Registers& in) {
        // The reverse of the read above: 1999 is split into 19 and 99, stored as 0x19 and 0x99.
        ports.SetRegister(cmos::century, ToBcd(in.cx / 100));
        ports.SetRegister(cmos::year, ToBcd(in.cx % 100));
        ports.SetRegister(cmos::month, ToBcd(platform::HighByte(in.dx)));
        ports.SetRegister(cmos::day, ToBcd(platform::LowByte(in.dx)));
        return in;
    });
    ints.SetHandler(0x21, 0x2C, [&](const Registers& in) {
        Registers out = in;
        out.cx =
            platform::MakeWord(static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::hours))),
                               static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::minutes))));
        out.dx = platform::MakeWord(
            static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::seconds))), 0);
        return out;
    });
    ints.SetHandler(0x21, 0x2D, [&](const Registers& in) {
        ports.SetRegister(cmos::hours, ToBcd(platform::HighByte(in.cx)));
        ports.SetRegister(cmos::minutes, ToBcd(platform::LowByte(in.cx)));
        ports.SetRegister(cmos::seconds, ToBcd(platform::HighByte(in.dx)));
        return in;
    });
}

// Screen columns count from 1 and the string from 0, so column 18 starts at index 17.
std::string TextAt(const FakePc& fake, int row, int column, std::size_t length) {
    return fake.screen.RowBytes(row).substr(static_cast<std::size_t>(column - 1), length);
}

TEST(ClockText, AfterSetAllClocksAllFourRowsAgree) {
    FakePc fake;
    WireSoundMachine(fake);
    // The chip starts at 1999-03-12 10:20:30, away from the stamp, so the rows can agree only if
    // the clocks were really set.
    fake.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
    // The stamp's fields run from the seconds up to the century: this one is 1999-12-31 23:59:55.
    const ClockStamp stamp{55, 59, 23, 31, 12, 99, 19};
    SetAllClocks(fake.pc(), stamp);
    ShowClockValues(fake.pc(), stamp);
    // Rows 8, 10 and 12 show the same chip registers reached by three routes, row 14 the stamp
    // itself.
    for (int row : {8, 10, 12, 14}) {
        EXPECT_EQ(TextAt(fake, row, 18, 10), "1999-12-31") << "row " << row;
        EXPECT_EQ(TextAt(fake, row, 40, 8), "23:59:55") << "row " << row;
    }
}

TEST(ClockText, ShowClockValuesWritesOnlyTheEightValueCells) {
    FakePc fake;
    // Four different moments, one for each row. The chip and the BIOS stand on either side of the
    // turn of the century digits, DOS is at 1980-01-04, and the stamp is the leap day 2000-02-29.
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    fake.interrupts.bios = {20, 0, 1, 1, 0, 0, 3};
    fake.interrupts.dos = {1980, 1, 4, 7, 8, 9, 0};
    const ClockStamp stamp{5, 0, 0, 29, 2, 0, 20};
    ShowClockValues(fake.pc(), stamp);

    struct Field {
        int row;
        int column;
        std::string text;
    };
    const Field fields[] = {{8, 18, "1999-12-31"},  {8, 40, "23:59:58"},    {10, 18, "2000-01-01"},
                            {10, 40, "00:00:03"},   {12, 18, "1980-01-04"}, {12, 40, "07:08:09"},
                            {14, 18, "2000-02-29"}, {14, 40, "00:00:05"}};
    const auto yellowOnBlue =
        platform::MakeAttribute(platform::colour::yellow, platform::colour::blue);
    const platform::Cell untouched{};
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            const Field* inside = nullptr;
            for (const Field& field : fields) {
                // A date of 10 characters at column 18 covers columns 18 to 27, a time of 8 at
                // column 40 covers 40 to 47. The fields do not overlap, so a cell belongs to one
                // at most.
                if (field.row == row && column >= field.column &&
                    column < field.column + static_cast<int>(field.text.size())) {
                    inside = &field;
                }
            }
            const platform::Cell& cell = fake.screen.At(row, column);
            if (inside != nullptr) {
                EXPECT_EQ(cell.character,
                          static_cast<std::uint8_t>(
                              inside->text[static_cast<std::size_t>(column - inside->column)]))
                    << row << "," << column;
                EXPECT_EQ(cell.attribute, yellowOnBlue) << row << "," << column;
            } else {
                // A cell outside the fields must keep its default character and colours, so even a
                // stray blank would fail.
                EXPECT_EQ(cell, untouched) << row << "," << column;
            }
        }
    }
    // The last print ended its line.
    EXPECT_EQ(fake.screen.row(), 15);
    EXPECT_EQ(fake.screen.column(), 1);
}

}  // namespace
}  // namespace horvil
