// horvil-pc's command line: a wrong host option is one clear line and the
// usage, exit status 2; a good one reaches the command untouched.
#include "app/pc_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace horvil::app {
namespace {

// The name goes in front as argv[0], so a case lists just what a user types after it. The result
// can outlive the argument strings because both of its alternatives hold their text as
// std::string.
std::variant<PcCommand, PcCommandLineEnd> Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "horvil-pc");
    std::vector<const char*> argv;
    // The pointers are taken only once the insert is done: it shifts the strings and may
    // reallocate, which would leave earlier c_str() results dangling.
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    // No null pointer closes this array, unlike the one main receives, so parsing has to stop by
    // argc. An empty case gives argc 1.
    return ParsePcCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct BadOptionCase {
    std::vector<std::string> arguments;
    // For a bad value this is its option, for a missing operand the operand's name, such as
    // MACHINE.
    std::string named;  // what the error line must mention
};

class BadHostOptionTest : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadHostOptionTest, OneLineAndTheUsageWithExitTwo) {
    const auto parsed = Parse(GetParam().arguments);
    // An ASSERT, since std::get on the other alternative would throw instead of reporting a plain
    // failure.
    ASSERT_TRUE(std::holds_alternative<PcCommandLineEnd>(parsed));
    const auto& end = std::get<PcCommandLineEnd>(parsed);
    EXPECT_EQ(end.exitCode, 2);
    const auto lineEnd = end.text.find('\n');
    // Stops here without a line end, because substr from npos further down would throw.
    ASSERT_NE(lineEnd, std::string::npos);
    const std::string line = end.text.substr(0, lineEnd);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(line.rfind("horvil-pc: ", 0), 0u) << line;
    EXPECT_NE(line.find(GetParam().named), std::string::npos) << line;
    EXPECT_LT(line.size(), 100u) << line;
    // A blank line, then the usage.
    EXPECT_EQ(end.text.substr(lineEnd, 2), "\n\n");
    // The search starts at the end of the error line, so the word there could not stand in for the
    // usage.
    EXPECT_NE(end.text.find("Usage: horvil-pc", lineEnd), std::string::npos) << end.text;
}

// A case with several options has just one bad, and that one must be named. 1999 and 1900 have no
// 29 February (1900 divides by 100 but not by 400), while 2000 has one, so beside 2000-02-29 the
// fault is the time 24:00:00. "inf" and "nan" are texts that number parsers commonly accept, and
// NaN makes every ordered comparison false, so a check that only asks "too small or too large"
// would let it through. An option that belongs to another subcommand is refused too, as --json is
// for show.
INSTANTIATE_TEST_SUITE_P(
    PcCommandLine, BadHostOptionTest,
    ::testing::Values(
        BadOptionCase{{}, "subcommand"}, BadOptionCase{{"frob"}, "frob"},
        BadOptionCase{{"create"}, "MACHINE"},
        BadOptionCase{{"create", "pc", "--date", "1999-3-12"}, "--date"},
        BadOptionCase{{"create", "pc", "--time", "25:00"}, "--time"},
        BadOptionCase{{"create", "pc", "--date", "1999-02-29"}, "--date"},
        BadOptionCase{{"clock", "pc", "--date", "1900-02-29", "--time", "00:00:00"}, "--date"},
        BadOptionCase{{"clock", "pc", "--date", "2000-13-01", "--time", "00:00:00"}, "--date"},
        BadOptionCase{{"clock", "pc", "--date", "2000-02-29", "--time", "24:00:00"}, "--time"},
        BadOptionCase{{"create", "pc", "--time", "12:60:00"}, "--time"},
        BadOptionCase{{"create", "pc", "--map", "C=/tmp"}, "--map"},
        BadOptionCase{{"create", "pc", "--profile"}, "--profile"},
        BadOptionCase{{"clock", "pc", "--date", "2000-01-01"}, "--time"},
        BadOptionCase{{"install", "pc"}, "DOSDIR"},
        BadOptionCase{{"show", "pc", "--frobnicate"}, "--frobnicate"},
        BadOptionCase{{"show", "pc", "--", "/C"}, "--"},
        BadOptionCase{{"run", "pc", "--max-boots", "0"}, "--max-boots"},
        BadOptionCase{{"run", "pc", "--max-boots", "many"}, "--max-boots"},
        BadOptionCase{{"run", "pc", "--speed", "-1"}, "--speed"},
        BadOptionCase{{"run", "pc", "--speed", "inf"}, "--speed"},
        BadOptionCase{{"run", "pc", "--speed", "nan"}, "--speed"},
        BadOptionCase{{"run", "pc", "--speed", "1e18"}, "--speed"},
        BadOptionCase{{"run", "pc", "--speed", "1e-300"}, "--speed"},
        BadOptionCase{{"boot", "pc", "--sound", "loud"}, "--sound"},
        BadOptionCase{{"run", "pc", "--sound", "log:"}, "--sound"},
        BadOptionCase{{"run", "pc", "--sound", "wav:"}, "--sound"},
        BadOptionCase{{"show", "pc", "--json"}, "--json"},
        BadOptionCase{{"run", "pc", "--settings"}, "--settings"},
        BadOptionCase{{"run", "pc", "--env", "NOEQUALS"}, "--env"},
        BadOptionCase{{"run", "pc", "--keys", "/nonexistent/keys.txt"}, "--keys"},
        BadOptionCase{{"command", "pc"}, "command line"},
        BadOptionCase{{"command", "pc", "--"}, "command line"},
        BadOptionCase{{"command", "--", "DATE"}, "MACHINE"}));

