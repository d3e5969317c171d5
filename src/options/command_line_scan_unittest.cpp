// The command-line scanner on its own: what it finds in a line, where it
// stops, and that no line of any bytes or length can break it.
#include "options/command_line_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace horvil {
namespace {

// The line comes first, then the expected scan. An empty {} for workDir or mappedPath means the
// option was not given, which differs from an option given with an empty value.
struct ScanCase {
    std::string line;
    bool syntaxError;
    std::string optionCharacters;
    std::optional<std::string> workDir;
    std::optional<std::string> mappedPath;
    std::vector<std::string> reportNames;
};

// The "/C" group does not count as a name, so a count of 50 fills the list exactly and 51 is the
// first to be refused.
std::string NumberedNames(int count) {
    std::string line = "/C";
    for (int i = 1; i <= count; ++i) {
        line += " R" + std::to_string(i);
    }
    return line;
}

std::vector<std::string> NumberedNameList(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("R" + std::to_string(i));
    }
    return names;
}

TEST(CommandLineScanTest, FindsOptionsValuesAndNames) {
    const std::vector<ScanCase> cases = {
        {"", false, "", {}, {}, {}},
        {"     ", false, "", {}, {}, {}},
        {"/ac", false, "AC", {}, {}, {}},
        {"-A /C", false, "AC", {}, {}, {}},
        {"/CCC", false, "CCC", {}, {}, {}},
        {"/3?z", false, "3?Z", {}, {}, {}},
        // A letter without a flag is still an option character.
        {"/R", false, "R", {}, {}, {}},
        {"/", false, "", {}, {}, {}},
        {"/ /A", false, "A", {}, {}, {}},
        {"/A/C", true, "A", {}, {}, {}},
        {"/A-C", true, "A", {}, {}, {}},
        {"/A.", true, "A", {}, {}, {}},
        {"/A1", true, "A", {}, {}, {}},
        // A syntax error keeps what was found before it.
        {"REP1 /CTX /A! REP2", true, "CTA", "X", {}, {"REP1"}},
        {"/CMX", false, "CM", {}, "X\\", {}},
        {"/CMX:\\DATA\\", false, "CM", {}, "X:\\DATA\\", {}},
        {"/CM", true, "CM", {}, {}, {}},
        {"/CT", true, "CT", {}, {}, {}},
        // The value of M ends at the blank: empty here, and X: is a name.
        {"/M X:", false, "M", {}, "\\", {"X:"}},
        {"/CM ", false, "CM", {}, "\\", {}},
        {"/ATC:\\TEMP", false, "AT", "C:\\TEMP", {}, {}},
        // The value letter ends its group: what follows belongs to the value.
        {"/TC:\\TMP/A", false, "T", "C:\\TMP/A", {}, {}},
        {"/CTD:\\TEMP REP1 REP2", false, "CT", "D:\\TEMP", {}, {"REP1", "REP2"}},
        // Values keep the case of the line as given; names are upper-cased.
        {"/ctd:\\Temp /mx:\\Data rep1.rpt", false, "CTM", "d:\\Temp", "x:\\Data\\", {"REP1.RPT"}},
        {"/C X", false, "C", {}, {}, {"X"}},
        {"/F REPORT1.RPT", false, "F", {}, {}, {"REPORT1.RPT"}},
        {"  REP1   /A   REP2  ", false, "A", {}, {}, {"REP1", "REP2"}},
        // A later T or M replaces an earlier one.
        {"/TA: /TB:\\X", false, "TT", "B:\\X", {}, {}},
        // Only the blank separates; a tab belongs to a name or is refused in a group.
        {"A\tB", false, "", {}, {}, {"A\tB"}},
        {"/A\t", true, "A", {}, {}, {}},
        {NumberedNames(50), false, "C", {}, {}, NumberedNameList(50)},
        {NumberedNames(51), true, "C", {}, {}, NumberedNameList(50)},
    };
    for (const ScanCase& c : cases) {
        // The checks below do not stop the test, so the trace is what ties a failure to its line
        // in the table.
        SCOPED_TRACE("line: \"" + c.line + "\"");
        const CommandLineScan scan = ScanCommandLineText(c.line);
        EXPECT_EQ(scan.syntaxError, c.syntaxError);
        EXPECT_EQ(scan.optionCharacters, c.optionCharacters);
        EXPECT_EQ(scan.workDir, c.workDir);
        EXPECT_EQ(scan.mappedPath, c.mappedPath);
        EXPECT_EQ(scan.reportNames, c.reportNames);
    }
}

