// Reading the options at start-up, from the command tail and the command
// file: the flags and values a run gets, or the screen and exit status with
// which the program ends instead.
#include "options/parse_run_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::FileOperation;

// This is the name the code asks for, joined to the current directory that Start sets up. If the
// path here and that directory differ, the file exists but the look in the current directory does
// not find it, and a case with a command file then behaves like one without.
constexpr std::string_view kCommandFilePath = "C:\\Y2K\\Y2Kmd.Dat";

// The two errors share exit status 2, so only the rows on the screen tell them apart. Help ends
// with 0, and accepted means that the call came back without ending the program.
enum class Ending { accepted, help, syntaxError, combinationError };

// The cases below fill these fields by position, so a new field belongs at the end. The fields
// after the ending have defaults, which lets a case stop as soon as the rest does not matter for
// its ending.
struct ParseCase {
    std::string name;
    std::string tail;
    // An absent file and an empty one are different cases. With an empty tail, no file leads to
    // the quick help, while an empty file supplies a line without options and is refused for lack
    // of a disk option.
    std::optional<std::string> commandFile;  // content of Y2Kmd.Dat, when present
    Ending ending;
    RunOptions options{};  // for an accepted line
    // For an accepted line this is the text that must be in force at the end; for a combination
    // error it is the text that the message echoes. The other two endings do not look at it.
    std::string commandLine{};
    // The names expected from entry 1 on. An accepted case that leaves this empty thereby demands
    // that every entry of the list is empty.
    std::vector<std::string> reportNames{};
    std::string workDir{};
    // The expected value has the backslash that the scan appends. In "/CM X:" a blank follows the
    // M, so its value is empty and becomes "\" alone, and "X:" is taken as a report name.
    std::string mappedPath{};
};

// Each name brings its own leading blank, so the result can follow an option group directly: "/C"
// + Names(2) is "/C R1 R2". A count of 0 gives an empty text.
std::string Names(int count, int from = 1) {
    std::string names;
    for (int i = from; i < from + count; ++i) {
        names += " R" + std::to_string(i);
    }
    return names;
}

// The same names as Names(count) gives when it starts from 1, but without the blanks, as the
// report list should hold them after the scan.
std::vector<std::string> NameList(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back("R" + std::to_string(i));
    }
    return names;
}

// The wording is spelled out here and not taken from the code under test, so a changed message
// makes the tests fail. The empty first entry stands for the blank row printed ahead of the
// message.
const std::vector<std::string> kSyntaxErrorLines = {
    "",
    "Horvil : Command line error",
    "Use Horvil /h for help",
    "or read the file:  Horvil.Doc",
};

// The third row echoes the line in force in the case it is stored in. A line from the tail has
// been turned into capitals, while one from the command file stays as written, so "/aqz" in the
// file must come back as "/aqz".
std::vector<std::string> CombinationErrorLines(const std::string& commandLine) {
    return {
        "",
        "Horvil : Command line error",
        ">Horvil " + commandLine,
        "Two or more incompatible options or no disk option specified.",
        "Use Horvil /h for help or read the file:  Horvil.Doc",
    };
}

// Blanks are taken from the end only. Leading blanks stay, so text printed in the wrong column
// still fails a comparison.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string TrimmedRow(FakePc& fake, int row) {
    return Trimmed(fake.screen.RowText(row));
}

// The expected lines are trimmed as well, because one may end in a blank: an empty command file
// gives ">Horvil " with nothing after it. The row below the last line must be empty, which catches
// a message that prints more than expected.
void ExpectRowsFromTop(FakePc& fake, const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(TrimmedRow(fake, static_cast<int>(i) + 1), Trimmed(lines[i])) << "row " << i + 1;
    }
    EXPECT_EQ(TrimmedRow(fake, static_cast<int>(lines.size()) + 1), "");
}

// A machine started in C:\Y2K with this command tail and command file.
struct Start {
    // The tail is passed on as given, with its leading blanks and any carriage return, so that the
    // code under test has to strip them. A missing command file creates nothing, while an empty
    // string creates an empty file.
    explicit Start(const std::string& tail, const std::optional<std::string>& commandFile) {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.SetCurrent('C', "\\Y2K");
        fake.environment.SetTail(tail);
        if (commandFile) {
            fake.files.Put(kCommandFilePath, *commandFile);
        }
    }

