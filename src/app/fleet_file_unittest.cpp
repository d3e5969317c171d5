// The fleet file: what a good one gives, and one line naming the key for
// each way a file can be wrong.
#include "app/fleet_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/fleet_command.h"
#include "app/fleet_progress.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

using test_support::TemporaryFolder;

// The key script is written before each test because ReadFleet refuses a `keys` path that names no
// existing file. The folder stands for the one that holds the fleet file.
class FleetFileTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(folder_.path() / "pc1.keys") << "key Enter\n"; }
    platform::TextResult<Fleet> Read(const std::string& text) {
        return ReadFleet(text, folder_.path());
    }
    TemporaryFolder folder_;
};

TEST_F(FleetFileTest, ReadsEveryKeyAndFillsTheDefaults) {
    // The options are in single quotes, a TOML literal string, so the backslash stands for itself.
    // No roms/bios.bin is written: the reader only joins that path and does not look for the file.
    const auto fleet = Read(R"(
[results]
folder = "shared"
drive = "f:"

[[machine]]
name = "pc1"
profile = "no-century-logic"
date = "1999-12-31"
time = "23:58:00"
site = "North Wing"
options = '/CQZMF:\'
keys = "pc1.keys"
rom = "roms/bios.bin"

[[machine]]
name = "pc_2-b"
)");
    ASSERT_TRUE(fleet) << fleet.error().text();
    EXPECT_EQ(fleet.value().resultsFolder, folder_.path() / "shared");
    // The file says "f:": the colon is dropped and the letter raised to upper case.
    EXPECT_EQ(fleet.value().resultsDrive, 'F');
    ASSERT_EQ(fleet.value().machines.size(), 2u);
    const FleetMachine& first = fleet.value().machines[0];
    EXPECT_EQ(first.name, "pc1");
    EXPECT_EQ(first.profile, "no-century-logic");
    EXPECT_EQ(first.date, "1999-12-31");
    EXPECT_EQ(first.time, "23:58:00");
    EXPECT_EQ(first.site, "North Wing");
    EXPECT_EQ(first.options, "/CQZMF:\\");
    EXPECT_EQ(first.keys, folder_.path() / "pc1.keys");
    EXPECT_EQ(first.rom, folder_.path() / "roms" / "bios.bin");
    const FleetMachine& second = fleet.value().machines[1];
    // Pins the name of the default profile, so a change of sim::kDefaultProfileName shows up here.
    EXPECT_EQ(second.profile, "repairs-on-restart");
    EXPECT_EQ(second.options, "/CZMF:\\");  // the results drive of the fleet
    EXPECT_FALSE(second.date || second.time || second.site || second.keys || second.rom);
}

// Each text is built from good pieces with one fault put in, and the expected error is only the
// start of the message, so the wording after it may change.
TEST_F(FleetFileTest, RefusesABadFileWithALineNamingTheKey) {
    const std::string results = "[results]\nfolder = \"r\"\n";
    // Has to stand last in a text that appends a key, because a TOML key belongs to the table
    // header above it: `results + machine + "date = ..."` sets the date of machine 1. For the same
    // reason "colour" and "machine" as top-level keys go in front of every header.
    const std::string machine = "[[machine]]\nname = \"pc1\"\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // Some values are well formed but out of range: 1999 is no leap year, so 1999-02-29 does not
    // exist, and 24:00:00 is past the last hour. In the site and options cases the escapes reach
    // TOML as backslash sequences, and its parser makes the line breaks.
    const Case cases[] = {
        {"[results\n", "line 1"},
        {machine, "key results is missing"},
        {"results = 3\n" + machine, "key results wants a table"},
        {"[results]\n" + machine, "key results.folder is missing"},
        {"[results]\nfolder = 7\n" + machine, "key results.folder wants a text"},
        {"[results]\nfolder = \"\"\n" + machine, "key results.folder is empty"},
        {"[results]\nfolder = \"r\"\nspeed = 2\n" + machine,
         "key results.speed is not a fleet setting"},
        {"[results]\nfolder = \"r\"\ndrive = \"C\"\n" + machine, "key results.drive wants a drive"},
        {"[results]\nfolder = \"r\"\ndrive = \"DE\"\n" + machine,
         "key results.drive wants a drive"},
        {results, "key machine is missing"},
        {"machine = \"pc1\"\n" + results, "key machine wants [[machine]] tables"},
        {"colour = \"red\"\n" + results + machine, "key colour is not a fleet setting"},
        {results + "[[machine]]\nprofile = \"carries-century\"\n",
         "key machine[1].name is missing"},
        {results + machine + "[[machine]]\nname = \"../pc\"\n",
         "key machine[2].name wants letters"},
        {results + machine + "[[machine]]\nname = \"pc1\"\n", "key machine[2].name repeats"},
        {results + machine + "colour = \"red\"\n", "key machine[1].colour is not a fleet setting"},
        {results + machine + "profile = \"fast\"\n", "key machine[1].profile names no profile"},
        {results + machine + "rom = 1\n", "key machine[1].rom wants a text"},
        {results + machine + "date = \"1999-02-29\"\n", "key machine[1].date wants a date"},
        {results + machine + "date = 1999-12-31\n", "key machine[1].date wants a text"},
        {results + machine + "time = \"24:00:00\"\n", "key machine[1].time wants a time"},
        {results + machine + "site = \"a\\nb\"\n", "key machine[1].site is more than one line"},
        {results + machine + "options = \"/C\\r\\n\"\n",
         "key machine[1].options is more than one line"},
        {results + machine + "keys = \"none.keys\"\n", "key machine[1].keys names no file"},
    };
    for (const Case& c : cases) {
        const auto fleet = Read(c.text);
        ASSERT_FALSE(fleet) << c.text;
        // A match at position 0 means the message starts with the expected text.
        EXPECT_EQ(fleet.error().text().rfind(c.error, 0), 0u)
            << c.text << "\ngave: " << fleet.error().text();
        // Holds for TOML syntax errors too, whose description comes from the parser.
        EXPECT_EQ(fleet.error().text().find('\n'), std::string::npos) << fleet.error().text();
    }
}

