// The screen as an 80x25 buffer of cells in memory: the video memory of the
// simulated PC, and the screen of unit tests. A front end shows the buffer;
// `version` changes on every change of a cell so that it knows when to look.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace horvil::platform {

class TextBuffer final : public Screen {
public:
    explicit TextBuffer(CallGate& gate) : Screen(gate) {
        KeepVersionIn(&version_);
        Fill();
    }

    // The cell at (row, column), 1-based, without a platform call.
    const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
    // Row `row` as code page 437 bytes.
    std::string RowBytes(int row) const;
    // Row `row` as UTF-8 text, each byte as its code page 437 character.
    std::string RowText(int row) const;
    // The whole screen as 25 lines of UTF-8 text, each ended by "\n".
    std::string ScreenText() const;
    std::uint64_t version() const { return version_; }
    std::uint8_t attribute() const { return attribute_; }
    int row() const { return row_; }
    int column() const { return column_; }

protected:
    void DoSetColour(int foreground, int background) override;
    void DoLocate(int row, int column) override;
    void DoPrint(std::string_view bytes, bool endLine) override;
    void DoReprint(std::string_view bytes, bool endLine) override;
    void DoClear() override;
    Cell DoReadCell(int row, int column) override;
    int DoCursorRow() override { return row_; }
    int DoCursorColumn() override { return pendingWrap_ ? kScreenColumns : column_; }
    std::uint64_t DoVersion() override { return version_; }

private:
    static std::size_t Index(int row, int column) {
        return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
    }
    void Fill();
    void NewLine();
    void ScrollUp();

    std::array<Cell, kScreenRows * kScreenColumns> cells_{};
    std::uint8_t attribute_ = MakeAttribute(colour::lightGrey, colour::black);
    int row_ = 1;
    int column_ = 1;
    bool pendingWrap_ = false;
    std::uint64_t version_ = 0;
};

// The Unicode character that code page 437 byte `byte` shows, as UTF-8.
std::string_view Cp437ToUtf8(std::uint8_t byte);
// The Unicode code point of a code page 437 byte.
char32_t Cp437ToCodePoint(std::uint8_t byte);

}  // namespace horvil::platform
