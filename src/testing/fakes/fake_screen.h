// The 80x25 screen for unit tests: the simulated PC's own text buffer (the
// cells, the colours, the cursor, the scrolling all as the machine has them)
// that also keeps a transcript of everything printed, "\n" for each ended
// line, so a test of a command can read its output as text.
//
// What it leaves out: no front end shows it (no terminal, no screen dump).
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/text_buffer.h"
#include "testing/fakes/fake_gate.h"

namespace horvil::testing {

class FakeScreen final : public platform::Screen {
public:
    explicit FakeScreen(platform::CallGate& gate) : Screen(gate) {}

    // The buffer behind the screen, for whatever reads a TextBuffer.
    const platform::TextBuffer& buffer() const { return buffer_; }
    const std::string& transcript() const { return transcript_; }
    void ClearTranscript() { transcript_.clear(); }

    // The buffer's views, without a platform call.
    const platform::Cell& At(int row, int column) const { return buffer_.At(row, column); }
    std::string RowBytes(int row) const { return buffer_.RowBytes(row); }
    std::string RowText(int row) const { return buffer_.RowText(row); }
    std::string ScreenText() const { return buffer_.ScreenText(); }
    std::uint64_t version() const { return buffer_.version(); }
    std::uint8_t attribute() const { return buffer_.attribute(); }
    int row() const { return buffer_.row(); }
    int column() const { return buffer_.column(); }

protected:
    // The buffer's own calls pass a gate of their own: each screen call
    // passes the program's gate once, here.
    void DoSetColour(int foreground, int background) override {
        buffer_.SetColour(foreground, background);
    }
    void DoLocate(int row, int column) override { buffer_.Locate(row, column); }
    void DoPrint(std::string_view bytes, bool endLine) override {
        transcript_ += bytes;
        if (endLine) {
            transcript_ += '\n';
        }
        buffer_.Print(bytes, endLine);
    }
    // A reprint is in the transcript as the print it stands for.
    void DoReprint(std::string_view bytes, bool endLine) override {
        transcript_ += bytes;
        if (endLine) {
            transcript_ += '\n';
        }
        buffer_.Reprint(bytes, endLine);
    }
    void DoClear() override { buffer_.Clear(); }
    platform::Cell DoReadCell(int row, int column) override {
        return buffer_.ReadCell(row, column);
    }
    int DoCursorRow() override { return buffer_.CursorRow(); }
    int DoCursorColumn() override { return buffer_.CursorColumn(); }
    std::uint64_t DoVersion() override { return buffer_.version(); }

private:
    FakeGate bufferGate_;
    platform::TextBuffer buffer_{bufferGate_.gate};
    std::string transcript_;
};

}  // namespace horvil::testing
