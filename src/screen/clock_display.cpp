/*
 * Prints the date and time of the three clock layers and of the stamp into fixed cells of the
 * grid. The cells are overwritten in place without clearing or redrawing the grid, so the function
 * can be called again to refresh them.
 */
#include "screen/clock_display.h"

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

// Takes a function instead of a finished text, because an argument would be evaluated before the
// cursor is placed; this way the clock is read at the last moment before printing.
template <typename Read>
void ShowValue(platform::Pc& pc, int row, int column, Read read) {
    pc.screen.Locate(row, column);
    pc.screen.Print(read(), true);
}

}  // namespace

void ShowClockValues(platform::Pc& pc, const ClockStamp& stamp) {
    UseColours(pc.screen, scheme::prompt);
    ShowValue(pc, kCmosRow, kDateColumn, [&] { return CmosDateText(pc); });
    ShowValue(pc, kCmosRow, kTimeColumn, [&] { return CmosTimeText(pc); });
    ShowValue(pc, kBiosRow, kDateColumn, [&] { return BiosDateText(pc); });
    ShowValue(pc, kBiosRow, kTimeColumn, [&] { return BiosTimeText(pc); });
    ShowValue(pc, kDosRow, kDateColumn, [&] { return DosDateText(pc); });
    ShowValue(pc, kDosRow, kTimeColumn, [&] { return DosTimeText(pc); });
    ShowValue(pc, kActualRow, kDateColumn, [&] { return StampDateText(stamp); });
    ShowValue(pc, kActualRow, kTimeColumn, [&] { return StampTimeText(stamp); });
}

}  // namespace horvil
