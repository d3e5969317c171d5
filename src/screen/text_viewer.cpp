/*
 * Shows a text file page by page and reacts to keys until Escape. The first page and the pass that
 * follows it record the byte position where each line starts, so later moves look up a line number
 * and jump there. ShowPage takes its first line from next_ and reads from the document's current
 * position, so whoever calls it must have set both to the same line. Printing moves the document
 * away and therefore restores the two before it redraws the page.
 */
#include "screen/text_viewer.h"

#include <array>
#include <cstdint>
#include <string>

#include "run_data/clock_stamp.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "screen/screen_text.h"
#include "screen/text_document.h"
#include "screen/tones.h"

namespace horvil {

namespace {

namespace colour = platform::colour;

constexpr int kTextRow = 2;  // screen row of a page's first line
constexpr int kTextColumn = 2;
constexpr int kTextWidth = 78;  // columns 2 to 79, inside the frame
constexpr int kKeyBarRow = 24;

struct KeyBarEntry {
    int column;
    std::string_view text;
};
constexpr std::array<KeyBarEntry, 8> kKeyBar{{{5, " Pg-Up "},
                                              {14, " Pg-Down "},
                                              {25, " Up "},
                                              {31, " Down "},
                                              {39, " Home "},
                                              {47, " End "},
                                              {54, " F4 Print "},
                                              {66, " Esc Close "}}};

// The printing box.
constexpr int kBoxTop = 11;
constexpr int kBoxLeft = 25;
constexpr int kBoxRight = 55;
constexpr int kBoxBottom = 13;
constexpr int kBoxTextRow = 12;
constexpr int kBoxTextColumn = 27;
constexpr int kCounterColumn = 45;
// Columns 45 to 54, so that even a long count stops short of the box's right border at 55.
constexpr std::size_t kCounterWidth = 10;
constexpr std::string_view kPrintingText = "Printing line ...";
constexpr std::string_view kPrinterErrorText = "  Printer Error  ";
constexpr std::string_view kFormFeedLine = "\f\r\n";

// A positive count as decimal text with its leading blank.
std::string CountText(int count) {
    return " " + std::to_string(count);
}

class Viewer {
public:
    Viewer(platform::Pc& pc, std::string_view name, const RunOptions& options, RunStatus& status)
        : pc_(pc), document_(pc.files, name), options_(options), status_(status) {}

    void Run() {
        // The result can be ignored: a file that does not open reads as empty, and the viewer
        // shows a blank page.
        document_.Open();
        ResetScreen(pc_);
        pc_.screen.SetColour(colour::brown, colour::black);
        DrawFrame(pc_, 1, 1, platform::kScreenColumns, kKeyBarRow);
        UseColours(pc_.screen, scheme::plain);
        for (const KeyBarEntry& entry : kKeyBar) {
            pc_.screen.Locate(kKeyBarRow, entry.column);
            pc_.screen.Print(entry.text, false);
        }
        ShowPage();
        for (;;) {
            const std::string key = ReadKey(pc_, status_, ClockStamp{}, options_);
            if (key == keycode::escape) {
                document_.Close();
                ResetScreen(pc_);
                return;
            }
            if (key == keycode::f4) {
                Print();
                continue;
            }
            const int newNext = FirstLineFor(key);
            // Lines count from 1, so 0 is free to mean a refused key.
            if (newNext == 0) {
                PlayTone(pc_, tone::refused, options_);
                continue;
            }
            // After a page the document already stands at next_, the line Page Down starts with.
            // The other keys go elsewhere and need the index.
            if (key != keycode::pageDown) {
                next_ = newNext;
                document_.MoveTo(index_[static_cast<std::size_t>(next_)]);
            }
            ShowPage();
        }
    }

private:
    // The first line the key shows, or 0 when the key is refused here.
    int FirstLineFor(const std::string& key) const {
        const bool atTop = top_ == 1;
        const bool moreBelow = last_ > next_;
        if (key == keycode::pageUp) {
            return atTop ? 0 : (top_ <= kViewerPageLines + 1 ? 1 : top_ - kViewerPageLines);
        }
        if (key == keycode::pageDown) {
            return moreBelow ? next_ : 0;
        }
        if (key == keycode::up) {
            return atTop ? 0 : top_ - 1;
        }
        if (key == keycode::down) {
            return moreBelow ? top_ + 1 : 0;
        }
        if (key == keycode::home) {
            return atTop ? 0 : 1;
        }
        if (key == keycode::end) {
            // The last full page: a document of 60 lines has last_ 61, so the page starts at 39
            // and ends at 60. As moreBelow implies a full page on screen, the result lies below
            // the current top line.
            return moreBelow ? last_ - kViewerPageLines : 0;
        }
        return 0;
    }

