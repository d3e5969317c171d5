/*
 * Runs the viewer on a FakePc with keys queued in advance, then checks what stood on the screen,
 * what reached the printer and which tones sounded. ViewTextFile returns only after Escape and
 * resets the screen as it does, so a page cannot be examined afterwards. A hook in onKeyFed copies
 * the rows as each key is read, and the copies are compared once the call is over. The keys,
 * ending in Escape, and the hook must therefore be in place before the viewer starts. The tests of
 * the printing box do the same with the printer's onOperation hook.
 */
#include "screen/text_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::Note;
using testing::QueuedKeyboard;
namespace scan = platform::scan;

constexpr const char* kDocument = "C:\\Y2K\\Horvil.Doc";
const Note kRefusedTone{150, 4};
// The middle note of the pass and fail tones is the same 37 Hz for one tick, so counting this note
// counts printed lines only while neither of those tones is played.
const Note kPacingTone{37, 1};

// "Line 1" to "Line n", each ended by CR LF.
std::string NumberedLines(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) {
        text += "Line " + std::to_string(line) + "\r\n";
    }
    return text;
}

// The options keep their defaults, which leave silent mode off, so refused and pacing tones reach
// the speaker and can be counted. `keys` refers into `fake`, so `fake` is declared before it.
struct ViewerFixture : ::testing::Test {
    void View(const std::string& content) {
        fake.files.Put(kDocument, content);
        ViewTextFile(fake.pc(), kDocument, options, status);
    }
    // The text of screen row `row` from column 2 to 79, without trailing blanks.
    std::string TextRow(int row) const {
        // Screen columns count from 1 and string positions from 0: position 1 is column 2, and 78
        // characters reach column 79, which leaves out both frame edges.
        std::string text = fake.screen.RowBytes(row).substr(1, 78);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
        // empties the whole string.
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // The lines the page shows, as "first-last" of their numbers (empty rows ignored).
    std::string PageShown() const {
        std::vector<std::string> lines;
        for (int row = 2; row <= 23; ++row) {
            if (TextRow(row).starts_with("Line ")) {
                lines.push_back(TextRow(row).substr(5));
            }
        }
        return lines.empty() ? "empty" : lines.front() + "-" + lines.back();
    }
    int RefusedTones() const {
        int count = 0;
        for (const Note& note : fake.speaker.notes()) {
            count += note == kRefusedTone ? 1 : 0;
        }
        return count;
    }

    FakePc fake;
    QueuedKeyboard& keys = fake.keyboard;
    RunOptions options;
    RunStatus status;
};

// `pages` holds one entry more than `keys`: the page is noted before each key takes effect and
// once more when the final Escape is read.
struct PagingCase {
    const char* name;
    int documentLines;
    std::vector<std::uint8_t> keys;  // scan codes
    std::vector<std::string> pages;  // the page shown when each key is read, then at Escape
    int refused;
};

TEST_F(ViewerFixture, MovementKeysPageThroughTheDocument) {
    // End puts the last reachable line on the bottom row: 30 lines start at 30 - 21 = 9, 61 lines
    // at 40, and 600 lines at 500 - 21 = 479. Page Down moves a full 22 lines and may leave a
    // short page, such as 23-30 or 23-23. On the short page 23-30 End is refused and does not go
    // back to 9-30, which is one of the two refusals in the second case.
    const std::vector<PagingCase> cases = {
        {"10 lines: every movement refused",
         10,
         {scan::pageDown, scan::down, scan::end, scan::pageUp, scan::up, scan::home},
         {"1-10", "1-10", "1-10", "1-10", "1-10", "1-10", "1-10"},
         6},
        {"30 lines: Page Down; End from the first page; Down refused there; Up",
         30,
         {scan::pageDown, scan::end, scan::home, scan::end, scan::down, scan::up},
         {"1-22", "23-30", "23-30", "1-22", "9-30", "9-30", "8-29"},
         2},
        {"30 lines: Page Up from 23 goes to line 1; Home; Page Up refused at the top",
         30,
         {scan::pageDown, scan::pageUp, scan::down, scan::home, scan::pageUp},
         {"1-22", "23-30", "1-22", "2-23", "1-22", "1-22"},
         1},
        {"61 lines: Page Up from 40 shows 18",
         61,
         {scan::end, scan::pageUp, scan::pageDown},
         {"1-22", "40-61", "18-39", "40-61"},
         0},
        {"600 lines: End reaches line 500 only, then Down is refused",
         600,
         {scan::end, scan::down, scan::up, scan::pageUp},
         {"1-22", "479-500", "479-500", "478-499", "456-477"},
         1},
        {"23 lines: Page Down shows the last line alone",
         23,
         {scan::pageDown, scan::pageDown, scan::up},
         {"1-22", "23-23", "23-23", "22-23"},
         1},
        {"function keys other than F4 are refused",
         10,
         {scan::f1, scan::f5},
         {"1-10", "1-10", "1-10"},
         2},
    };
    for (const PagingCase& c : cases) {
        // Each case gets a new machine, so tones, open files and screen contents of the case
        // before stay out of its checks.
        FakePc machine;
        QueuedKeyboard& fed = machine.keyboard;
        std::vector<std::string> seen;
        for (std::uint8_t key : c.keys) {
            fed.FeedExtended(key);
        }
        fed.FeedEscape();
        fed.onKeyFed = [&]() {
            std::vector<std::string> lines;
            for (int row = 2; row <= 23; ++row) {
                std::string text = machine.screen.RowBytes(row).substr(1, 78);
                text.erase(text.find_last_not_of(' ') + 1);
                if (!text.empty()) {
                    // Unlike PageShown, this takes any row with text, and substr(5) throws if the
                    // row is shorter than five characters. The cases here must therefore show
                    // NumberedLines documents only.
                    lines.push_back(text.substr(5));
                }
            }
            seen.push_back(lines.empty() ? "empty" : lines.front() + "-" + lines.back());
        };
        machine.files.Put(kDocument, NumberedLines(c.documentLines));
        ViewTextFile(machine.pc(), kDocument, options, status);
        EXPECT_EQ(seen, c.pages) << c.name;
        int refused = 0;
        for (const Note& note : machine.speaker.notes()) {
            refused += note == kRefusedTone ? 1 : 0;
        }
        EXPECT_EQ(refused, c.refused) << c.name;
        EXPECT_EQ(machine.files.openHandles(), 0u) << c.name;
        // Escape resets the screen.
        EXPECT_EQ(machine.screen.RowBytes(1), std::string(80, ' ')) << c.name;
    }
}

TEST_F(ViewerFixture, FrameKeyBarAndColours) {
    keys.FeedEscape();
    std::string keyBar;
    std::uint8_t textAttribute = 0;
    std::uint8_t frameAttribute = 0;
    std::uint8_t barAttribute = 0;
    keys.onKeyFed = [&]() {
        keyBar = fake.screen.RowBytes(24);
        // At counts rows and columns from 1, while the copied row is a string counted from 0:
        // At(24, 5) is the attribute of keyBar[4], where " Pg-Up " begins.
        textAttribute = fake.screen.At(2, 2).attribute;
        frameAttribute = fake.screen.At(1, 1).attribute;
        barAttribute = fake.screen.At(24, 5).attribute;
    };
    View("Hello\r\n");
    EXPECT_EQ(keyBar.substr(4, 7), " Pg-Up ");
    EXPECT_EQ(keyBar.substr(13, 9), " Pg-Down ");
    EXPECT_EQ(keyBar.substr(24, 4), " Up ");
    EXPECT_EQ(keyBar.substr(30, 6), " Down ");
    EXPECT_EQ(keyBar.substr(38, 6), " Home ");
    EXPECT_EQ(keyBar.substr(46, 5), " End ");
    EXPECT_EQ(keyBar.substr(53, 10), " F4 Print ");
    EXPECT_EQ(keyBar.substr(65, 11), " Esc Close ");
    // Where char is signed, the byte 212 would compare as -44; the cast keeps it at 212.
    EXPECT_EQ(static_cast<std::uint8_t>(keyBar[0]), 212);   // the frame's bottom-left corner
    EXPECT_EQ(static_cast<std::uint8_t>(keyBar[79]), 188);  // and bottom-right
    EXPECT_EQ(textAttribute, platform::MakeAttribute(14, 0));
    EXPECT_EQ(frameAttribute, platform::MakeAttribute(6, 0));
    EXPECT_EQ(barAttribute, platform::MakeAttribute(7, 0));
}

TEST_F(ViewerFixture, LongLinesStopAtTheFramesInnerEdge) {
    keys.FeedEscape();
    std::string row2;
    keys.onKeyFed = [&]() { row2 = fake.screen.RowBytes(2); };
    // Of the 100 characters, 78 fit in columns 2 to 79 and the other 22 are dropped. Position 79
    // of the row is column 80, the frame.
    View(std::string(100, 'x') + "\r\nshort\r\n");
    EXPECT_EQ(row2.substr(1, 78), std::string(78, 'x'));
    EXPECT_EQ(static_cast<std::uint8_t>(row2[79]), 186);  // the right edge still stands
}

TEST_F(ViewerFixture, ANewPageBlanksEveryColumnALongLineFilled) {
    // A first page of 78-column lines, then a page of short ones: nothing of
    // the long lines may stand beside the short ones.
    std::string document;
    for (int line = 1; line <= 22; ++line) {
        document += std::string(78, 'x') + "\r\n";
    }
    document += "short\r\n";
    keys.FeedExtended(scan::pageDown).FeedEscape();
    std::vector<std::string> pages;
    keys.onKeyFed = [&]() { pages.push_back(TextRow(2)); };
    View(document);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], std::string(78, 'x'));
    EXPECT_EQ(pages[1], "short");
}