    // The exit status when the program ended, nothing when the call returned.
    std::optional<int> Parse() {
        // The end of the program arrives here as an exception, which is turned into a plain value.
        // The records are members of Start, so a test can still look at what they held when the
        // program ended.
        try {
            ParseRunOptions(fake.pc(), options, locations, reportNames);
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        }
        return std::nullopt;
    }

    // ParseRunOptions expects records that are still empty, and it does not clear flags left by an
    // earlier call. Each case therefore needs a Start of its own, and Parse is to be called once
    // on it.
    FakePc fake;
    RunOptions options;
    RunLocations locations;
    ReportFileNames reportNames;
};

// Each case goes through the whole path: tail, look for the file, scan, flags and check. The cases
// with both a tail and a file show which source wins: an H or F on the line sets the file aside,
// while a K on the line keeps its effect although the letters in force come from the file.
TEST(ParseRunOptionsTest, CommandLinesAndCommandFiles) {
    const std::vector<ParseCase> cases = {
        {"lower case is upper case", " /ac", {}, Ending::combinationError, {}, "/AC"},
        {"A alone", " /A", {}, Ending::accepted, {.disketteRun = true}, "/A"},
        {"empty line, no command file", "", {}, Ending::help},
        {"blanks only, no command file", "    ", {}, Ending::help},
        {"empty line with command file",
         "",
         "/C\r\n",
         Ending::accepted,
         {.fixedDiskRun = true},
         "/C"},
        {"F alone", " /F", {}, Ending::help},
        {"F alone with command file", " /F", "/A\r\n", Ending::help},
        {"F with a report name",
         " /F REPORT1.RPT",
         "/AQZ\r\n",
         Ending::accepted,
         {.forceCommandLine = true},
         "/F REPORT1.RPT",
         {"REPORT1.RPT"}},
        {"F twice is not F alone", " /FF", {}, Ending::accepted, {.forceCommandLine = true}, "/FF"},
        {"H ignores the command file",
         " /H",
         "/AC\r\n",
         Ending::accepted,
         {.helpOnly = true},
         "/H"},
        {"H is not checked",
         " /HAC",
         {},
         Ending::accepted,
         {.disketteRun = true, .fixedDiskRun = true, .helpOnly = true},
         "/HAC"},
        {"? beside valid letters", " /AC?", {}, Ending::help},
        {"? in a later group", " REP1 /A /Q?Z", "/C\r\n", Ending::help},
        {"? with H", " /H?", {}, Ending::help},
        {"? only in the command file",
         "",
         "/A?\r\n",
         Ending::accepted,
         {.disketteRun = true},
         "/A?"},
        {"F only in the command file", "", "/F\r\n", Ending::combinationError, {}, "/F"},
        {"F and a disk in the command file",
         "",
         "/FA\r\n",
         Ending::accepted,
         {.disketteRun = true, .forceCommandLine = true},
         "/FA"},
        // H from the file sets helpOnly, and with helpOnly nothing is checked.
        {"H only in the command file",
         "",
         "/HPJ\r\n",
         Ending::accepted,
         {.helpOnly = true, .justData = true, .personalUse = true},
         "/HPJ"},
        {"K on the line, AQZ in the file",
         " /K",
         "/AQZ\r\n",
         Ending::accepted,
         {.disketteRun = true, .cleanUpMode = true},
         "/AQZ"},
        {"K only in the file keeps Q",
         "",
         "/CKQ\r\n",
         Ending::accepted,
         {.fixedDiskRun = true, .cleanUpMode = true, .quickMode = true},
         "/CKQ"},
        // The clean-up rule comes before the check: Q and Z are gone, W stays.
        {"K clears Q and Z before the check",
         " /CKQZW",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .cleanUpMode = true, .waitEveryMessage = true},
         "/CKQZW"},
        {"K on the line clears Q and Z",
         " /CKQZ",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .cleanUpMode = true},
         "/CKQZ"},
        {"Q and W", " /CQW", {}, Ending::combinationError, {}, "/CQW"},
        {"P and J", " /CPJ", {}, Ending::combinationError, {}, "/CPJ"},
        {"P and E", " /C /P /E", {}, Ending::combinationError, {}, "/C /P /E"},
        {"Q and Z", " /CQZ", {}, Ending::combinationError, {}, "/CQZ"},
        {"W and Z", " /CWZ", {}, Ending::combinationError, {}, "/CWZ"},
        {"no disk option", " /QL", {}, Ending::combinationError, {}, "/QL"},
        {"only report names", " REP1", {}, Ending::combinationError, {}, "REP1"},
        {"empty command file", "", "", Ending::combinationError, {}, ""},
        {"A/C", " /A/C", {}, Ending::syntaxError},
        {"A-C", " /A-C", {}, Ending::syntaxError},
        {"A.", " /A.", {}, Ending::syntaxError},
        {"syntax error in the command file", "", "/A.\r\n", Ending::syntaxError},
        {"CMX:",
         " /CMX:",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .mappedDrive = true},
         "/CMX:",
         {},
         "",
         "X:\\"},
        {"CMX:\\DATA\\",
         " /CMX:\\DATA\\",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .mappedDrive = true},
         "/CMX:\\DATA\\",
         {},
         "",
         "X:\\DATA\\"},
        {"CM at the end", " /CM", {}, Ending::syntaxError},
        {"CT at the end", " /CT", {}, Ending::syntaxError},
        {"CTD:\\TEMP REP1 REP2",
         " /CTD:\\TEMP REP1 REP2",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .tempDirectory = true},
         "/CTD:\\TEMP REP1 REP2",
         {"REP1", "REP2"},
         "D:\\TEMP"},
        {"C X", " /C X", {}, Ending::accepted, {.fixedDiskRun = true}, "/C X", {"X"}},
        {"CCC", " /CCC", {}, Ending::accepted, {.fixedDiskRun = true}, "/CCC"},
        {"ATC:\\TEMP",
         " /ATC:\\TEMP",
         {},
         Ending::accepted,
         {.disketteRun = true, .tempDirectory = true},
         "/ATC:\\TEMP",
         {},
         "C:\\TEMP"},
        {"M X:",
         " /CM X:",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .mappedDrive = true},
         "/CM X:",
         {"X:"},
         "",
         "\\"},
        {"50 report names",
         " /C" + Names(50),
         {},
         Ending::accepted,
         {.fixedDiskRun = true},
         "/C" + Names(50),
         NameList(50)},
        {"51 report names", " /C" + Names(51), {}, Ending::syntaxError},
        {"51 names in the command file", "", "/C" + Names(51) + "\r\n", Ending::syntaxError},
        {"leading blanks and lower case",
         "   /a rep1.rpt",
         {},
         Ending::accepted,
         {.disketteRun = true},
         "/A REP1.RPT",
         {"REP1.RPT"}},
        {"tail ends at the carriage return",
         " /A\r/C",
         {},
         Ending::accepted,
         {.disketteRun = true},
         "/A"},
        {"every letter",
         " /3ABCDEFGHIJLNOPQRSUVWXYZ",
         {},
         Ending::accepted,
         {.threeMinuteDelay = true,
          .disketteRun = true,
          .restartRun = true,
          .fixedDiskRun = true,
          .dumbMode = true,
          .networkReboot = true,
          .forceCommandLine = true,
          .getFromNetwork = true,
          .helpOnly = true,
          .invisibleMode = true,
          .justData = true,
          .logAll = true,
          .noRebootTest = true,
          .overrideWindows = true,
          .personalUse = true,
          .quickMode = true,
          .silentMode = true,
          .userReboots = true,
          .viewSavedReports = true,
          .waitEveryMessage = true,
          .extraReboot = true,
          .specialInstructions = true,
          .zoomMode = true},
         "/3ABCDEFGHIJLNOPQRSUVWXYZ"},
        {"K, M and T",
         " /CKMA: -TC:\\T",
         {},
         Ending::accepted,
         {.fixedDiskRun = true, .cleanUpMode = true, .mappedDrive = true, .tempDirectory = true},
         "/CKMA: -TC:\\T",
         {},
         "C:\\T",
         "A:\\"},
        // The file's options alone count; the line's values stay unless the
        // file gives its own, and their flags come only from the file.
        {"line values under a command file",
         " /MY: /TC:\\OLD REP1 REP2",
         "/CTd:\\New newrep\r\n",
         Ending::accepted,
         {.fixedDiskRun = true, .tempDirectory = true},
         "/CTd:\\New newrep",
         {"NEWREP", "REP2"},
         "d:\\New",
         "Y:\\"},
        {"first line of the file only",
         "",
         "/C\r\n/A\r\n",
         Ending::accepted,
         {.fixedDiskRun = true},
         "/C"},
        {"file item ends at a comma",
         "",
         "  /c rep9, /A\r\n",
         Ending::accepted,
         {.fixedDiskRun = true},
         "/c rep9",
         {"REP9"}},
        {"quoted file item",
         "",
         "  \"/C REP1,REP2\" , /A\r\n",
         Ending::accepted,
         {.fixedDiskRun = true},
         "/C REP1,REP2",
         {"REP1,REP2"}},
        {"unclosed quote runs to the end",
         "",
         "\"/C REP, X\r\n",
         Ending::accepted,
         {.fixedDiskRun = true},
         "/C REP, X",
         {"REP,", "X"}},
        {"file without a line end", "", "/A", Ending::accepted, {.disketteRun = true}, "/A"},
        {"combination echoes the file line", "", "/aqz\r\n", Ending::combinationError, {}, "/aqz"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that flags, report names and screen rows of one case
        // cannot reach the next.
        Start start(c.tail, c.commandFile);

        const std::optional<int> exitCode = start.Parse();

        switch (c.ending) {
            case Ending::accepted:
                EXPECT_EQ(exitCode, std::nullopt);
                // The whole record is compared, so a flag set by mistake fails the case just as a
                // missing one does.
                EXPECT_EQ(start.options, c.options);
                EXPECT_EQ(start.locations.commandLine, c.commandLine);
                EXPECT_EQ(start.locations.workDir, c.workDir);
                EXPECT_EQ(start.locations.mappedPath, c.mappedPath);
                // Entries count from 1, the expected list from 0. The loop goes on to the full
                // capacity: with NEWREP and REP2 expected, entry 3 and those after it must be
                // empty.
                for (int entry = 1; entry <= ReportFileNames::kCapacity; ++entry) {
                    const std::size_t index = static_cast<std::size_t>(entry - 1);
                    EXPECT_EQ(start.reportNames.Entry(entry),
                              index < c.reportNames.size() ? c.reportNames[index] : "")
                        << "entry " << entry;
                }
                // Nothing is shown for a line that can be used.
                for (int row = 1; row <= platform::kScreenRows; ++row) {
                    EXPECT_EQ(TrimmedRow(start.fake, row), "") << "row " << row;
                }
                break;
            case Ending::help:
                EXPECT_EQ(exitCode, 0);
                // Help ends the program before the letters are turned into flags. For "/AC?" the
                // scan finds A, C and "?", yet helpOnly must be the one flag set.
                EXPECT_EQ(start.options, RunOptions{.helpOnly = true});
                EXPECT_NE(start.fake.screen.RowText(1).find("Horvil  :  Quick Help Screen"),
                          std::string::npos);
                EXPECT_EQ(TrimmedRow(start.fake, 25), "");
                break;
            case Ending::syntaxError:
                EXPECT_EQ(exitCode, 2);
                ExpectRowsFromTop(start.fake, kSyntaxErrorLines);
                break;
            case Ending::combinationError:
                EXPECT_EQ(exitCode, 2);
                // The file line replaces the stored command line before the check, so a refused
                // command file is echoed with its own text and not with that of the tail.
                ExpectRowsFromTop(start.fake, CombinationErrorLines(c.commandLine));
                break;
        }
        // This stands after the switch because it holds for all four endings. A program end leaves
        // the call by an exception, and a file opened before it must be closed all the same.
        EXPECT_EQ(start.fake.files.openHandles(), 0u);
    }
}

