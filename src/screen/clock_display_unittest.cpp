/*
 * Checks the clock rows of the results grid by running ShowClockValues on a fake PC and reading
 * back the cells it leaves. One test wires the BIOS and DOS interrupts to the fake's clock chip,
 * so that a single set must show up on all four rows; the others give each layer its own date and
 * time, so that a value on the wrong row cannot pass. The repeated-pass tests hand the same
 * ShownClockValues to one call after another, since that object carries what is on the screen from
 * pass to pass. They compare passes by what each added to the fake's clock, access logs and
 * transcript.
 */
#include "screen/clock_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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
    // The handlers run long after this function has returned. What they capture is the fake's own
    // port object, not a local copy, so they stay valid as long as `fake` lives.
    auto& ports = fake.ports;
    auto& ints = fake.interrupts;
    // The BIOS calls pass BCD bytes just as the chip holds them, so nothing is converted: 23:59:55
    // travels as CX = 0x2359 and DH = 0x55.
    ints.SetHandler(0x1A, 0x02, [&](const Registers& in) {
        Registers out = in;
        out.cx = platform::MakeWord(ports.Register(cmos::hours), ports.Register(cmos::minutes));
        out.dx = platform::MakeWord(ports.Register(cmos::seconds), 0);
        return out;
    });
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
    // DOS works in binary where the chip holds BCD, so each DOS handler converts. Here century
    // 0x19 and year 0x99 become 19 * 100 + 99 = 1999 in CX.
    ints.SetHandler(0x21, 0x2A, [&](const Registers& in) {
        Registers out = in;
        out.cx = static_cast<std::uint16_t>(FromBcd(ports.Register(cmos::century)) * 100 +
                                            FromBcd(ports.Register(cmos::year)));
        out.dx = platform::MakeWord(static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::month))),
                                    static_cast<std::uint8_t>(FromBcd(ports.Register(cmos::day))));
        return out;
    });
    // The reverse of the date reading: 1999 splits into 19 and 99, stored as 0x19 and 0x99.
    ints.SetHandler(0x21, 0x2B, [&](const Registers& in) {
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
        // DL carries hundredths of a second, for which this handler has no chip register to read,
        // so it is zero.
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

// Screen columns count from 1 and string positions from 0, so column 18 is read from offset 17.
std::string TextAt(const FakePc& fake, int row, int column, std::size_t length) {
    return fake.screen.RowBytes(row).substr(static_cast<std::size_t>(column - 1), length);
}

TEST(ClockText, AfterSetAllClocksAllFourRowsAgree) {
    FakePc fake;
    WireSoundMachine(fake);
    // The chip starts with another month, day and time than the stamp, so the expected text can
    // appear on rows 8 to 12 only if the set reached the chip.
    fake.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
    // The stamp lists its parts from the seconds up to the century, the opposite order to
    // SetCmosClock: this one is 1999-12-31 23:59:55.
    const ClockStamp stamp{55, 59, 23, 31, 12, 99, 19};
    SetAllClocks(fake.pc(), stamp);
    ShownClockValues shown;
    ShowClockValues(fake.pc(), stamp, shown);
    for (int row : {8, 10, 12, 14}) {
        EXPECT_EQ(TextAt(fake, row, 18, 10), "1999-12-31") << "row " << row;
        EXPECT_EQ(TextAt(fake, row, 40, 8), "23:59:55") << "row " << row;
    }
}

TEST(ClockText, ShowClockValuesWritesOnlyTheEightValueCells) {
    FakePc fake;
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    // Small values in every layer also check the padding: year 0 of century 20 must read 2000, and
    // 3 seconds must read 03.
    fake.interrupts.bios = {20, 0, 1, 1, 0, 0, 3};
    fake.interrupts.dos = {1980, 1, 4, 7, 8, 9, 0};
    const ClockStamp stamp{5, 0, 0, 29, 2, 0, 20};
    ShownClockValues shown;
    ShowClockValues(fake.pc(), stamp, shown);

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
    // Every cell of the screen is visited, not just the fields, so a stray blank or colour beside
    // a value fails too.
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            const Field* inside = nullptr;
            for (const Field& field : fields) {
                // The end is exclusive: a date of 10 characters at column 18 covers columns 18 to
                // 27.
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
                EXPECT_EQ(cell, untouched) << row << "," << column;
            }
        }
    }
    // The last print ended its line.
    EXPECT_EQ(fake.screen.row(), 15);
    EXPECT_EQ(fake.screen.column(), 1);
}

// What one pass of the display did: the screen calls it made (each costs a
// microsecond here, nothing else does), the hardware it asked, what it
// printed and where it left the cursor.
struct Pass {
    std::chrono::microseconds screenCalls{0};
    std::size_t portAccesses = 0;
    std::size_t interruptCalls = 0;
    std::string printed;
    int row = 0;
    int column = 0;
    // Compares all members, so a member added later takes part in the comparison without further
    // work.
    friend bool operator==(const Pass&, const Pass&) = default;
};

