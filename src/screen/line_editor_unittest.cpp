#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
namespace ascii = platform::ascii;
namespace scan = platform::scan;

constexpr int kRow = 10;
constexpr int kColumn = 17;

// A key of a sequence: a character, or F1 / another extended key.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
};
Key Char(char c) {
    return {static_cast<std::uint8_t>(c), 0};
}
const Key kEnter{ascii::enter, 0};
const Key kBackspace{ascii::backspace, 0};
const Key kEscape{ascii::escape, 0};
const Key kF1{0, scan::f1};
const Key kUp{0, scan::up};

std::vector<Key> Typed(std::string_view text) {
    std::vector<Key> keys;
    for (char c : text) {
        keys.push_back(Char(c));
    }
    return keys;
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A field on a screen row that shows a frame edge ('|' here) somewhere to
// its right, so that the cell after a full field can be watched.
struct EditorFixture {
    explicit EditorFixture(int edgeColumn) {
        fake.screen.Locate(kRow, edgeColumn);
        fake.screen.Print("|", false);
    }
    // Pushes the keys, each one poll after the previous, and edits.
    std::string Edit(std::string_view prompt, int minimum, int maximum, bool escape,
                     const std::vector<Key>& keys, std::string_view refused = {}) {
        for (const Key& key : keys) {
            fake.keyboard.Push({key.character, key.scanCode});
        }
        return EditField(fake.pc(), prompt, kRow, kColumn, minimum, maximum, escape, value, options,
                         status, refused);
    }
    std::string Cells(int fromColumn, int count) const {
        return fake.screen.RowBytes(kRow).substr(static_cast<std::size_t>(fromColumn - 1),
                                                 static_cast<std::size_t>(count));
    }

    FakePc fake;
    RunOptions options;
    RunStatus status;
    std::string value;
};

struct EditCase {
    const char* name;
    std::string initial;
    int minimum;
    int maximum;
    bool escapeAllowed;
    std::vector<Key> keys;
    std::string value;   // after the edit
    std::string result;  // "F1" or empty
    std::string cells;   // the 8 cells from the field's first column on
    int keysLeft;        // keys not taken when the edit ended
};

// The field begins at column 17 + 6 ("Name: "); the edge stands at 23 +
// maximum, right after the last position of the field.
TEST(LineEditor, KeySequencesGiveTheirValueResultAndScreen) {
    const std::vector<EditCase> cases = {
        {"minimum 1: Enter on an empty field is refused, one character is enough", "", 1, 5, false,
         std::vector<Key>{kEnter} + Typed("a") + std::vector<Key>{kEnter}, "a", "", "a    |  ", 0},
        {"minimum 1: a field of blanks is refused", "", 1, 5, false,
         Typed("  ") + std::vector<Key>{kEnter} + Typed("b") + std::vector<Key>{kEnter}, "b", "",
         "b    |  ", 0},
        {"minimum 2: one character and Enter refused, two accepted", "", 2, 5, false,
         Typed("x") + std::vector<Key>{kEnter} + Typed("y") + std::vector<Key>{kEnter}, "xy", "",
         "xy   |  ", 0},
        {"a character into a full field ends the edit and is not added", "", 1, 3, false,
         Typed("abcd") + Typed("e"), "abc", "", "abc|    ", 1},
        {"y in the one-character field: the next key ends the edit", "", 1, 1, false, Typed("yz"),
         "y", "", "y|      ", 0},
        {"y and Enter in the one-character field", "", 1, 1, false,
         Typed("y") + std::vector<Key>{kEnter}, "y", "", "y|      ", 0},
        {"trailing blanks removed, leading kept", "", 1, 5, false,
         Typed(" ab  ") + std::vector<Key>{kEnter}, " ab", "", " ab  |  ", 0},
        {"F1 mid-typing returns F1 with the partial value", "", 1, 5, false,
         Typed("ab") + std::vector<Key>{kF1} + Typed("c"), "ab", "F1", "ab   |  ", 1},
        {"the edge after a full field restored by Backspace", "abc", 1, 3, false,
         std::vector<Key>{kBackspace} + Typed("d") + std::vector<Key>{kEnter}, "abd", "",
         "abd|    ", 0},
        {"Backspace then Enter: the edge still stands", "abc", 1, 3, false,
         std::vector<Key>{kBackspace, kEnter}, "ab", "", "ab |    ", 0},
        {"Escape refused where not allowed, other extended keys ignored", "", 1, 5, false,
         std::vector<Key>{kEscape, kUp} + Typed("q") + std::vector<Key>{kEnter}, "q", "",
         "q    |  ", 0},
        {"Escape allowed ends at once with the value as typed", "", 2, 5, true,
         Typed("k ") + std::vector<Key>{kEscape}, "k ", "", "k    |  ", 0},
        {"Backspace on an empty field does nothing", "", 1, 5, false,
         std::vector<Key>{kBackspace} + Typed("z") + std::vector<Key>{kEnter}, "z", "", "z    |  ",
         0},
        {"the initial value is kept and extended", "C:\\", 2, 5, true,
         Typed("X") + std::vector<Key>{kEnter}, "C:\\X", "", "C:\\X |  ", 0},
    };
    for (const EditCase& c : cases) {
        EditorFixture editor(23 + c.maximum);
        editor.value = c.initial;
        const std::string result =
            editor.Edit("Name: ", c.minimum, c.maximum, c.escapeAllowed, c.keys);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(editor.value, c.value) << c.name;
        EXPECT_EQ(editor.Cells(23, 8), c.cells) << c.name;
        EXPECT_EQ(editor.Cells(17, 6), "Name: ") << c.name;
        EXPECT_EQ(editor.fake.keyboard.pending(), static_cast<std::size_t>(c.keysLeft)) << c.name;
    }
}

TEST(LineEditor, MinimumTwoShowsUnderscoreFollowedByOneDot) {
    EditorFixture editor(40);
    std::vector<std::string> seen;
    editor.fake.keyboard.onPoll = [&](int poll) {
        if (poll == 1 || poll == 1001) {
            seen.push_back(editor.Cells(23, 4));
        }
    };
    editor.fake.keyboard.Push({ascii::escape, 0}, 1001);
    editor.Edit("Name: ", 2, 5, true, {});
    // Between blinks the empty position shows a dot too; in the underscore
    // phase the field reads "_.".
    EXPECT_EQ(seen, (std::vector<std::string>{"..  ", "_.  "}));
}

TEST(LineEditor, SetUpDrawsDotsUpToTheMinimum) {
    EditorFixture editor(60);
    editor.Edit("", 4, 20, true, {kEscape});
    // Position 1 is the cursor cell; positions 2 to 4 keep the dots of the
    // set-up; position 5 on stays blank.
    EXPECT_EQ(editor.Cells(kColumn, 6), "....  ");
}

TEST(LineEditor, CursorCellBlinksOnePhasePerThousandPolls) {
    struct PhaseCase {
        int pollsBeforeF1;  // the F1 arrives on the poll after these
        char cursorCell;    // what the cursor cell shows when F1 is read
    };
    // Polls 1 to 1000 show the resting cell ("." on an empty field), 1001 to
    // 2000 the underscore, and from 2001 the resting cell again.
    for (const PhaseCase& c : {PhaseCase{0, '.'}, PhaseCase{999, '.'}, PhaseCase{1000, '_'},
                               PhaseCase{1999, '_'}, PhaseCase{2000, '.'}}) {
        EditorFixture editor(40);
        std::string seen;
        editor.fake.keyboard.Push({0, scan::f1}, c.pollsBeforeF1);
        int lastPoll = 0;
        editor.fake.keyboard.onPoll = [&](int poll) {
            lastPoll = poll;
            seen = editor.Cells(23, 1);
        };
        EXPECT_EQ(editor.Edit("Name: ", 1, 5, false, {}), "F1");
        EXPECT_EQ(lastPoll, c.pollsBeforeF1 + 1);
        EXPECT_EQ(seen, std::string(1, c.cursorCell)) << c.pollsBeforeF1;
    }
}

TEST(LineEditor, UnderscoreBlinksOverTheEdgeOfAFullFieldAndTheEdgeComesBack) {
    EditorFixture editor(26);  // "Name: " then three positions, edge at 26
    editor.value = "abc";
    std::vector<std::string> seen;
    editor.fake.keyboard.onPoll = [&](int poll) {
        if (poll == 1 || poll == 1001) {
            seen.push_back(editor.Cells(26, 1));
        }
    };
    editor.fake.keyboard.Push({ascii::enter, 0}, 1001);
    EXPECT_EQ(editor.Edit("Name: ", 1, 3, false, {}), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"|", "_"}));
    EXPECT_EQ(editor.Cells(23, 4), "abc|");
}

TEST(LineEditor, RefusedCharactersAreIgnoredSilently) {
    EditorFixture editor(40);
    EXPECT_EQ(
        editor.Edit("Name: ", 1, 10, false, Typed("15\" tube") + std::vector<Key>{kEnter}, "\""),
        "");
    EXPECT_EQ(editor.value, "15 tube");
    EXPECT_EQ(editor.fake.speaker.notes().size(), 1u);  // only the attention tone of the set-up
}

TEST(LineEditor, AttentionToneUnlessSilent) {
    EditorFixture loud(40);
    loud.Edit("", 1, 5, false, Typed("a") + std::vector<Key>{kEnter});
    EXPECT_EQ(loud.fake.speaker.notes(), (std::vector<testing::Note>{{600, 1}}));
    EditorFixture silent(40);
    silent.options.silentMode = true;
    silent.Edit("", 1, 5, false, Typed("a") + std::vector<Key>{kEnter});
    EXPECT_TRUE(silent.fake.speaker.notes().empty());
}

}  // namespace
}  // namespace horvil
