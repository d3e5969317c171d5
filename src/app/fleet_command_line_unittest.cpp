// horvil-pc fleet's command line: the fleet file, -j and --machines reach the
// command; a count of machines that is no whole number above 0, or a DOS
// command tail, is refused with exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pc_command_line.h"

namespace horvil::app {
namespace {

// Puts the program name in front as argv[0], so a case lists only what follows it. The pointers in
// argv point into `arguments`, so they are gathered after the insert, which can move the strings.
std::variant<PcCommand, PcCommandLineEnd> Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "horvil-pc");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return ParsePcCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(FleetCommandLine, TakesTheFileTheJobsAndTheMachinesFolder) {
    struct Case {
        std::vector<std::string> arguments;
        int jobs;
        std::string machines;
    };
    // Without -j the count arrives as 0. A typed 0 is refused (see the next test), so 0 in the
    // command stands for no count given. The last case puts options on both sides of the file
    // name.
    const Case cases[] = {
        {{"fleet", "lab.toml"}, 0, ""},
        {{"fleet", "lab.toml", "-j", "4"}, 4, ""},
        {{"fleet", "--jobs", "1", "lab.toml", "--machines", "/srv/pcs"}, 1, "/srv/pcs"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<PcCommand>(parsed)) << c.arguments.size();
        const auto& command = std::get<PcCommand>(parsed);
        EXPECT_EQ(command.kind, PcCommand::Kind::fleet);
        EXPECT_EQ(command.fleetFile, "lab.toml");
        EXPECT_EQ(command.jobs, c.jobs);
        EXPECT_EQ(command.machinesFolder, c.machines);
    }
}

TEST(FleetCommandLine, RefusesABadCountNoFileAndATail) {
    // One fault in each: no file, a count of 0, a count in letters, -j with nothing after it, and
    // a tail after --.
    const std::vector<std::vector<std::string>> cases = {
        {"fleet"},
        {"fleet", "lab.toml", "-j", "0"},
        {"fleet", "lab.toml", "-j", "many"},
        {"fleet", "lab.toml", "-j"},
        {"fleet", "lab.toml", "--", "/C"},
    };
    for (const auto& arguments : cases) {
        const auto parsed = Parse(arguments);
        ASSERT_TRUE(std::holds_alternative<PcCommandLineEnd>(parsed)) << arguments.back();
        EXPECT_EQ(std::get<PcCommandLineEnd>(parsed).exitCode, 2) << arguments.back();
        // rfind from position 0 can match only at the start, so this checks the prefix of the
        // message.
        EXPECT_EQ(std::get<PcCommandLineEnd>(parsed).text.rfind("horvil-pc: ", 0), 0u)
            << std::get<PcCommandLineEnd>(parsed).text;
    }
}

}  // namespace
}  // namespace horvil::app
