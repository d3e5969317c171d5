// The 80x25 colour text screen: cells of a code page 437 byte and a colour
// attribute (background in the high nibble, foreground in the low one).
//
// Rows and columns count from 1. Printing writes at the cursor in the current
// colours and moves the cursor on; a character written in column 80 leaves the
// cursor pending at the end of the row, so the next character (or the end of
// the line) goes to the start of the next row. Going past row 25 scrolls the
// screen up by one row, the new row blank in the current colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/call_gate.h"

namespace horvil::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The 16 text colours.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int lightGrey = 7;
inline constexpr int darkGrey = 8;
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightCyan = 11;
inline constexpr int lightRed = 12;
inline constexpr int lightMagenta = 13;
inline constexpr int yellow = 14;
inline constexpr int brightWhite = 15;
}  // namespace colour

constexpr std::uint8_t MakeAttribute(int foreground, int background) {
    return static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}
constexpr int ForegroundOf(std::uint8_t attribute) {
    return attribute & 0x0F;
}
constexpr int BackgroundOf(std::uint8_t attribute) {
    return (attribute >> 4) & 0x0F;
}

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = MakeAttribute(colour::lightGrey, colour::black);
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
public:
    explicit Screen(CallGate& gate) : gate_(gate) {}
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void SetColour(int foreground, int background) {
        gate_.Enter(CallKind::screenWrite);
        DoSetColour(foreground, background);
    }
    // Moves the cursor; positions outside the screen are clamped to it.
    void Locate(int row, int column) {
        gate_.Enter(CallKind::screenWrite);
        DoLocate(row, column);
    }
    // Prints code page 437 bytes at the cursor; `endLine` then moves the
    // cursor to the start of the next row.
    void Print(std::string_view bytes, bool endLine) {
        gate_.Enter(CallKind::screenWrite);
        DoPrint(bytes, endLine);
    }
    // As Print, for bytes that the caller knows the screen shows at the
    // cursor in the current colours already: it printed them there itself,
    // and Version has not moved since. The call costs what Print costs and
    // the cursor moves on as Print moves it; the screen may leave its cells
    // as they are.
    void Reprint(std::string_view bytes, bool endLine) {
        gate_.Enter(CallKind::screenWrite);
        DoReprint(bytes, endLine);
    }
    // Fills the screen with blanks in the current colours; cursor at (1, 1).
    void Clear() {
        gate_.Enter(CallKind::screenWrite);
        DoClear();
    }
    Cell ReadCell(int row, int column) {
        gate_.Enter(CallKind::screenWrite);
        return DoReadCell(row, column);
    }
    int CursorRow() { return DoCursorRow(); }
    int CursorColumn() { return DoCursorColumn(); }
    // A count that moves whenever a cell of the screen changes. (Inline for
    // a screen that keeps it as a plain count: a grid of clocks asks twice
    // a cell.)
    std::uint64_t Version() { return versionCount_ != nullptr ? *versionCount_ : DoVersion(); }

protected:
    virtual void DoSetColour(int foreground, int background) = 0;
    virtual void DoLocate(int row, int column) = 0;
    virtual void DoPrint(std::string_view bytes, bool endLine) = 0;
    // A screen that does not know better prints the bytes again.
    virtual void DoReprint(std::string_view bytes, bool endLine) { DoPrint(bytes, endLine); }
    virtual void DoClear() = 0;
    virtual Cell DoReadCell(int row, int column) = 0;
    virtual int DoCursorRow() = 0;
    virtual int DoCursorColumn() = 0;
    virtual std::uint64_t DoVersion() = 0;
    // From now on Version reads `*count`, which DoVersion gives too and
    // which outlives the screen.
    void KeepVersionIn(const std::uint64_t* count) { versionCount_ = count; }

private:
    CallGate& gate_;
    const std::uint64_t* versionCount_ = nullptr;
};

}  // namespace horvil::platform
