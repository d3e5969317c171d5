#include "screen/frames.h"

#include <algorithm>
#include <string>

#include "screen/screen_text.h"

namespace horvil {

namespace {

// A row of the frame: its first character, `width` inner characters, its last.
std::string FrameRow(char first, char inner, int width, char last) {
    std::string row(1, first);
    row.append(static_cast<std::size_t>(std::max(width, 0)), inner);
    row += last;
    return row;
}

// Half of `twice`, rounded to the nearest whole number, halves to the even one.
int HalfRoundedToEven(int twice) {
    const int down = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);
    if (twice % 2 == 0) {
        return down;
    }
    return down % 2 == 0 ? down : down + 1;
}

// The columns a centred text begins at: (82 - length) / 2.
constexpr int kCentreSpan = 82;

}  // namespace

void ResetScreen(platform::Pc& pc) {
    UseColours(pc.screen, scheme::plain);
    pc.screen.Clear();
}

void DrawFrame(platform::Pc& pc, int top, int left, int right, int bottom) {
    const int width = right - left - 1;
    pc.screen.Locate(top, left);
    pc.screen.Print(FrameRow(frame::topLeft, frame::top, width, frame::topRight), false);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        pc.screen.Locate(row, left);
        pc.screen.Print(FrameRow(frame::left, ' ', width, frame::right), false);
    }
    pc.screen.Locate(bottom, left);
    pc.screen.Print(FrameRow(frame::bottomLeft, frame::bottom, width, frame::bottomRight), false);
}

void CentreText(platform::Pc& pc, int row, std::string_view text) {
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), 1000));
    pc.screen.Locate(row, HalfRoundedToEven(kCentreSpan - length));
    pc.screen.Print(text, true);
}

void ClearBlock(platform::Pc& pc, int top, int left, int right, int bottom) {
    const std::string blanks(static_cast<std::size_t>(std::max(right - left - 1, 0)), ' ');
    for (int row = top; row <= bottom; ++row) {
        pc.screen.Locate(row, left);
        pc.screen.Print(blanks, true);
    }
}

}  // namespace horvil