TEST_F(ViewerFixture, LinesEndAtLineFeedOrCrLfAndAtCtrlZ) {
    keys.FeedEscape();
    std::vector<std::string> rows;
    keys.onKeyFed = [&]() {
        for (int row = 2; row <= 5; ++row) {
            rows.push_back(TextRow(row));
        }
    };
    // The hex escape ends at the "h" because that is not a hex digit; a word starting with a to f
    // would be drawn into the escape. "three" has no line end before the Ctrl-Z and is still shown
    // as a line.
    View("one\ntwo\r\nthree\x1Ahidden\r\n");
    EXPECT_EQ(rows, (std::vector<std::string>{"one", "two", "three", ""}));
}

TEST_F(ViewerFixture, DocumentsBeyond32767BytesPageByTheirBytePositions) {
    // 500 lines of 70 characters: about 36 KB; End must show lines 479-500
    // with their own text.
    std::string content;
    for (int line = 1; line <= 500; ++line) {
        std::string text = "Line " + std::to_string(line) + " ";
        text.resize(70, '-');
        content += text + "\r\n";
    }
    // Stops the test if the document, 500 * 72 = 36000 bytes, is ever made too short to reach
    // those positions.
    ASSERT_GT(content.size(), 32767u);
    keys.FeedExtended(scan::end).FeedExtended(scan::up).FeedEscape();
    std::vector<std::string> firstRows;
    keys.onKeyFed = [&]() { firstRows.push_back(TextRow(2).substr(0, 9)); };
    View(content);
    EXPECT_EQ(firstRows, (std::vector<std::string>{"Line 1 --", "Line 479 ", "Line 478 "}));
}