    void ShowPage() {
        pc_.screen.SetColour(colour::yellow, colour::black);
        // kTextWidth blanks from column 2: every column a line may fill.
        ClearBlock(pc_, kTextRow, kTextColumn, kTextColumn + kTextWidth + 1,
                   kTextRow + kViewerPageLines - 1);
        top_ = next_;
        for (int k = 1; k <= kViewerPageLines; ++k) {
            // Holds while the first page is shown; later pages use the recorded positions.
            if (indexPending_) {
                index_[static_cast<std::size_t>(k)] = document_.Position();
            }
            const std::optional<std::string> line = document_.ReadLine();
            if (!line) {
                // Only an empty document has no first line.
                if (indexPending_) {
                    // last_ becomes 1, equal to next_, so the keys that go down are refused.
                    last_ = next_;
                }
                return;
            }
            pc_.screen.Locate(kTextRow + k - 1, kTextColumn);
            // Longer lines are cut at the frame and do not wrap, so a line of the file takes
            // exactly one row and the numbering holds.
            pc_.screen.Print(std::string_view(*line).substr(0, kTextWidth), false);
            ++next_;
            // Checked right after each line, so a document that ends exactly with the page does
            // not go on to build an index for lines it does not have.
            if (document_.AtEnd()) {
                if (indexPending_) {
                    last_ = next_;
                }
                return;
            }
        }
        if (indexPending_) {
            BuildRestOfIndex();
        }
    }

    // Records where lines 23 to 500 start and where the document ends.
    void BuildRestOfIndex() {
        indexPending_ = false;
        int k = kViewerPageLines + 1;
        // The caller has seen that another line follows the page, so the first pass needs no
        // check.
        do {
            index_[static_cast<std::size_t>(k)] = document_.Position();
            document_.ReadLine();
            ++k;
        } while (!document_.AtEnd() && k <= kViewerIndexedLines);
        // For 60 lines k stops at 61. For a longer document than the index holds it stops at 501,
        // which keeps every first line picked by a key within the array.
        last_ = k;
        // Back to the line after the first page, where Page Down expects the document to stand.
        document_.MoveTo(index_[kViewerPageLines + 1]);
    }

    void Print() {
        // Prints the whole document, not just the page on screen.
        document_.MoveTo(0);
        bool failed = !pc_.printer.Open();
        UseColours(pc_.screen, scheme::warning);
        DrawFrame(pc_, kBoxTop, kBoxLeft, kBoxRight, kBoxBottom);
        pc_.screen.Locate(kBoxTextRow, kBoxTextColumn);
        pc_.screen.Print(kPrintingText, false);
        for (int counter = 1; !document_.AtEnd(); ++counter) {
            PlayTone(pc_, tone::pacing, options_);
            const std::string line = document_.ReadLine().value_or(std::string());
            pc_.screen.Locate(kBoxTextRow, kCounterColumn);
            pc_.screen.Print(CountText(counter).substr(0, kCounterWidth), false);
            // When the printer did not open, no line is sent; the loop still shows the count 1 and
            // then leaves.
            if (!failed) {
                failed = !pc_.printer.SendLine(line);
            }
            if (failed) {
                break;
            }
        }
        // The call stands left of the || on purpose: with failed first, a failure would skip the
        // form feed and, below, the close.
        failed = !pc_.printer.Send(kFormFeedLine) || failed;
        failed = !pc_.printer.Close() || failed;
        if (failed) {
            DrawFrame(pc_, kBoxTop, kBoxLeft, kBoxRight, kBoxBottom);
            pc_.screen.Locate(kBoxTextRow, kBoxTextColumn);
            pc_.screen.Print(kPrinterErrorText, false);
            ReadKey(pc_, status_, ClockStamp{}, options_);
        }
        // ShowPage starts at next_, so both it and the document go back to the top line to bring
        // the same page up again over the box.
        next_ = top_;
        document_.MoveTo(index_[static_cast<std::size_t>(top_)]);
        ShowPage();
    }

    platform::Pc& pc_;
    TextDocument document_;
    const RunOptions& options_;
    RunStatus& status_;

    // Entry k: the byte position where line k starts (entry 0 unused).
    std::array<std::uint64_t, kViewerIndexedLines + 1> index_{};
    int top_ = 1;   // first line on screen
    int next_ = 1;  // next line to read
    int last_ = 0;  // the line after the document's last, once known
    // Stays true when the document fits on one page; a redraw then records the same positions
    // again.
    bool indexPending_ = true;
};

}  // namespace

void ViewTextFile(platform::Pc& pc, std::string_view name, const RunOptions& options,
                  RunStatus& status) {
    // The temporary lives until Run returns, so the references it keeps to the arguments stay
    // valid throughout.
    Viewer(pc, name, options, status).Run();
}

}  // namespace horvil
