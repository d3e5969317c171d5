/*
 * Polls the keyboard until Enter, keeping the collected line and the characters on the screen in
 * step. The limit is fixed from the cursor's column at the start and again after Escape, so output
 * of the caller's before the call shortens the line.
 */
#include "platform/sim/command/line_input.h"

#include <algorithm>

namespace horvil::sim {

namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

// The room left on the cursor's row; a cursor in the last column first goes
// on to the next row.
std::size_t RoomOnRow(platform::Screen& screen) {
    if (screen.CursorColumn() >= platform::kScreenColumns) {
        screen.Print("", true);
    }
    // The last column stays free, so the cursor never wraps and Backspace can step back on the
    // same row. After 70 characters the cursor is in column 71, and 80 - 71 leaves 9.
    return static_cast<std::size_t>(platform::kScreenColumns - screen.CursorColumn());
}

}  // namespace

std::string ReadTypedLine(platform::Keyboard& keyboard, platform::Screen& screen,
                          std::size_t maxLength) {
    std::string line;
    std::size_t limit = std::min(maxLength, RoomOnRow(screen));
    for (;;) {
        const auto key = keyboard.Poll();
        // No key yet: poll again, without a time limit.
        if (!key || key->extended()) {
            continue;
        }
        const std::uint8_t character = key->character;
        if (character == platform::ascii::enter) {
            screen.Print("", true);
            return line;
        }
        if (character == platform::ascii::backspace) {
            if (!line.empty()) {
                line.pop_back();
                const int row = screen.CursorRow();
                const int column = screen.CursorColumn() - 1;
                screen.Locate(row, column);
                screen.Print(" ", false);
                screen.Locate(row, column);
            }
            continue;
        }
        if (character == platform::ascii::escape) {
            screen.Print("\\", true);
            line.clear();
            // The new row starts further left, so the room must be measured again.
            limit = std::min(maxLength, RoomOnRow(screen));
            continue;
        }
        if (character < kFirstPrintable || character == kDelete || line.size() >= limit) {
            continue;
        }
        line.push_back(static_cast<char>(character));
        screen.Print(std::string_view(&line.back(), 1), false);
    }
}

}  // namespace horvil::sim