TEST_F(ViewerFixture, F4PrintsEveryLineAndTheFormFeedThenShowsThePageAgain) {
    // Three keys give three noted pages, so printing that succeeds waits for no key. The document
    // goes beyond the 500 lines the movement keys can reach, to show that printing does not stop
    // there.
    keys.FeedExtended(scan::end).FeedExtended(scan::f4).FeedEscape();
    std::vector<std::string> seen;
    keys.onKeyFed = [&]() { seen.push_back(PageShown()); };
    View(NumberedLines(600));
    ASSERT_EQ(fake.printer.lines().size(), 600u);
    EXPECT_EQ(fake.printer.lines().front(), "Line 1");
    EXPECT_EQ(fake.printer.lines().back(), "Line 600");
    // The form feed goes out with a CR LF of its own but is not counted in lines(), which stays at
    // 600.
    EXPECT_TRUE(fake.printer.output().ends_with("Line 600\r\n\f\r\n"));
    EXPECT_FALSE(fake.printer.isOpen());
    // The page before and after printing is the same.
    EXPECT_EQ(seen, (std::vector<std::string>{"1-22", "479-500", "479-500"}));
    // One pacing tone per printed line.
    int pacing = 0;
    for (const Note& note : fake.speaker.notes()) {
        pacing += note == kPacingTone ? 1 : 0;
    }
    EXPECT_EQ(pacing, 600);
}

