#include "screen/results_grid.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/screen_text.h"

namespace horvil {

namespace {

constexpr int kFirstRow = 5;
constexpr int kLeftColumn = 16;

// The code page 437 characters of the table besides the frame's own.
constexpr char kTeeDown = static_cast<char>(194);    // a line going down from the top edge
constexpr char kTeeUp = static_cast<char>(193);      // a line ending at a row's bottom
constexpr char kTeeRight = static_cast<char>(195);   // a separator leaving the left edge
constexpr char kTeeLeft = static_cast<char>(182);    // a separator meeting the double right edge
constexpr char kCross = static_cast<char>(197);      // a crossing; also the hatch of unused cells
constexpr char kBottomTee = static_cast<char>(207);  // a line meeting the double bottom edge

// One piece of a grid line: a character repeated, or a text.
struct Piece {
    char character = ' ';
    int count = 1;
    std::string_view text{};
};

constexpr Piece Repeat(char character, int count) {
    return {character, count, {}};
}
constexpr Piece Single(char character) {
    return {character, 1, {}};
}
constexpr Piece Words(std::string_view text) {
    return {' ', 0, text};
}

std::string LineOf(std::initializer_list<Piece> pieces) {
    std::string line;
    for (const Piece& piece : pieces) {
        line.append(static_cast<std::size_t>(piece.count), piece.character);
        line += piece.text;
    }
    return line;
}

// The line between two clock rows.
std::string SeparatorLine() {
    return LineOf({Single(kTeeRight), Repeat(frame::top, 12), Single(kCross), Repeat(frame::top, 8),
                   Single(kCross), Repeat(frame::top, 10), Single(kCross), Repeat(frame::top, 4),
                   Single(kCross), Repeat(frame::top, 4), Single(kCross), Repeat(frame::top, 4),
                   Single(kTeeLeft)});
}

// A clock row with its layer label and blank value and outcome cells.
std::string ClockRowLine(std::string_view label) {
    return LineOf({Single(frame::left), Repeat(' ', 12), Single(frame::left), Words(label),
                   Single(frame::left), Repeat(' ', 10), Single(frame::left), Repeat(' ', 4),
                   Single(frame::left), Repeat(' ', 4), Single(frame::left), Repeat(' ', 4),
                   Single(frame::right)});
}

// Rows 5 to 16, the same in both forms.
std::vector<std::string> UpperLines() {
    return {
        LineOf({Single(frame::topLeft), Repeat(frame::top, 12), Single(kTeeDown),
                Repeat(frame::top, 8), Single(kTeeDown), Repeat(frame::top, 10), Single(kTeeDown),
                Repeat(frame::top, 4), Single(kTeeDown), Repeat(frame::top, 4), Single(kTeeDown),
                Repeat(frame::top, 4), Single(frame::topRight)}),
        LineOf({Single(frame::left), Words("   Date     "), Single(frame::left), Words("  Test  "),
                Single(frame::left), Words("   Time   "), Single(frame::left), Words("Set "),
                Single(frame::left), Words("Roll"), Single(frame::left), Words("Leap"),
                Single(frame::right)}),
        SeparatorLine(),
        ClockRowLine("  CMOS  "),
        SeparatorLine(),
        ClockRowLine("  BIOS  "),
        SeparatorLine(),
        ClockRowLine("   OS   "),
        // The Set, Roll and Leap cells of the ACTUAL row are hatched.
        LineOf({Single(kTeeRight), Repeat(frame::top, 12), Single(kCross), Repeat(frame::top, 8),
                Single(kCross), Repeat(frame::top, 10), Single(kCross), Repeat(kTeeDown, 4),
                Single(kCross), Repeat(kTeeDown, 4), Single(kCross), Repeat(kTeeDown, 4),
                Single(kTeeLeft)}),
        LineOf({Single(frame::left), Repeat(' ', 12), Single(frame::left), Words(" ACTUAL "),
                Single(frame::left), Repeat(' ', 10), Single(kTeeRight), Repeat(kCross, 14),
                Single(kTeeLeft)}),
        // The Roll and Leap cells of the first question are hatched.
        LineOf({Single(kTeeRight), Repeat(frame::top, 12), Single(kTeeUp), Repeat(frame::top, 8),
                Single(kTeeUp), Repeat(frame::top, 10), Single(kCross), Repeat(kTeeUp, 4),
                Repeat(kCross, 10), Single(kTeeLeft)}),
        LineOf({Single(frame::left), Words(" Can the OS set the CMOS?       "), Single(frame::left),
                Repeat(' ', 4), Single(kTeeRight), Repeat(kCross, 9), Single(kTeeLeft)}),
    };
}

// The bottom edge of the form without the restart question.
std::string ShortBottomLine() {
    return LineOf({Single(frame::bottomLeft), Repeat(frame::bottom, 32), Single(kBottomTee),
                   Repeat(frame::bottom, 4), Repeat(kBottomTee, 10), Single(frame::bottomRight)});
}

// Rows 17 to 19 of the form with the restart question; its Leap cell hatched.
std::vector<std::string> RestartQuestionLines() {
    return {
        LineOf({Single(kTeeRight), Repeat(frame::top, 32), Single(kTeeUp), Repeat(frame::top, 4),
                Single(kCross), Repeat(kTeeUp, 4), Repeat(kCross, 5), Single(kTeeLeft)}),
        LineOf({Single(frame::left), Words(" Is the CMOS repaired on reboot?     "),
                Single(frame::left), Repeat(' ', 4), Single(kTeeRight), Repeat(kCross, 4),
                Single(kTeeLeft)}),
        LineOf({Single(frame::bottomLeft), Repeat(frame::bottom, 37), Single(kBottomTee),
                Repeat(frame::bottom, 4), Repeat(kBottomTee, 5), Single(frame::bottomRight)}),
    };
}

}  // namespace

void DrawResultsGrid(platform::Pc& pc, const RunOptions& options) {
    std::vector<std::string> lines = UpperLines();
    if (options.noRebootTest) {
        lines.push_back(ShortBottomLine());
    } else {
        for (std::string& line : RestartQuestionLines()) {
            lines.push_back(std::move(line));
        }
    }
    UseColours(pc.screen, scheme::prompt);
    int row = kFirstRow;
    for (const std::string& line : lines) {
        pc.screen.Locate(row, kLeftColumn);
        pc.screen.Print(line, true);
        ++row;
    }
}

}  // namespace horvil