// The look succeeds here, so the start knows that there is a command file, and the failure comes
// only when its line is to be read. This is the second of the two places that end with the
// unreadable-file message.
TEST(ParseRunOptionsTest, CommandFileThatCannotBeOpened) {
    Start start("", "/A\r\n");
    // The check for the file opens it once; the read that follows fails.
    int opens = 0;
    start.fake.files.faultHook = [&opens](FileOperation operation,
                                          std::string_view) -> std::optional<platform::FileError> {
        // The operation is tested first, so other file operations do not advance the counter. The
        // hook counts opens of whatever file, so a further open ahead of the read would move the
        // failure to another place.
        if (operation == FileOperation::open && ++opens == 2) {
            return platform::FileError::accessDenied;
        }
        return std::nullopt;
    };
    // This text must be gone afterwards. The unreadable-file message clears the screen first and
    // so begins in row 1, unlike the command-line errors, which print below what is there.
    start.fake.screen.Print("C:\\Y2K>horvil", true);

    EXPECT_EQ(start.Parse(), 2);

    ExpectRowsFromTop(start.fake, {"Could not open command file",
                                   "Error : cannot open Y2Kmd.Dat (Access denied)"});
    // The file holds "/A", but the program ends before a letter of it is scanned, so the flag must
    // still be off.
    EXPECT_FALSE(start.options.disketteRun);
}