TEST(CommandLineScanTest, ApplyWritesOnlyWhatTheLineGave) {
    RunLocations locations;
    locations.workDir = "C:\\OLD";
    locations.mappedPath = "A:\\";
    ReportFileNames names;
    names.SetEntry(1, "FIRST");
    names.SetEntry(2, "SECOND");
    names.SetEntry(3, "THIRD");

    // C is a plain option, M takes "X:" and gains a backslash, and NEW becomes entry 1. With no T
    // the work directory stays, and entries 2 and 3 are not cleared.
    ApplyCommandLineScan(ScanCommandLineText("/CMX: NEW"), locations, names);

    EXPECT_EQ(locations.workDir, "C:\\OLD");
    EXPECT_EQ(locations.mappedPath, "X:\\");
    EXPECT_EQ(names.Entry(1), "NEW");
    EXPECT_EQ(names.Entry(2), "SECOND");
    EXPECT_EQ(names.Entry(3), "THIRD");
}

TEST(CommandLineScanTest, UpperCasesOnlyTheLettersAToZ) {
    // The zero byte is added separately because building a string from a literal stops at the
    // first one; the "q" behind it shows that conversion goes on past it. The characters { and `
    // are the direct neighbours of z and a.
    const std::string text = std::string("az AZ 09 {}`@ \xE4\x84 ") + '\0' + "q";
    const std::string expected = std::string("AZ AZ 09 {}`@ \xE4\x84 ") + '\0' + "Q";
    EXPECT_EQ(UpperCaseLetters(text), expected);
}

// A second statement of the scanning rules, token by token, to check the
// scanner against on lines nobody wrote by hand.
CommandLineScan ScanByTokens(const std::string& line) {
    const std::string upper = UpperCaseLetters(line);
    CommandLineScan scan;
    std::size_t start = 0;
    while (start < upper.size()) {
        if (upper[start] == ' ') {
            ++start;
            continue;
        }
        std::size_t end = upper.find(' ', start);
        if (end == std::string::npos) {
            end = upper.size();
        }
        // Separates "/CM", where the line ends right after M and the value is missing, from "/CM
        // ", where a blank follows and the value is merely empty.
        const bool lastToken = end == upper.size();
        const std::string token = upper.substr(start, end - start);
        if (token[0] == '-' || token[0] == '/') {
            for (std::size_t i = 1; i < token.size(); ++i) {
                const char c = token[i];
                // The characters are spelled out here instead of using kOptionCharacters, so a
                // change to that constant shows up as a disagreement.
                if (std::string_view("3ABCDEFGHIJKLMNOPQRSTUVWXYZ?").find(c) ==
                    std::string_view::npos) {
                    scan.syntaxError = true;
                    return scan;
                }
                scan.optionCharacters += c;
                if (c == 'M' || c == 'T') {
                    if (i + 1 == token.size() && lastToken) {
                        scan.syntaxError = true;
                        return scan;
                    }
                    // Cut from the line as given, to keep its case; upper-casing keeps the length,
                    // so positions in both texts match. For "/ctd:\Temp" T is at i = 2 and end is
                    // 10, which gives 7 characters from position 3: "d:\Temp".
                    std::string value = line.substr(start + i + 1, end - start - i - 1);
                    if (c == 'T') {
                        scan.workDir = value;
                    } else {
                        scan.mappedPath = value.ends_with('\\') ? value : value + '\\';
                    }
                    // The value took the rest of the token, so only the loop over this token ends;
                    // the next token is still read.
                    break;
                }
            }
        } else {
            // Checked before adding, so the 50 names already found stay in the result when the
            // 51st is refused.
            if (scan.reportNames.size() == 50) {
                scan.syntaxError = true;
                return scan;
            }
            scan.reportNames.push_back(token);
        }
        start = end;
    }
    return scan;
}

