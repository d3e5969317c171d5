/*
 * Checks the key script parser by feeding it text and comparing the statements or errors that come
 * back. Two tables drive most of it: one pairs a single line with the whole statement it must
 * give, the other pairs a faulty line with a fragment of its message. Further tests cover line
 * counting across skipped lines, several errors in one script and reading from a file. A script
 * with errors gives no statements, so the two tests of faulty lines also require an empty
 * statement list.
 */
#include "platform/headless/key_script.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace horvil::headless {
namespace {

using platform::KeyPress;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A key that yields a character: its code comes first and the scan code stays 0. The cast turns a
// char, which may be signed, into a plain byte value.
constexpr KeyPress Char(char c) {
    return {static_cast<std::uint8_t>(c), 0};
}
// A key without a character: 0 first, then the scan code. F1 is 0x3B and the function keys count
// up from there, so F10 is 0x3B + 9 = 0x44.
constexpr KeyPress Extended(std::uint8_t scanCode) {
    return {0, scanCode};
}

// One script line and the statement fields it must fill. Fields that its kind does not use are
// listed as 0 or empty, so a value that strays into one of them fails the case too.
struct GoodLine {
    const char* line;
    StatementKind kind;
    std::u32string text;
    int row;
    int column;
    std::vector<KeyPress> keys;
    microseconds duration;
};

TEST(ParseKeyScript, ReadsEachKindOfStatement) {
    const KeyPress esc{0x1B, 0};
    const KeyPress enter{0x0D, 0};
    const GoodLine cases[] = {
        {"expect Press Enter", StatementKind::expect, U"Press Enter", 0, 0, {}, {}},
        // Only the one separating blank goes; inner and trailing blanks stay.
        {"expect  Date:   1999 ", StatementKind::expect, U" Date:   1999 ", 0, 0, {}, {}},
        {"EXPECT ┌──╖", StatementKind::expect, U"┌──╖", 0, 0, {}, {}},
        {"expect 3,10 Date:", StatementKind::expect, U"Date:", 3, 10, {}, {}},
        {"expect 25,80 x", StatementKind::expect, U"x", 25, 80, {}, {}},
        {"expect 1,1  two", StatementKind::expect, U" two", 1, 1, {}, {}},
        {"  key Esc", StatementKind::key, {}, 0, 0, {esc}, {}},
        {"key esc ENTER F1 f10 PgUp pgdn",
         StatementKind::key,
         {},
         0,
         0,
         {esc, enter, Extended(0x3B), Extended(0x44), Extended(0x49), Extended(0x51)},
         {}},
        {"key Up Down Left Right Home End",
         StatementKind::key,
         {},
         0,
         0,
         {Extended(0x48), Extended(0x50), Extended(0x4B), Extended(0x4D), Extended(0x47),
          Extended(0x4F)},
         {}},
        {"key Backspace Tab Space",
         StatementKind::key,
         {},
         0,
         0,
         {Char(0x08), Char(0x09), Char(' ')},
         {}},
        // A single character is itself, case kept; "#" after the keyword is text.
        {"key y Y #  é",
         StatementKind::key,
         {},
         0,
         0,
         {Char('y'), Char('Y'), Char('#'), {0x82, 0}},
         {}},
        {"type 12/31 ",
         StatementKind::type,
         {},
         0,
         0,
         {Char('1'), Char('2'), Char('/'), Char('3'), Char('1'), Char(' ')},
         {}},
        {"type  a#b",
         StatementKind::type,
         {},
         0,
         0,
         {Char(' '), Char('a'), Char('#'), Char('b')},
         {}},
        {"wait 5", StatementKind::wait, {}, 0, 0, {}, std::chrono::seconds{5}},
        {"Wait 1.5", StatementKind::wait, {}, 0, 0, {}, milliseconds{1500}},
        {"wait .25", StatementKind::wait, {}, 0, 0, {}, milliseconds{250}},
        {"wait 0.000001", StatementKind::wait, {}, 0, 0, {}, microseconds{1}},
        {"wait 0", StatementKind::wait, {}, 0, 0, {}, microseconds{0}},
        {"wait  2 ", StatementKind::wait, {}, 0, 0, {}, std::chrono::seconds{2}},
    };
    for (const auto& good : cases) {
        SCOPED_TRACE(good.line);
        const KeyScript script = ParseKeyScript(good.line);
        // ASSERT rather than EXPECT here and on the count, since front() on an empty list is
        // undefined behaviour.
        ASSERT_TRUE(script.ok()) << FormatScriptErrors(script);
        ASSERT_EQ(script.statements.size(), 1u);
        const Statement& statement = script.statements.front();
        EXPECT_EQ(statement.kind, good.kind);
        EXPECT_EQ(statement.line, 1);
        EXPECT_TRUE(statement.text == good.text);
        EXPECT_EQ(statement.row, good.row);
        EXPECT_EQ(statement.column, good.column);
        EXPECT_EQ(statement.keys, good.keys);
        EXPECT_EQ(statement.duration, good.duration);
    }
}

TEST(ParseKeyScript, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
    const KeyScript script = ParseKeyScript(
        "# the login form\r\n"
        "\r\n"
        "   \t\r\n"
        "expect Name \r\n"
        "   # indented comment\n"
        "type Ann\n"
        "key Enter");
    ASSERT_TRUE(script.ok()) << FormatScriptErrors(script);
    ASSERT_EQ(script.statements.size(), 3u);
    EXPECT_EQ(script.statements[0].line, 4);
    EXPECT_TRUE(script.statements[0].text == U"Name ");  // the CR is no part of it
    EXPECT_EQ(script.statements[1].line, 6);
    EXPECT_EQ(script.statements[2].line, 7);
    EXPECT_EQ(script.statements[2].source, "key Enter");
}

struct BadLine {
    const char* line;
    // Matching a fragment lets the rest of the wording change without breaking the case.
    const char* problem;  // a part of the message
};

TEST(ParseKeyScript, NamesTheLineAndTheProblemOfEveryError) {
    // Rows run from 1 to 25 and columns from 1 to 80, so 0, 26 and 81 fall outside. From column 75
    // there are 80 - 75 + 1 = 6 columns left, one too few for seven letters. A wait of 0.0000001 s
    // is a tenth of a microsecond, finer than the duration can hold.
    const BadLine cases[] = {
        {"press Enter", "unknown statement \"press\""},
        {"expect", "needs a text"},
        {"expect ", "needs a text"},
        {"expect 5,10", "needs a text"},
        {"expect 5,10 ", "needs a text"},
        {"expect 26,1 x", "off the screen"},
        {"expect 0,5 x", "off the screen"},
        {"expect 1,81 x", "off the screen"},
        {"expect 1,0 x", "off the screen"},
        {"expect 1,75 abcdefg", "longer than the 6 columns"},
        {"expect €", "cannot show (U+20AC)"},
        {"expect \xFF\xFE", "not valid UTF-8"},
        {"key", "at least one key name"},
        {"key   ", "at least one key name"},
        {"key Ctrl", "unknown key name \"Ctrl\""},
        {"key F11", "unknown key name \"F11\""},
        {"key Enter ab", "unknown key name \"ab\""},
        {"type", "needs a text"},
        {"type €", "no key types (U+20AC)"},
        {"type a\tb", "no key types (U+0009)"},
        {"wait", "number of seconds"},
        {"wait -1", "number of seconds"},
        {"wait 1.", "number of seconds"},
        {"wait 1.2.3", "number of seconds"},
        {"wait 5s", "number of seconds"},
        {"wait 0.0000001", "number of seconds"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.line);
        const KeyScript script = ParseKeyScript(std::string("# first\n") + bad.line + "\n");
        ASSERT_EQ(script.errors.size(), 1u);
        EXPECT_EQ(script.errors[0].line, 2);
        EXPECT_NE(script.errors[0].message.find(bad.problem), std::string::npos)
            << script.errors[0].message;
        EXPECT_TRUE(script.statements.empty());
    }
    // Without a position a text may fill a whole row: 80 characters just fit, 81 fit nowhere.
    const std::string tooLong = "expect " + std::string(81, 'x');
    EXPECT_EQ(ParseKeyScript(tooLong).errors.size(), 1u);
    EXPECT_TRUE(ParseKeyScript("expect " + std::string(80, 'x')).ok());
}

TEST(ParseKeyScript, ReportsAllErrorsOfAScript) {
    const KeyScript script = ParseKeyScript("key Enter\nkey Nope\nexpect x\n\nwait soon\n");
    ASSERT_EQ(script.errors.size(), 2u);
    EXPECT_EQ(script.errors[0].line, 2);
    EXPECT_EQ(script.errors[1].line, 5);
    EXPECT_TRUE(script.statements.empty());
    const std::string text = FormatScriptErrors(script);
    // With start position 0, rfind can match only at the very beginning, so this is a starts-with
    // check.
    EXPECT_EQ(text.rfind("line 2: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nline 5: "), std::string::npos) << text;
}

TEST(ReadKeyScriptFile, ReadsAFileAndReportsAMissingOne) {
    // The process id keeps test processes that share the temporary folder off each other's file.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("headless_script_" + std::to_string(::getpid()) + ".keys");
    {
        // The inner block closes the stream, so the buffered text has been written out before the
        // script is read back.
        std::ofstream out(path, std::ios::binary);
        out << "expect Ready\nkey F10\n";
    }
    const KeyScript script = ReadKeyScriptFile(path);
    ASSERT_TRUE(script.ok());
    EXPECT_EQ(script.statements.size(), 2u);
    std::filesystem::remove(path);
    // The same path, now deleted, serves as the missing file.
    const KeyScript missing = ReadKeyScriptFile(path);
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].line, 0);
}

}  // namespace
}  // namespace horvil::headless