// Printing a document while noting what the printing box shows at each of
// the printer's operations.
struct WatchedPrinting {
    WatchedPrinting() {
        options.silentMode = true;
        // The blank answers the error box when the printer fails. When printing succeeds no box
        // waits, so the viewer itself reads the blank and stays open until Escape.
        keys.FeedExtended(scan::f4).FeedCharacter(' ').FeedEscape();
        fake.files.Put(kDocument, NumberedLines(3));
        // The hook keeps `this`, so the object must stay where it was built. FakePc cannot be
        // copied, which keeps this struct from being copied or moved either.
        fake.printer.onOperation = [this] {
            boxTexts.push_back(fake.screen.RowBytes(12).substr(26, 28));
        };
    }
    void View() { ViewTextFile(fake.pc(), kDocument, options, status); }

    FakePc fake;
    QueuedKeyboard& keys = fake.keyboard;
    RunOptions options;
    RunStatus status;
    std::vector<std::string> boxTexts;  // row 12, columns 27 to 54
};

TEST(ViewerPrinting, CounterShowsEachLineNumberWithALeadingBlank) {
    WatchedPrinting watched;
    watched.View();
    // Open (before the box is drawn), three lines, the form feed, Close: the
    // counter is printed before each line is sent.
    EXPECT_EQ(
        watched.boxTexts,
        (std::vector<std::string>{std::string(28, ' '), "Printing line ...  1        ",
                                  "Printing line ...  2        ", "Printing line ...  3        ",
                                  "Printing line ...  3        ", "Printing line ...  3        "}));
    EXPECT_EQ(watched.fake.printer.lines(),
              (std::vector<std::string>{"Line 1", "Line 2", "Line 3"}));
}

TEST(ViewerPrinting, NoPrinterStopsAfterTheFirstLineButStillTriesFormFeedAndClose) {
    WatchedPrinting watched;
    watched.fake.printer.failing = true;
    watched.View();
    // The failed Open, then the form feed and the Close, both tried after
    // the counter reached line 1; no line is sent.
    EXPECT_EQ(watched.boxTexts,
              (std::vector<std::string>{std::string(28, ' '), "Printing line ...  1        ",
                                        "Printing line ...  1        "}));
    EXPECT_TRUE(watched.fake.printer.lines().empty());
}