// A look for the command file that fails is no answer: whether the file is
// there or not, the start does not know its options, so it neither shows the
// quick help nor runs without them. Only the command line's own F or H sets
// the file aside.
TEST(ParseRunOptionsTest, AFailedLookForTheCommandFileEndsTheStart) {
    struct Case {
        const char* name;
        const char* tail;
        std::optional<std::string> commandFile;
        // The operation decides which step fails. A failing open stops the look itself; a failing
        // line read lets the look succeed and stops the read after it, which changes "cannot open"
        // to "cannot read" in the message.
        FileOperation failing;
        platform::FileError error;
        std::vector<std::string> rows;  // from the top; none: the start goes on
    };
    const std::string openFailure = "Could not open command file";
    const Case cases[] = {
        {"no file, the look fails",
         "",
         std::nullopt,
         FileOperation::open,
         platform::FileError::ioError,
         {openFailure, "Error : cannot open Y2Kmd.Dat (General failure)"}},
        {"a file, the look refused",
         " /C",
         "/A\r\n",
         FileOperation::open,
         platform::FileError::accessDenied,
         {openFailure, "Error : cannot open Y2Kmd.Dat (Access denied)"}},
        {"a file whose line cannot be read",
         "",
         "/A\r\n",
         FileOperation::readLine,
         platform::FileError::ioError,
         {openFailure, "Error : cannot read Y2Kmd.Dat (General failure)"}},
        {"F sets the file aside",
         " /F /C",
         std::nullopt,
         FileOperation::open,
         platform::FileError::ioError,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start start(c.tail, c.commandFile);
        // The hook holds a reference to the case, which outlives the Start that uses it. Only the
        // command file is made to fail, so a failure cannot come from some other file the start
        // may open.
        start.fake.files.faultHook =
            [&c](FileOperation operation,
                 std::string_view path) -> std::optional<platform::FileError> {
            // A line read names no path: the command file's is the only one here.
            const bool commandFile =
                path.ends_with("Y2Kmd.Dat") || operation == FileOperation::readLine;
            if (operation == c.failing && commandFile) {
                return c.error;
            }
            return std::nullopt;
        };
        const std::optional<int> exitCode = start.Parse();
        if (c.rows.empty()) {
            EXPECT_EQ(exitCode, std::nullopt);
            // The letters of " /F /C" are "FC", which is not F alone, so no help is shown. The F
            // sets the failed look aside, and the C of the line then takes effect.
            EXPECT_TRUE(start.options.fixedDiskRun);
            continue;
        }
        EXPECT_EQ(exitCode, 2);
        // A failed look on an empty tail must not pass for "no file", which would have set this
        // flag and shown the quick help.
        EXPECT_FALSE(start.options.helpOnly);
        ExpectRowsFromTop(start.fake, c.rows);
    }
}

// Syntax errors print at the cursor without clearing the screen. The prompt takes row 1 and ends
// its line, the empty first line of the message takes row 2, and the title lands in row 3.
TEST(ParseRunOptionsTest, ErrorLinesFollowWhatTheScreenHeld) {
    Start start(" /A/C", {});
    start.fake.screen.Print("C:\\Y2K>horvil /A/C", true);

    EXPECT_EQ(start.Parse(), 2);

    EXPECT_EQ(TrimmedRow(start.fake, 1), "C:\\Y2K>horvil /A/C");
    EXPECT_EQ(TrimmedRow(start.fake, 2), "");
    EXPECT_EQ(TrimmedRow(start.fake, 3), "Horvil : Command line error");
}

// About four in five characters come from the set that matters to the scan, the rest from all 256
// byte values, so zero bytes and bytes above 127 occur too. The length runs from 0 to maxLength
// inclusive, so an empty text is possible.
std::string RandomText(std::mt19937& random, int maxLength) {
    // A character that stands here more than once is drawn more often. Blanks and slashes are
    // repeated, which makes separate items and option groups frequent enough to reach the later
    // steps.
    static constexpr std::string_view kInteresting = "   //-MTACHFKQZ?3:\\.,\"\r\nxa";
    std::uniform_int_distribution<int> lengthOf(0, maxLength);
    // Both bounds of this distribution are included, hence the size less one; the full size would
    // index past the end of the set.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kInteresting.size()) - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    const int length = lengthOf(random);
    for (int i = 0; i < length; ++i) {
        text += percent(random) < 80 ? kInteresting[static_cast<std::size_t>(pick(random))]
                                     : static_cast<char>(anyByte(random));
    }
    return text;
}

// Any tail and any command file end in one of the described ways: the call
// returns with a disk option (or H or F) and a blank screen, the help screen with
// exit status 0, or the error lines with exit status 2.
TEST(ParseRunOptionsTest, AnyTailAndCommandFileEndsInADescribedWay) {
    // The fixed starts cover extremes that random text seldom reaches, such as one item of 10000
    // characters or a first line that is empty. A lone zero byte needs the constructor with a
    // count, since a string made from the literal "\0" would be empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> starts = {
        {std::string(10000, 'a'), {}},        {" /C" + std::string(10000, ' '), {}},
        {"", std::string(10000, '\0')},       {" /" + std::string(9998, 'C'), {}},
        {"", "/C" + std::string(10000, 'Z')}, {std::string(1, '\0'), "/A"},
        {"", "\"" + std::string(10000, '/')}, {"", std::string(10000, '\n')},
        {"", std::string(10000, ',')},        {"", "\x1A/A"},
    };
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may give other values in another library, which is why the totals at the end are lower
    // bounds and not exact counts.
    std::mt19937 random(31121999);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < 1500; ++i) {
        // Left without a value in about half of the rounds, which stands for a directory without a
        // command file.
        std::optional<std::string> file;
        if (percent(random) < 50) {
            file = RandomText(random, percent(random) < 5 ? 10000 : 60);
        }
        starts.emplace_back(RandomText(random, percent(random) < 5 ? 10000 : 40), file);
    }
    // The three totals guard the test itself: if the random texts all ended the same way, the
    // checks of the other branches would not run and the test would still look good.
    int accepted = 0;
    int helped = 0;
    int refused = 0;
    for (const auto& [tail, file] : starts) {
        SCOPED_TRACE("tail \"" + tail.substr(0, 80) + "\"");
        Start start(tail, file);

        const std::optional<int> exitCode = start.Parse();

        if (!exitCode) {
            ++accepted;
            // Without A or C only H, or an F of the line itself, lets it pass.
            EXPECT_TRUE(start.options.disketteRun || start.options.fixedDiskRun ||
                        start.options.helpOnly || start.options.forceCommandLine);
            // The command-line errors put their title in this row when the screen was blank
            // before, so an empty row shows that no such message came out ahead of the return.
            EXPECT_EQ(TrimmedRow(start.fake, 2), "");
        } else if (*exitCode == 0) {
            ++helped;
            EXPECT_EQ(start.options, RunOptions{.helpOnly = true});
            EXPECT_NE(start.fake.screen.RowText(1).find("Quick Help Screen"), std::string::npos);
        } else {
            ++refused;
            EXPECT_EQ(*exitCode, 2);
            // A long command line echoed in the lines wraps and scrolls them.
            if (start.locations.commandLine.size() < 70) {
                // The echo puts the eight characters of ">Horvil " ahead of the line, so a line of
                // 69 characters makes a row of 77. Syntax errors echo nothing, but the same limit
                // is applied to them.
                EXPECT_EQ(TrimmedRow(start.fake, 1), "");
                EXPECT_EQ(TrimmedRow(start.fake, 2), "Horvil : Command line error");
            }
        }
        EXPECT_EQ(start.fake.files.openHandles(), 0u);
    }
    EXPECT_GT(accepted, 15);
    EXPECT_GT(helped, 15);
    EXPECT_GT(refused, 15);
}

