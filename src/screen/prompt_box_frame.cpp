/*
 * Draws the prompt box in two steps: DrawPromptFrame selects the colours and blanks the inside,
 * and ShowPromptText then writes over row 22 from the first column inside the edge.
 */
#include "screen/prompt_box_frame.h"

#include "screen/frames.h"
#include "screen/screen_text.h"

namespace horvil {

namespace {
constexpr int kTop = 21;
constexpr int kLeft = 23;
constexpr int kRight = 58;
constexpr int kBottom = 23;
constexpr int kTextRow = 22;
constexpr int kTextColumn = 24;
}  // namespace

void DrawPromptFrame(platform::Pc& pc) {
    UseColours(pc.screen, scheme::prompt);
    DrawFrame(pc, kTop, kLeft, kRight, kBottom);
}

void ShowPromptText(platform::Pc& pc, std::string_view text) {
    pc.screen.Locate(kTextRow, kTextColumn);
    pc.screen.Print(text, false);
}

}  // namespace horvil