// Draws a line of 0 to 120 characters, 85 percent of them from the list below. Blank, slash and
// dash stand in it twice, so new tokens and option groups come up more often.
std::string RandomLine(std::mt19937& random) {
    // Mostly the characters that matter to the scanner, now and then any byte.
    static constexpr std::string_view kInteresting = "  //--MmTtAaCcHhFfKk?3:\\.x";
    std::uniform_int_distribution<int> lengthOf(0, 120);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kInteresting.size()) - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string line;
    const int length = lengthOf(random);
    for (int i = 0; i < length; ++i) {
        line += percent(random) < 85 ? kInteresting[static_cast<std::size_t>(pick(random))]
                                     : static_cast<char>(anyByte(random));
    }
    return line;
}

TEST(CommandLineScanTest, AgreesWithTheTokenRulesOnRandomLines) {
    // The fixed seed repeats the same lines from run to run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20000101);
    int accepted = 0;
    int withValue = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = RandomLine(random);
        SCOPED_TRACE("line: \"" + line + "\"");
        const CommandLineScan scan = ScanCommandLineText(line);
        const CommandLineScan expected = ScanByTokens(line);
        // This check stops the test at the first disagreement. On a refused line only the flag is
        // compared; the whole result is compared when the line is accepted.
        ASSERT_EQ(scan.syntaxError, expected.syntaxError);
        if (!scan.syntaxError) {
            ASSERT_EQ(scan, expected);
            ++accepted;
            // The condition groups as (workDir or mappedPath), so a line that gives both counts
            // once.
            withValue += scan.workDir || scan.mappedPath ? 1 : 0;
        }
    }
    // The lines reach both outcomes often enough to mean something.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(withValue, 300);
}

// Feeds very long, repetitive and binary lines to the scanner. They must give the same verdict as
// the token rules and keep the result within its limits: at most 50 names, and only characters
// from the option set.
TEST(CommandLineScanTest, SurvivesAdversarialLines) {
    std::vector<std::string> lines = {
        std::string(10000, ' '),       std::string(10000, '/'),        "/" + std::string(9999, 'A'),
        "/M" + std::string(9998, 'X'), "/T" + std::string(9998, '\\'), std::string(10000, 'x'),
        std::string(10000, '\0'),      "/A" + std::string(1, '\0'),    std::string(1, '\0') + " /A",
    };
    std::string manyNames;
    for (int i = 0; i < 5000; ++i) {
        manyNames += "N ";
    }
    lines.push_back(manyNames);
    std::string allBytes;
    // Counted in an int, since a char could not reach 256 to end the loop. The bytes alone split
    // at the blank into two names; with "/" in front, byte 0 is refused as an option character.
    for (int b = 0; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    lines.push_back(allBytes);
    lines.push_back("/" + allBytes);
    std::mt19937 random(1999);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int n = 0; n < 20; ++n) {
        std::string noise(10000, ' ');
        for (char& c : noise) {
            c = static_cast<char>(anyByte(random));
        }
        lines.push_back(noise);
    }

    for (const std::string& line : lines) {
        const CommandLineScan scan = ScanCommandLineText(line);
        EXPECT_EQ(scan.syntaxError, ScanByTokens(line).syntaxError);
        // Holds for refused lines too, because a scan that stops early still returns what it had
        // found.
        EXPECT_LE(scan.reportNames.size(), 50u);
        for (const char c : scan.optionCharacters) {
            EXPECT_NE(kOptionCharacters.find(c), std::string_view::npos);
        }
    }
    EXPECT_FALSE(ScanCommandLineText(std::string(10000, ' ')).syntaxError);
    // The first slash opens a group and the second is no option character inside it.
    EXPECT_TRUE(ScanCommandLineText(std::string(10000, '/')).syntaxError);
    EXPECT_EQ(ScanCommandLineText("/" + std::string(9999, 'A')).optionCharacters.size(), 9999u);
    // The line holds 5000 one-letter names, so the scan ends at the 51st.
    EXPECT_TRUE(ScanCommandLineText(manyNames).syntaxError);
    // Zero bytes are not blanks, so all 10000 form a single name.
    EXPECT_EQ(ScanCommandLineText(std::string(10000, '\0')).reportNames.size(), 1u);
}

}  // namespace
}  // namespace horvil
