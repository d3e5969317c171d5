#include "screen/clock_display.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock/clock_access.h"
#include "clock/clock_text.h"
#include "platform/screen.h"
#include "screen/screen_text.h"

namespace horvil {

namespace {

// Where the grid shows the clock values.
constexpr int kCmosRow = 8;
constexpr int kBiosRow = 10;
constexpr int kDosRow = 12;
constexpr int kActualRow = 14;
constexpr int kDateColumn = 18;
constexpr int kTimeColumn = 40;

// One field of the stamp as 16 bits of a reading.
std::uint64_t Field(std::int16_t value) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(value));
}

// The stamp's date and time as readings: its fields packed.
std::uint64_t StampDateReading(const ClockStamp& stamp) {
    return Field(stamp.century) << 48 | Field(stamp.year) << 32 | Field(stamp.month) << 16 |
           Field(stamp.day);
}
std::uint64_t StampTimeReading(const ClockStamp& stamp) {
    return Field(stamp.hours) << 32 | Field(stamp.minutes) << 16 | Field(stamp.seconds);
}

// One value cell: located, its value read, then printed, or reprinted when
// the cell shows that value already.
class ValueCell {
public:
    ValueCell(platform::Pc& pc, ShownClockValues& shown) : pc_(pc), shown_(shown) {}

    // `read` gives the reading; `text` makes its text.
    template <typename Read, typename MakeText>
    void Show(std::size_t index, int row, int column, Read read, MakeText text) {
        pc_.screen.Locate(row, column);
        const std::uint64_t reading = read();
        // Whatever changed the screen since the last print may have written
        // over any cell.
        if (pc_.screen.Version() != shown_.screenVersion) {
            shown_.Forget();
        }
        ShownClockValue& cell = shown_.cells[index];
        if (cell.shown && cell.reading == reading) {
            pc_.screen.Reprint(cell.Text(), true);
        } else {
            const auto made = text(reading);
            Keep(cell, reading, ViewOf(made));
            pc_.screen.Print(cell.Text(), true);
        }
        // (The tick that a print's call may bring changes no cell: the one
        // that does ends the program.)
        shown_.screenVersion = pc_.screen.Version();
    }

private:
    static std::string_view ViewOf(const ClockText& text) { return text.view(); }
    static std::string_view ViewOf(const std::string& text) { return text; }
    static void Keep(ShownClockValue& cell, std::uint64_t reading, std::string_view text) {
        cell.size = std::min(text.size(), cell.text.size());
        text.copy(cell.text.data(), cell.size);
        cell.reading = reading;
        cell.shown = true;
    }

    platform::Pc& pc_;
    ShownClockValues& shown_;
};

}  // namespace

void ShowClockValues(platform::Pc& pc, const ClockStamp& stamp, ShownClockValues& shown) {
    UseColours(pc.screen, scheme::prompt);
    ValueCell cell(pc, shown);
    std::size_t index = 0;
    const auto layer = [&](int row, int column, ClockLayer which) {
        cell.Show(
            index++, row, column, [&] { return ReadClockLayer(pc, which); },
            [&](std::uint64_t reading) { return ClockLayerText(which, reading); });
    };
    layer(kCmosRow, kDateColumn, ClockLayer::cmosDate);
    layer(kCmosRow, kTimeColumn, ClockLayer::cmosTime);
    layer(kBiosRow, kDateColumn, ClockLayer::biosDate);
    layer(kBiosRow, kTimeColumn, ClockLayer::biosTime);
    layer(kDosRow, kDateColumn, ClockLayer::dosDate);
    layer(kDosRow, kTimeColumn, ClockLayer::dosTime);
    cell.Show(
        index++, kActualRow, kDateColumn, [&] { return StampDateReading(stamp); },
        [&](std::uint64_t) { return StampDateText(stamp); });
    cell.Show(
        index++, kActualRow, kTimeColumn, [&] { return StampTimeReading(stamp); },
        [&](std::uint64_t) { return StampTimeText(stamp); });
}

}  // namespace horvil