// Both ends are inclusive; 1e-300 and 1e18 among the bad cases lie outside them.
TEST(PcCommandLineTest, SpeedTakesTheEndsOfItsRangeAndMeansRealTime) {
    for (const auto& [text, speed] : {std::pair{"0.001", 0.001}, std::pair{"1000000", 1e6}}) {
        const auto parsed = Parse({"run", "pc", "--speed", text});
        ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed)) << text;
        EXPECT_EQ(std::get<PcCommand>(parsed).run.speed, speed);
        // No option here asks for real time: giving a speed is enough to move the choice away from
        // automatic.
        EXPECT_EQ(std::get<PcCommand>(parsed).run.time, TimeChoice::realTime);
    }
}

TEST(PcCommandLineTest, RunTakesItsOptionsAndTheTailAfterTheDashes) {
    // The second "=" of A=B=C belongs to the value. After the lone "--" nothing is read as an
    // option, so --odd passes although the parser knows no such option.
    const auto parsed = Parse({"run", "pc", "--headless", "--max-boots", "3", "--env", "A=B=C",
                               "--cwd", "A:\\", "--", "/C", "--odd", "REPORT1.RPT"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed));
    const auto& command = std::get<PcCommand>(parsed);
    EXPECT_EQ(command.kind, PcCommand::Kind::run);
    EXPECT_EQ(command.machine, "pc");
    EXPECT_TRUE(command.run.headless);
    EXPECT_EQ(command.run.maxBoots, 3);
    EXPECT_EQ(command.run.environment, std::vector<std::string>{"A=B=C"});
    EXPECT_EQ(command.run.startDirectory, "A:\\");
    // The three arguments are joined by single spaces, and the "--" itself is dropped.
    EXPECT_EQ(command.run.commandTail, "/C --odd REPORT1.RPT");
}

// Unlike run, which also parses without a tail, this subcommand is refused when nothing follows
// the dashes.
TEST(PcCommandLineTest, CommandTakesTheRunOptionsAndTheDosCommandLineAfterTheDashes) {
    const auto parsed = Parse({"command", "pc", "--headless", "--cwd", "C:\\", "--max-boots", "2",
                               "--", "PROBE.COM", "/Q", "--x"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed));
    const auto& command = std::get<PcCommand>(parsed);
    EXPECT_EQ(command.kind, PcCommand::Kind::command);
    EXPECT_EQ(command.machine, "pc");
    EXPECT_TRUE(command.run.headless);
    EXPECT_EQ(command.run.maxBoots, 2);
    EXPECT_EQ(command.run.startDirectory, "C:\\");
    EXPECT_EQ(command.run.commandTail, "PROBE.COM /Q --x");
}

TEST(PcCommandLineTest, SummaryAndSoundOptionsOfAHeadlessRunAndTheSettingsList) {
    const auto run = Parse({"boot", "pc", "--headless", "--json", "--sound", "log:/tmp/tones.txt"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(run));
    EXPECT_TRUE(std::get<PcCommand>(run).run.json);
    // The "log:" prefix stays in the stored value; with no path after it the option is refused.
    EXPECT_EQ(std::get<PcCommand>(run).run.sound, "log:/tmp/tones.txt");
    const auto plain = Parse({"run", "pc"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(plain));
    EXPECT_FALSE(std::get<PcCommand>(plain).run.json);

    // The vectors are spelled out because std::pair cannot deduce a type from a bare braced list.
    for (const auto& [arguments, settings] :
         {std::pair{std::vector<std::string>{"profiles", "--settings"}, true},
          std::pair{std::vector<std::string>{"profiles"}, false}}) {
        const auto parsed = Parse(arguments);
        ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed));
        EXPECT_EQ(std::get<PcCommand>(parsed).kind, PcCommand::Kind::profiles);
        EXPECT_EQ(std::get<PcCommand>(parsed).settings, settings);
    }
}

TEST(PcCommandLineTest, SummaryTakesItsFolderAndTheFormsToWrite) {
    // The "-" after --csv is taken as its value, not as an option.
    const auto parsed = Parse({"summary", "/srv/y2k", "--csv", "-", "--html", "out.html"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed));
    const auto& command = std::get<PcCommand>(parsed);
    EXPECT_EQ(command.kind, PcCommand::Kind::summary);
    EXPECT_EQ(command.resultsFolder, "/srv/y2k");
    // An empty optional never equals a string, so this also checks that the option was stored.
    EXPECT_EQ(command.csvFile, "-");
    EXPECT_EQ(command.htmlFile, "out.html");

    const auto plain = Parse({"summary", "dir"});
    ASSERT_TRUE(std::holds_alternative<PcCommand>(plain));
    EXPECT_FALSE(std::get<PcCommand>(plain).csvFile.has_value());
    EXPECT_FALSE(std::get<PcCommand>(plain).htmlFile.has_value());

    // Refused in turn: no folder, a tail after "--", and --csv without its file.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"summary"},
                                                      {"summary", "dir", "--", "/C"},
                                                      {"summary", "dir", "--csv"}}) {
        const auto refused = Parse(arguments);
        // The sizes 1, 4 and 3 differ, so the printed number tells which case failed.
        ASSERT_TRUE(std::holds_alternative<PcCommandLineEnd>(refused)) << arguments.size();
        EXPECT_EQ(std::get<PcCommandLineEnd>(refused).exitCode, 2);
    }
}

}  // namespace
}  // namespace horvil::app