// The cut at the carriage return comes before the blanks are skipped, so "\r /A" gives an empty
// line and not "/A". Only leading blanks go: " a  b " keeps the two in the middle and the one at
// the end.
TEST(ParseRunOptionsTest, TailIsTakenUpToTheCarriageReturn) {
    EXPECT_EQ(CommandLineFromTail(" /cq rep\r"), "/CQ REP");
    EXPECT_EQ(CommandLineFromTail("\r /A"), "");
    EXPECT_EQ(CommandLineFromTail("   "), "");
    EXPECT_EQ(CommandLineFromTail(" a  b "), "A  B ");
}

// A start with no options that the generated Autoexec.bat of a restart made:
// with the restart still in progress the start is a clean-up start; without
// any trace of one, the quick help as for every start without options.
TEST(ParseRunOptionsTest, NoOptionsDuringARestartMakeACleanUpStart) {
    // The cases take data() of this view as a plain C string. That works because the view covers a
    // whole literal, whose closing zero byte follows it.
    constexpr std::string_view kGenerated =
        "@Rem Horvil created this temporary file.\r\nHorvil.exe \r\n";
    struct Case {
        const char* name;
        // In these pointers nullptr means that the variable or file is not there at all, which
        // differs from one that is present but empty.
        const char* marker;        // Y2KXORG, nullptr for none
        const char* transferFile;  // in C:\Y2K, the current directory
        const char* autoexec;      // C:\Autoexec.Bat
        const char* tail;
        // False expects the quick help with exit status 0. The marker alone does not suffice, and
        // neither does an Autoexec.bat that the program did not write; it takes the marker
        // together with one of the two files.
        bool cleanUp;
    };
    const Case cases[] = {
        {"marker and transfer file", "TRUE", "\"1\",\"/CX\"\r\n", nullptr, "", true},
        {"marker and generated autoexec", "TRUE", nullptr, kGenerated.data(), "", true},
        {"marker alone", "TRUE", nullptr, nullptr, "", false},
        {"marker and the machine's own autoexec", "TRUE", nullptr, "PATH C:\\DOS\r\n", "", false},
        {"marker not TRUE", "FALSE", "\"1\"\r\n", kGenerated.data(), "", false},
        {"no marker", nullptr, "\"1\"\r\n", kGenerated.data(), "", false},
        {"blanks only", "TRUE", "\"1\"\r\n", kGenerated.data(), "   ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No command file is placed, because one would give the start options to read and the
        // search for a restart would not take place.
        Start start(c.tail, std::nullopt);
        if (c.marker != nullptr) {
            start.fake.environment.Set("Y2KXORG", c.marker);
        }
        if (c.transferFile != nullptr) {
            start.fake.files.Put("C:\\Y2K\\~Y2KDat.Tmp", c.transferFile);
        }
        if (c.autoexec != nullptr) {
            start.fake.files.Put("C:\\Autoexec.Bat", c.autoexec);
        }
        // Taken after the files of the case are in place, so the later comparison shows files that
        // the call created, removed or renamed. It compares paths only and would not notice
        // changed contents.
        const std::vector<std::string> before = start.fake.files.Paths();

        const std::optional<int> exitCode = start.Parse();

        if (c.cleanUp) {
            EXPECT_EQ(exitCode, std::nullopt);
            // Clean-up mode must stand alone: the call returns before any letter is turned into a
            // flag and before the check that asks for a disk option.
            EXPECT_EQ(start.options, RunOptions{.cleanUpMode = true});
            EXPECT_EQ(TrimmedRow(start.fake, 1), "");
        } else {
            EXPECT_EQ(exitCode, 0);
            EXPECT_EQ(start.options, RunOptions{.helpOnly = true});
            EXPECT_NE(start.fake.screen.RowText(1).find("Quick Help Screen"), std::string::npos);
        }
        // Reading the options changes nothing on disk.
        EXPECT_EQ(start.fake.files.Paths(), before);
        EXPECT_EQ(start.fake.files.openHandles(), 0u);
    }
}

// The restart's traces lift nothing else: options on the line, or a command
// file, are read as always.
TEST(ParseRunOptionsTest, OptionsDuringARestartAreReadAsAlways) {
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "command file" : "command line");
        // The same options come once from the tail and once from the file. In both rounds the
        // start has options, so the marker and the transfer file set below must not turn it into a
        // clean-up start.
        Start start(fromFile ? "" : " /CX",
                    fromFile ? std::optional<std::string>("/CX\r\n") : std::nullopt);
        start.fake.environment.Set("Y2KXORG", "TRUE");
        start.fake.files.Put("C:\\Y2K\\~Y2KDat.Tmp", "\"1\"\r\n");
        EXPECT_EQ(start.Parse(), std::nullopt);
        // The parentheses keep the comma between the two fields from splitting the macro's
        // arguments. The comparison also shows that cleanUpMode stayed off.
        EXPECT_EQ(start.options, (RunOptions{.fixedDiskRun = true, .extraReboot = true}));
        EXPECT_EQ(start.locations.commandLine, "/CX");
    }
}

}  // namespace
}  // namespace horvil
