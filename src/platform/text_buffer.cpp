/*
 * Holds the simulated screen as cells with a cursor and a current attribute, and turns code page
 * 437 bytes into Unicode. DoPrint does most of the work: it writes row by row and calls NewLine,
 * which scrolls at the bottom. After the last column the wrap is only noted in pendingWrap_ and
 * carried out when another character comes. The version counter moves when cells are written with
 * something new, filled or scrolled, but not for cursor or colour changes.
 */
#include "platform/text_buffer.h"

#include <algorithm>
#include <cassert>

namespace horvil::platform {

namespace {

// Code page 437 as Unicode code points; 00h-1Fh and 7Fh are the glyphs the
// display adapter shows for them.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Handles one to three bytes, enough for code points up to FFFFh, which covers the table above.
// For example 2551h gives E2h 95h 91h: the top 4 bits, the middle 6 and the low 6.
std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

struct Utf8Table {
    std::array<std::string, 256> text;
    Utf8Table() {
        for (std::size_t i = 0; i < 256; ++i) {
            text[i] = EncodeUtf8(kCp437[i]);
        }
    }
};

const Utf8Table& Table() {
    static const Utf8Table table;  // built once, never changed
    return table;
}

// Whether the cells from `cell` on hold `bytes` in `attribute` already.
bool Shows(const Cell* cell, std::string_view bytes, std::uint8_t attribute) {
    // There is no bounds check: the caller must pass no more bytes than there are cells from
    // `cell` on. Empty input counts as shown.
    for (const char c : bytes) {
        if (cell->character != static_cast<std::uint8_t>(c) || cell->attribute != attribute) {
            return false;
        }
        ++cell;
    }
    return true;
}

}  // namespace

char32_t Cp437ToCodePoint(std::uint8_t byte) {
    // A byte cannot exceed 255, so every value has an entry.
    return kCp437[byte];
}

std::string_view Cp437ToUtf8(std::uint8_t byte) {
    // The view points into the static table, so it stays good after the call.
    return Table().text[byte];
}

std::string TextBuffer::RowBytes(int row) const {
    std::string out;
    for (int column = 1; column <= kScreenColumns; ++column) {
        // One byte per cell, so the result has kScreenColumns bytes; RowText can be longer, as a
        // box character takes three bytes in UTF-8.
        out += static_cast<char>(At(row, column).character);
    }
    return out;
}

std::string TextBuffer::RowText(int row) const {
    std::string out;
    for (int column = 1; column <= kScreenColumns; ++column) {
        out += Cp437ToUtf8(At(row, column).character);
    }
    return out;
}

std::string TextBuffer::ScreenText() const {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        out += RowText(row);
        out += '\n';
    }
    return out;
}

void TextBuffer::Fill() {
    cells_.fill(Cell{' ', attribute_});
    // Counts as a change even if the screen was blank already. The constructor calls Fill too, so
    // a new buffer starts at version 1.
    ++version_;
}

void TextBuffer::DoSetColour(int foreground, int background) {
    // Cells already written keep their colours; later prints, fills and scrolled-in rows take the
    // new ones.
    attribute_ = MakeAttribute(foreground, background);
}

void TextBuffer::DoLocate(int row, int column) {
    // Positions outside the screen move to the nearest edge: row 0 becomes 1 and column 200
    // becomes 80.
    row_ = std::clamp(row, 1, kScreenRows);
    column_ = std::clamp(column, 1, kScreenColumns);
    // Without this the next character would start a new row instead of landing at the position
    // just set.
    pendingWrap_ = false;
}

void TextBuffer::ScrollUp() {
    // Source and destination overlap; a forward copy is right because the destination lies before
    // the source. Rows 2 to 25 move to 1 to 24.
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kScreenColumns, cells_.end(), Cell{' ', attribute_});
    ++version_;
}

void TextBuffer::NewLine() {
    column_ = 1;
    // A wrap still waiting is used up by this new line, so a full row followed by a line end
    // advances one row, not two.
    pendingWrap_ = false;
    if (row_ == kScreenRows) {
        ScrollUp();
    } else {
        ++row_;
    }
}

void TextBuffer::DoPrint(std::string_view bytes, bool endLine) {
    // The bytes go a row's stretch at a time; a cell that holds the byte in
    // the colours already is left as it is, and the version moves only when
    // a cell changed (a value printed again over itself changes nothing).
    bool changed = false;
    while (!bytes.empty()) {
        // Done only when there is a byte to place, so text ending in the last column of the bottom
        // row does not scroll the screen by itself.
        if (pendingWrap_) {
            NewLine();
        }
        // The cursor column is from 1 to 80, so there is room for at least one cell and the loop
        // moves on. Printing 5 bytes at column 78 puts 3 there, then 2 at the start of the next
        // row, leaving the cursor at column 3.
        const auto room = static_cast<std::size_t>(kScreenColumns - column_ + 1);
        const std::size_t count = std::min(room, bytes.size());
        // Cells of one row lie next to each other, and count stops at the row's end, so stepping
        // on from this pointer stays within the row.
        Cell* cell = &cells_[Index(row_, column_)];
        if (!Shows(cell, bytes.substr(0, count), attribute_)) {
            for (std::size_t i = 0; i < count; ++i) {
                cell[i] = Cell{static_cast<std::uint8_t>(bytes[i]), attribute_};
            }
            changed = true;
        }
        bytes.remove_prefix(count);
        column_ += static_cast<int>(count);
        if (column_ > kScreenColumns) {
            // The last column written: the next character goes to the next row.
            column_ = kScreenColumns;
            pendingWrap_ = true;
        }
    }
    // One step for the whole text, however many cells changed; a scroll in NewLine has counted its
    // own step.
    if (changed) {
        ++version_;
    }
    if (endLine) {
        NewLine();
    }
}

// Moves the cursor as printing would, without writing cells. The caller must know that the text
// already stands at the cursor in the current attribute; the assert checks this only in debug
// builds.
void TextBuffer::DoReprint(std::string_view bytes, bool endLine) {
    const auto count = static_cast<int>(bytes.size());
    // At column 78 three bytes still fit and stay on the short path, while a fourth needs a wrap
    // and goes to DoPrint.
    if (pendingWrap_ || count > kScreenColumns - column_ + 1) {
        // Past the end of the row the cursor's way is Print's own.
        DoPrint(bytes, endLine);
        return;
    }
    assert(Shows(&cells_[Index(row_, column_)], bytes, attribute_));
    if (count > 0 && column_ + count - 1 == kScreenColumns) {
        pendingWrap_ = true;
    } else {
        column_ += count;
    }
    if (endLine) {
        NewLine();
    }
}

void TextBuffer::DoClear() {
    // The blanks take the current attribute, so clearing also paints the background colour last
    // set.
    Fill();
    row_ = 1;
    column_ = 1;
    pendingWrap_ = false;
}

Cell TextBuffer::DoReadCell(int row, int column) {
    // Clamped as in DoLocate, since At itself does not check its range: a position off the screen
    // reads the nearest edge cell.
    return At(std::clamp(row, 1, kScreenRows), std::clamp(column, 1, kScreenColumns));
}

}  // namespace horvil::platform
