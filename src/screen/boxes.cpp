/*
 * Draws the status box and the prompt box, each redrawn whole on every call so that no earlier
 * text remains. The prompt's mode picks the text and decides whether a tone may sound. The run
 * status carries one flag between calls: a recorded outcome silences the next key prompt, which
 * then clears it.
 */
#include "screen/boxes.h"

#include <string>

#include "screen/frames.h"
#include "screen/prompt_box_frame.h"
#include "screen/screen_text.h"
#include "screen/tones.h"

namespace horvil {

namespace {

constexpr int kStatusTop = 19;
constexpr int kStatusLeft = 13;
constexpr int kStatusRight = 67;
constexpr int kStatusBottom = 21;
constexpr int kStatusTextRow = 20;
constexpr int kStatusTextColumn = 15;
// Columns 15 to 66, which ends just before the right edge at 67.
constexpr std::size_t kStatusTextWidth = 52;

// The text of a prompt mode; empty for a mode that has none.
std::string_view PromptText(int mode) {
    switch (mode) {
        case prompt::pressAnyKey:
            return "    Press Any Key To Continue     ";
        case prompt::wait:
            return "               Wait               ";
        case prompt::pressAnyKeyToClose:
            return kPressAnyKeyToCloseText;
        case prompt::done:
            return kDoneText;
        case prompt::waitOrEscape:
            return "       Wait Or Press Escape       ";
        case prompt::menu:
            return "               Menu               ";
        default:
            return {};
    }
}

}  // namespace

void ShowStatusBox(platform::Pc& pc, std::string_view text) {
    UseColours(pc.screen, scheme::status);
    DrawFrame(pc, kStatusTop, kStatusLeft, kStatusRight, kStatusBottom);
    pc.screen.Locate(kStatusTextRow, kStatusTextColumn);
    pc.screen.Print(std::string(kStatusTextWidth, ' '), false);
    // Printing the blanks moved the cursor, so it has to go back before the text.
    pc.screen.Locate(kStatusTextRow, kStatusTextColumn);
    pc.screen.Print(text, true);
}

void ShowPromptBox(platform::Pc& pc, int mode, const RunOptions& options, RunStatus& status) {
    DrawPromptFrame(pc);
    const std::string_view text = PromptText(mode);
    if (!text.empty()) {
        ShowPromptText(pc, text);
    }
    if (mode == prompt::pressAnyKey) {
        // Right after an outcome tone the prompt stays silent, once.
        if (status.outcomeRecorded) {
            // Cleared before the options are looked at, so a silent run uses up the flag too.
            status.outcomeRecorded = false;
        } else {
            PlayTone(pc, tone::attention, options);
        }
    }
}

}  // namespace horvil