// The logs and the elapsed time keep growing over the fake's life, so their state before the call
// is subtracted. The transcript is emptied instead, and this must come before the call, or
// `printed` would hold earlier passes too.
Pass ShowAndWatch(FakePc& fake, const ClockStamp& stamp, ShownClockValues& shown) {
    const auto began = fake.time.Elapsed();
    const std::size_t ports = fake.ports.accesses().size();
    const std::size_t interrupts = fake.interrupts.calls().size();
    fake.screen.ClearTranscript();
    ShowClockValues(fake.pc(), stamp, shown);
    return Pass{fake.time.Elapsed() - began,
                fake.ports.accesses().size() - ports,
                fake.interrupts.calls().size() - interrupts,
                fake.screen.transcript(),
                fake.screen.row(),
                fake.screen.column()};
}

// Each test gets a fresh fixture, so `shown` starts new for each test and then lives through all
// its passes.
class ClockDisplayPasses : public ::testing::Test {
protected:
    ClockDisplayPasses() {
        // With this cost, elapsed microseconds equal the number of screen calls.
        fake.time.SetCost(platform::CallKind::screenWrite, std::chrono::microseconds(1));
        fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
        fake.interrupts.bios = {20, 0, 1, 1, 0, 0, 3};
        fake.interrupts.dos = {1980, 1, 4, 7, 8, 9, 0};
    }

    FakePc fake;
    const ClockStamp stamp{5, 0, 0, 29, 2, 0, 20};
    ShownClockValues shown;
};

// A pass whose values are those on the screen makes every call a printing
// pass makes, in the same order, and leaves the screen and the cursor as
// that pass leaves them: only no cell is written.
TEST_F(ClockDisplayPasses, UnchangedValuesTakeTheSameCallsAndWriteNoCell) {
    const Pass printing = ShowAndWatch(fake, stamp, shown);
    EXPECT_EQ(printing.screenCalls, std::chrono::microseconds(17)) << "a colour, 8 x locate+print";
    // Equal text alone would not prove the point, because writing the same characters again leaves
    // the same text; the version is compared for that.
    const std::uint64_t version = fake.screen.version();
    const std::string screen = fake.screen.ScreenText();

    const Pass reprinting = ShowAndWatch(fake, stamp, shown);
    EXPECT_EQ(reprinting, printing);
    EXPECT_EQ(fake.screen.version(), version) << "no cell written";
    EXPECT_EQ(fake.screen.ScreenText(), screen);
}

// Each value that changed is printed anew, and only the cell it changed.
TEST_F(ClockDisplayPasses, AChangedValueIsPrintedAnew) {
    ShowAndWatch(fake, stamp, shown);
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 59);
    // The DOS year changes while its time stays, so one row holds both a changed and an unchanged
    // value.
    fake.interrupts.dos.year = 2000;
    ClockStamp later = stamp;
    later.seconds = 6;
    const Pass pass = ShowAndWatch(fake, later, shown);
    EXPECT_EQ(TextAt(fake, 8, 18, 10), "1999-12-31");
    EXPECT_EQ(TextAt(fake, 8, 40, 8), "23:59:59");
    EXPECT_EQ(TextAt(fake, 12, 18, 10), "2000-01-04");
    EXPECT_EQ(TextAt(fake, 14, 40, 8), "00:00:06");
    // The transcript holds all eight values, the unchanged ones included, row by row with the date
    // before the time.
    EXPECT_EQ(pass.printed,
              "1999-12-31\n23:59:59\n2000-01-01\n00:00:03\n2000-01-04\n07:08:09\n2000-02-29\n"
              "00:00:06\n");
}

// Whatever else changed the screen may have written over a value cell: the
// next pass shows every value again, unchanged readings too.
TEST_F(ClockDisplayPasses, ValuesWrittenOverOrClearedAreShownAgain) {
    ShowAndWatch(fake, stamp, shown);
    // The cells are overwritten behind the back of `shown`, which still holds the values of the
    // first pass.
    platform::Screen& screen = fake.pc().screen;
    screen.Locate(10, 18);
    screen.Print("##########", false);
    screen.Locate(14, 40);
    screen.Print("########", false);
    ShowAndWatch(fake, stamp, shown);
    EXPECT_EQ(TextAt(fake, 10, 18, 10), "2000-01-01");
    EXPECT_EQ(TextAt(fake, 14, 40, 8), "00:00:05");

    // Clearing in other colours makes the attribute check below meaningful: the cell is yellow on
    // blue again only if the pass rewrote it.
    screen.SetColour(platform::colour::lightGrey, platform::colour::black);
    screen.Clear();
    ShowAndWatch(fake, stamp, shown);
    EXPECT_EQ(TextAt(fake, 8, 18, 10), "1999-12-31");
    EXPECT_EQ(TextAt(fake, 12, 40, 8), "07:08:09");
    // Column 47 is the last cell of the time that starts at column 40 (40 + 8 - 1).
    EXPECT_EQ(fake.screen.At(14, 47).attribute,
              platform::MakeAttribute(platform::colour::yellow, platform::colour::blue));
}

}  // namespace
}  // namespace horvil
