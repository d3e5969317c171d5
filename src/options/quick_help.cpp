/*
 * Paints the quick help screen from a fixed table of text rows. ShowQuickHelp clears the screen
 * and draws the frame first, because the title and the text rows are then printed over parts of
 * it. Each text passes through WithProductName on its way to the screen, so the table holds a mark
 * where the name belongs.
 */
#include "options/quick_help.h"

#include <array>
#include <string>
#include <string_view>

#include "options/product_name.h"
#include "screen/frames.h"
#include "screen/screen_text.h"

namespace horvil {

namespace {

// Rows and columns count from 1. The frame takes rows 1 to 24 at the full width of 80, and the
// title shares row 1 with its top edge.
constexpr int kFrameTop = 1;
constexpr int kFrameLeft = 1;
constexpr int kFrameRight = 80;
constexpr int kFrameBottom = 24;
constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 26;
constexpr int kUsageRow = 2;
constexpr int kUsageColumn = 3;
constexpr int kFirstTextRow = 3;
constexpr int kRightColumn = 41;
constexpr int kCursorRow = 24;
constexpr int kCursorColumn = 1;

// A line with an empty right part may run across the whole width. With a right part, the left one
// has room for 38 characters, since the frame's edge and a blank take the first two of the 40
// columns before it.
struct HelpLine {
    std::string_view left;
    std::string_view right;
};

// Rows 3 to 23. The product's name is put in where a line names the program
// or its files; "{}" marks the place.
constexpr std::array<HelpLine, 21> kHelpLines = {{
    {"A|C A disk option is required.  A = diskette  C = fixed disk  or use /H", ""},
    {"B - Used by program on restart", "Tdddd - Temp directory. Used a lot"},
    {"D - Dumb mode (No user decisions)", "U - User does reboot(s) manually"},
    {"E - Enable special network reboot", "V * View all available saved reports"},
    {"F - Force this command line", "W - Waits after every single message"},
    {"G - Get program from network first", "X - Xtra reboot to start program"},
    {"H - Help. Show documentation only", "Y - Your special instructions at start"},
    {"I * Invisible mode (no results seen)", "Z - Zoom. No login. No waiting at all"},
    {"J - Just data. No report", "3 - 3 minute delay on all rollovers"},
    {"K - Klean-up mode (Just in case)", "Special.Doc:  Special instructions"},
    {"L - Log all messages exhaustively", "Y2Kmd.Dat:    Overrides command line"},
    {"Mpppp - Mapped drive/path for data", "{}.Doc:   Program documentation"},
    {"N - No reboot test", ""},
    {"O - Overrides windows prohibition", "Y2Kat.Doc:    Category explanations"},
    {"P - Personal use. No login or saving", "Y2KatZZZ.Rpt: Report file template"},
    {"Q - Quick. Login then Zoom", ""},
    {"", "{}.Dat:   Test results database"},
    {"S - Silent mode. Stops audible tones", "{}.Log:   Exhaustive log file"},
    {"Use /h to view the complete documentation before using this program.", ""},
    {"", ""},
    {"Caution: Improper use of a computer's date can damage it's configuration.", ""},
}};

// The text with the product's name in place of "{}".
std::string WithProductName(std::string_view text) {
    std::string out(text);
    // Only the first mark is replaced, so a text may hold one at most; a text without a mark comes
    // back unchanged. "{}.Doc" becomes "Horvil.Doc".
    const std::size_t mark = out.find("{}");
    if (mark != std::string::npos) {
        out.replace(mark, 2, kProductName);
    }
    return out;
}

}  // namespace

void ShowQuickHelp(platform::Pc& pc) {
    pc.screen.Clear();
    DrawFrame(pc, kFrameTop, kFrameLeft, kFrameRight, kFrameBottom);
    pc.screen.Locate(kTitleRow, kTitleColumn);
    pc.screen.Print(WithProductName(" {}  :  Quick Help Screen "), false);
    pc.screen.Locate(kUsageRow, kUsageColumn);
    pc.screen.Print(
        WithProductName("Usage:  {} /D[Options] [Report-file] [Report-file]     D = Disk option"),
        false);
    int row = kFirstTextRow;
    for (const HelpLine& line : kHelpLines) {
        // Each line starts on the frame's left edge, then a blank.
        std::string text{frame::left, ' '};
        // The name goes in before the padding below, so the right part is placed by the length of
        // the final text and not by that of the mark.
        text += WithProductName(line.left);
        if (!line.right.empty()) {
            // Pads to 40 characters so that the right part starts in column 41. "B - Used by
            // program on restart" has 30, makes 32 with the edge and the blank, and gets 8 more
            // blanks. A longer left part would be cut off here.
            text.resize(kRightColumn - 1, ' ');
            text += WithProductName(line.right);
        }
        // Runs from row 3 to row 23 for the 21 lines; one more line would overwrite the frame's
        // bottom edge.
        pc.screen.Locate(row++, kFrameLeft);
        pc.screen.Print(text, false);
    }
    pc.screen.Locate(kCursorRow, kCursorColumn);
}

}  // namespace horvil