// The path goes in front of the message that ReadFleet gives, here for a file without machines. A
// file that cannot be opened is an error as well, not an empty fleet.
TEST_F(FleetFileTest, AFileNamesItselfInItsError) {
    const fs::path path = folder_.path() / "fleet.toml";
    std::ofstream(path) << "[results]\nfolder = \"r\"\n";
    const auto fleet = ReadFleetFile(path);
    ASSERT_FALSE(fleet);
    EXPECT_EQ(fleet.error().text(), path.string() +
                                        ": key machine is missing (one [[machine]] "
                                        "table for each machine)");
    EXPECT_FALSE(ReadFleetFile(folder_.path() / "absent.toml"));
}

// The extension is replaced by .d, or added where there is none; a folder given by the option is
// taken as it stands.
TEST(FleetMachinesFolder, IsBesideTheFleetFileUnlessNamed) {
    EXPECT_EQ(MachinesFolderOf("/srv/y2k/lab.toml", ""), fs::path("/srv/y2k/lab.d"));
    EXPECT_EQ(MachinesFolderOf("lab", ""), fs::path("lab.d"));
    EXPECT_EQ(MachinesFolderOf("/srv/lab.toml", "/var/pcs"), fs::path("/var/pcs"));
}

// The replaced line keeps its own ending, be it CRLF, LF or none, and a second Site line stays
// untouched. An added line ends in CRLF, and a last line without an ending is closed with CRLF
// first, or the two would run together.
TEST(FleetSiteLine, ReplacesTheFirstSiteLineOrAddsOne) {
    EXPECT_EQ(WithSiteLine("Provider=P\r\nSite=Old\r\nSite=Second\r\n", "New"),
              "Provider=P\r\nSite=New\r\nSite=Second\r\n");
    EXPECT_EQ(WithSiteLine("Site=Old\nX=1\n", "New"), "Site=New\nX=1\n");
    EXPECT_EQ(WithSiteLine("Site=Old", "New"), "Site=New");
    EXPECT_EQ(WithSiteLine("Provider=P", "New"), "Provider=P\r\nSite=New\r\n");
    EXPECT_EQ(WithSiteLine("", "New"), "Site=New\r\n");
    // Only a line that begins with the key is the site's.
    EXPECT_EQ(WithSiteLine("The Site= line\r\n", "New"), "The Site= line\r\nSite=New\r\n");
}

// The word is taken from after the ">>>>>  Category " marker up to the next space. "Category Two:"
// in running text lacks the arrows, so it gives an empty category, as a blank screen does.
TEST(FleetScreenCategory, IsTheCategoryOfTheFinalBox) {
    EXPECT_EQ(CategoryOnScreen("| This Computer Is |\n|  >>>>>  Category Three  <<<<<  |\n"),
              "Three");
    EXPECT_EQ(CategoryOnScreen("Category Two:  The date is repaired"), "");
    EXPECT_EQ(CategoryOnScreen(""), "");
}

// The columns are as wide as their longest entry plus two spaces: "long-name-pc" has 12
// characters, so the next column starts at 14. An exit status of -1, for a machine that did not
// run, and an empty category both show as "-". The statuses 3 and -1 both count as failed.
TEST(FleetOutcomeTable, ShowsEachMachineAndCountsTheFailed) {
    std::ostringstream out;
    PrintFleetOutcomes({{"pc1", "carries-century", 0, "One", "completed"},
                        {"long-name-pc", "no-century-logic", 3, "", "key script failed"},
                        {"pc3", "clamps-year", -1, "", "could not be made"}},
                       out);
    EXPECT_EQ(out.str(),
              "machine       profile           exit  category  result\n"
              "pc1           carries-century   0     One       completed\n"
              "long-name-pc  no-century-logic  3     -         key script failed\n"
              "pc3           clamps-year       -     -         could not be made\n"
              "3 machines: 1 completed, 2 failed\n");
}

TEST(FleetProgressBar, FillsByTheMachinesDone) {
    using std::chrono::seconds;
    // The arguments are the total, done, running, failed and the time elapsed. The bar has 30
    // cells, so 4 of 8 fills 15 of them, and 125 seconds read as 2:05.
    EXPECT_EQ(FleetProgress::BarText(8, 0, 3, 0, seconds(5)),
              "[------------------------------] 0/8 done, 3 running, 0 failed, 0:05");
    EXPECT_EQ(FleetProgress::BarText(8, 4, 2, 1, seconds(125)),
              "[###############---------------] 4/8 done, 2 running, 1 failed, 2:05");
    EXPECT_EQ(FleetProgress::BarText(3, 3, 0, 0, seconds(0)),
              "[##############################] 3/3 done, 0 running, 0 failed, 0:00");
}

// With false for the terminal, each event is a line of its own and neither Tick nor Finish adds
// any text. A failed machine counts as done too, hence 1/2 done along with 1 failed.
TEST(FleetProgressLines, AreOneLineForEachStartAndEndOffATerminal) {
    std::ostringstream out;
    FleetProgress progress(out, false, 2);
    progress.Started("pc1");
    progress.Ended("pc1", false, "key script failed");
    progress.Tick();
    progress.Finish();
    EXPECT_EQ(out.str(), "pc1: started\npc1: key script failed (1/2 done, 1 failed, 0:00)\n");
}

}  // namespace
}  // namespace horvil::app