TEST(ViewerPrinting, PrinterFailingMidwayStopsAtThatLine) {
    WatchedPrinting watched;
    watched.fake.files.Put(kDocument, NumberedLines(10));
    // With ten lines, ending at 3 can only mean that printing stopped. A document of three lines
    // would give the same box texts by simply reaching its end.
    watched.fake.printer.failFromLine = 3;  // out of paper at the third line
    watched.View();
    EXPECT_EQ(watched.fake.printer.lines(), (std::vector<std::string>{"Line 1", "Line 2"}));
    EXPECT_EQ(
        watched.boxTexts,
        (std::vector<std::string>{std::string(28, ' '), "Printing line ...  1        ",
                                  "Printing line ...  2        ", "Printing line ...  3        ",
                                  "Printing line ...  3        ", "Printing line ...  3        "}));
}

TEST_F(ViewerFixture, NoPrinterLeavesTheDocumentAtThePageShownBefore) {
    fake.printer.failing = true;
    keys.FeedExtended(scan::pageDown).FeedExtended(scan::f4).FeedCharacter(' ').FeedEscape();
    std::vector<std::string> seen;
    keys.onKeyFed = [&]() { seen.push_back(PageShown()); };
    View(NumberedLines(30));
    EXPECT_EQ(seen, (std::vector<std::string>{"1-22", "23-30", "23-30", "23-30"}));
    EXPECT_TRUE(fake.printer.lines().empty());
    // An Open that fails is not counted as an open.
    EXPECT_EQ(fake.printer.opens(), 0);
}

TEST_F(ViewerFixture, ErrorBoxAndCounterWhileTheKeyIsAwaited) {
    fake.printer.failing = true;
    keys.FeedExtended(scan::f4).FeedCharacter(' ').FeedEscape();
    std::vector<std::string> boxRows;
    std::vector<std::uint8_t> attributes;
    std::vector<std::string> firstRows;
    // Entry 0 is taken when F4 is read, entry 1 under the error box and entry 2 when Escape is
    // read. At(12, 27) is position 26 of the row, the first blank of "  Printer Error  ".
    keys.onKeyFed = [&]() {
        boxRows.push_back(fake.screen.RowBytes(12));
        firstRows.push_back(fake.screen.RowBytes(2));
        attributes.push_back(fake.screen.At(12, 27).attribute);
    };
    // Five lines fill rows 2 to 6 only, so row 12 must be blank between the frame edges once the
    // box is gone.
    View(NumberedLines(5));
    ASSERT_EQ(boxRows.size(), 3u);
    // The key after F4 is awaited under the error box, in bright white on red.
    const std::string& box = boxRows[1];
    EXPECT_EQ(static_cast<std::uint8_t>(box[24]), 179);
    EXPECT_EQ(box.substr(26, 17), "  Printer Error  ");
    EXPECT_EQ(static_cast<std::uint8_t>(box[54]), 186);
    EXPECT_EQ(attributes[1], platform::MakeAttribute(15, 4));
    // The page is back after the key.
    EXPECT_EQ(boxRows[2].substr(1, 78), std::string(78, ' '));
    EXPECT_EQ(firstRows[2].substr(1, 6), "Line 1");
}

TEST_F(ViewerFixture, EmptyDocumentShowsAnEmptyPageRefusesMovesAndPrintsTheFormFeedOnly) {
    keys.FeedExtended(scan::pageDown)
        .FeedExtended(scan::down)
        .FeedExtended(scan::end)
        .FeedExtended(scan::up)
        .FeedExtended(scan::f4)
        .FeedEscape();
    std::vector<std::string> seen;
    keys.onKeyFed = [&]() { seen.push_back(PageShown()); };
    View("");
    EXPECT_EQ(seen, std::vector<std::string>(6, "empty"));
    // The four movement keys are refused even with no lines at all, while F4 is accepted and adds
    // no refused tone.
    EXPECT_EQ(RefusedTones(), 4);
    EXPECT_TRUE(fake.printer.lines().empty());
    EXPECT_EQ(fake.printer.output(), "\f\r\n");
}

}  // namespace
}  // namespace horvil
