/*
 * Lets the operator type into one field of the screen and changes the caller's string as the keys
 * arrive. EditField draws the prompt and the field, then polls the keyboard without pause, because
 * the count of polls drives the cursor's blink. Each key goes to a FieldEditor method, which
 * updates the value first and then the cells that depend on its length. When the field is full the
 * cursor blinks over the cell to its right, so that cell is saved and put back.
 */
#include "screen/line_editor.h"

#include "platform/keyboard.h"
#include "screen/tones.h"

namespace horvil {

namespace {

namespace ascii = platform::ascii;

constexpr char kCursorMark = '_';
constexpr char kMissingMark = '.';
constexpr char kBlank = ' ';

// One edit in progress. Position p is the 1-based index of the next
// character, always the value's length + 1.
class FieldEditor {
public:
    FieldEditor(platform::Pc& pc, int row, int firstColumn, int minimum, int maximum,
                std::string& value)
        : pc_(pc),
          row_(row),
          firstColumn_(firstColumn),
          minimum_(minimum),
          maximum_(maximum),
          value_(value) {}

    void DrawInitialField() {
        pc_.screen.Locate(row_, firstColumn_);
        pc_.screen.Print(value_, true);
        const int afterValue = Length() + 1;
        // Matters when the initial value already fills the field; otherwise Type saves the right
        // cell once the field becomes full.
        savedCell_ = CharacterAt(afterValue);
        if (Length() < maximum_) {
            PutAt(afterValue, kCursorMark);
        }
        // With minimum 4 and an empty value the cursor mark stands at 1 and dots at 2, 3 and 4.
        if (minimum_ > 1 && afterValue < minimum_) {
            MarkMissingFrom(afterValue + 1);
        }
        PlaceCursor();
    }

    // Shows the cursor cell in the phase of the blink, then polls once.
    std::optional<platform::KeyPress> PollWithBlink() {
        // The counter runs from 1 to 2000 and keys do not reset it, so typing leaves the rhythm of
        // the blink unchanged.
        ++blinkCounter_;
        if (blinkCounter_ > 2 * kBlinkPhasePolls) {
            blinkCounter_ = 1;
        }
        PutAt(Position(), blinkCounter_ > kBlinkPhasePolls ? kCursorMark : RestingCell());
        PlaceCursor();
        return pc_.keyboard.Poll();
    }

    // A typed character; true when it ended the edit (the field was full).
    bool Type(char character) {
        // The character is dropped. If the full field ends in blanks, Enter trims them, and the
        // edit may go on with the shorter value.
        if (Position() > maximum_) {
            PutAt(Position(), savedCell_);
            return Enter();
        }
        value_ += character;
        PutAt(Length(), character);
        // With maximum 3 the third character moves the cursor to position 4; the cell must be read
        // before the underscore covers it.
        if (Position() == maximum_ + 1) {
            savedCell_ = CharacterAt(Position());
        }
        PlaceCursor();
        return false;
    }

    // Enter; true when the value is long enough and the edit ends.
    bool PressEnter() {
        // Must come before Enter, whose trimming can move the position away from the cell to be
        // restored.
        PutAt(Position(), Length() < maximum_ ? kBlank : savedCell_);
        return Enter();
    }

    void Erase() {
        if (Position() <= 1) {
            return;
        }
        value_.pop_back();
        // Now the place of the erased character; p + 1 is the old cursor cell, restored here. The
        // next poll overwrites the erased character itself.
        const int p = Position();
        char uncovered = kBlank;
        if (p < minimum_) {
            uncovered = kMissingMark;
        } else if (p == maximum_) {
            uncovered = savedCell_;
        }
        PutAt(p + 1, uncovered);
        PlaceCursor();
    }

    // Leaves the cursor cell as it shows between blinks.
    void Settle() {
        PutAt(Position(), RestingCell());
        PlaceCursor();
    }

private:
    int Length() const { return static_cast<int>(value_.size()); }
    int Position() const { return Length() + 1; }
    int ColumnOf(int position) const { return firstColumn_ + position - 1; }

    // What the cursor cell shows between blinks.
    char RestingCell() const {
        if (Position() == maximum_ + 1) {
            return savedCell_;
        }
        return Position() <= minimum_ ? kMissingMark : kBlank;
    }

    bool Enter() {
        // Trimming stays in force even when Enter is refused: with minimum 2, "x " becomes "x",
        // position 2 gets its dot and the edit goes on.
        while (!value_.empty() && value_.back() == kBlank) {
            value_.pop_back();
        }
        if (minimum_ > 1 && Position() <= minimum_) {
            MarkMissingFrom(Position());
        }
        PlaceCursor();
        return Position() > minimum_;
    }

    void MarkMissingFrom(int position) {
        for (int p = position; p <= minimum_; ++p) {
            PutAt(p, kMissingMark);
        }
    }

    char CharacterAt(int position) {
        return static_cast<char>(pc_.screen.ReadCell(row_, ColumnOf(position)).character);
    }
    void PutAt(int position, char character) {
        pc_.screen.Locate(row_, ColumnOf(position));
        pc_.screen.Print(std::string_view(&character, 1), false);
    }
    void PlaceCursor() { pc_.screen.Locate(row_, ColumnOf(Position())); }

    platform::Pc& pc_;
    int row_;
    int firstColumn_;
    int minimum_;
    int maximum_;
    std::string& value_;
    // Content of the cell right of the field, valid while the field is full.
    char savedCell_ = kBlank;
    int blinkCounter_ = 0;
};

bool IsOrdinaryCharacter(std::uint8_t character) {
    return character != 0 && character != ascii::backspace && character != ascii::enter &&
           character != ascii::escape;
}

}  // namespace

std::string EditField(platform::Pc& pc, std::string_view prompt, int row, int column, int minimum,
                      int maximum, bool escapeAllowed, std::string& value,
                      const RunOptions& options, RunStatus& /*status*/,
                      std::string_view refusedCharacters) {
    pc.screen.Locate(row, column);
    pc.screen.Print(prompt, false);
    FieldEditor editor(pc, row, column + static_cast<int>(prompt.size()), minimum, maximum, value);
    editor.DrawInitialField();
    PlayTone(pc, tone::attention, options);
    for (;;) {
        std::optional<platform::KeyPress> key;
        while (!key) {
            key = editor.PollWithBlink();
        }
        if (key->extended()) {
            if (key->scanCode == platform::scan::f1) {
                editor.Settle();
                return std::string(kEditEndedByF1);
            }
            continue;
        }
        const std::uint8_t character = key->character;
        if (character == ascii::enter) {
            if (editor.PressEnter()) {
                return {};
            }
        } else if (character == ascii::backspace) {
            editor.Erase();
        } else if (character == ascii::escape) {
            // The result is empty as for Enter, but the value keeps its trailing blanks and may be
            // shorter than the minimum.
            if (escapeAllowed) {
                editor.Settle();
                return {};
            }
        } else if (IsOrdinaryCharacter(character) &&
                   refusedCharacters.find(static_cast<char>(character)) == std::string_view::npos) {
            // Refused characters never get here, so they do not end the edit of a full field
            // either.
            if (editor.Type(static_cast<char>(character))) {
                return {};
            }
        }
    }
}

}  // namespace horvil
