// The summary of a results folder over the fixture folder testdata/results:
// a shared database with lines of several machines and sites (one machine
// run twice, a run without an identifier, a torn line and a line one value
// short), a subfolder written by other machines with a database of another
// spelling, and the reports the lines name.
#include "app/results_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/machine_command.h"
#include "app/pc_command_line.h"
#include "app/summary_command.h"
#include "app/summary_output.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// The folder is found from this source file's own path as the compiler was given it. When that
// path is relative, the tests have to run from the directory it is relative to.
fs::path Testdata() {
    return fs::path(__FILE__).parent_path() / "testdata";
}

// A read that fails is recorded as a test failure and gives an empty summary, since there is no
// value to take from an error. The caller goes on running, so it has to expect a machine not to be
// found.
ResultsSummary FixtureSummary(const std::map<std::string, std::string>& profiles = {}) {
    auto summary = ReadResultsFolder(Testdata() / "results", profiles);
    EXPECT_TRUE(summary.ok()) << (summary.ok() ? "" : summary.error().text());
    return summary.ok() ? summary.value() : ResultsSummary{};
}

// The identifier is compared letter for letter, unlike the reader's own matching, so a lookup also
// pins the spelling the row kept. The pointer leads into the summary's vector: the summary must
// outlive it and its list must stay unchanged. An empty identifier finds the first run that has
// none.
const MachineSummary* Machine(const ResultsSummary& summary, const std::string& identifier) {
    for (const MachineSummary& machine : summary.machines) {
        if (machine.identifier == identifier) {
            return &machine;
        }
    }
    return nullptr;
}

TEST(ResultsSummary, PrintedTableMatchesItsGoldenText) {
    const std::string golden = ReadWholeFile(Testdata() / "summary_table.golden");
    // An empty golden text stops the test here, before a comparison that would say nothing about
    // the table.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(SummaryTableText(FixtureSummary()), golden);
}

TEST(ResultsSummary, EachMachineIsItsLatestRunWithItsCountOfRuns) {
    const ResultsSummary summary = FixtureSummary();
    EXPECT_EQ(summary.databases, 2);
    // The torn line and the line one value short.
    EXPECT_EQ(summary.damagedLines, 2);
    // Six machines: the run without an identifier is one of its own.
    ASSERT_EQ(summary.machines.size(), 6u);

    // Run first incomplete, then category One, then (in the other folder,
    // spelt otherwise) under option J: the last run counts; the site stays
    // what the earlier report said.
    const MachineSummary* frontDesk = Machine(summary, "front desk");
    // Stops the test before the pointer is used below.
    ASSERT_NE(frontDesk, nullptr);
    EXPECT_EQ(frontDesk->runs, 3);
    EXPECT_EQ(frontDesk->category, "none");
    EXPECT_EQ(frontDesk->finishFlag, "Complete");
    EXPECT_EQ(frontDesk->site, "Main Office");
    EXPECT_EQ(frontDesk->database.filename(), "HORVIL.DAT");
    // The report belongs to the latest run alone, while the site above was carried over from an
    // earlier one: a row can have a site and no report.
    EXPECT_TRUE(frontDesk->report.empty());

    // The five machines that ran once; with the front desk they make up the six.
    const struct {
        const char* identifier;
        const char* category;
        std::vector<std::string> failures;
        const char* site;
        const char* provider;
    } cases[] = {
        {"Lab PC 3",
         "Three",
         {"5 CMOS Roll", "6 BIOS Roll", "11 Restart repair"},
         "Lab <North> & \"Annex\"",
         "Central Computing"},
        {"Back office", "Four", {"9 BIOS Leap"}, "Town Hall, 2nd floor", "Town Services"},
        // Its report is not in the folder: no site.
        {"Server room", "Six", {"5 CMOS Roll", "6 BIOS Roll"}, "", ""},
        // The report's name matched without regard to case.
        {"Reception", "Five", {}, "Main Office", "Central Computing"},
        {"", "none", {}, "", ""},
    };
    for (const auto& c : cases) {
        const MachineSummary* machine = Machine(summary, c.identifier);
        ASSERT_NE(machine, nullptr) << c.identifier;
        EXPECT_EQ(machine->category, c.category) << c.identifier;
        EXPECT_EQ(machine->failures, c.failures) << c.identifier;
        EXPECT_EQ(machine->site, c.site) << c.identifier;
        EXPECT_EQ(machine->provider, c.provider) << c.identifier;
        EXPECT_EQ(machine->runs, 1) << c.identifier;
        EXPECT_EQ(machine->profile, "unknown") << c.identifier;
    }
}

TEST(ResultsSummary, ProfilesComeFromTheCallerOrTheMachineAroundTheDatabase) {
    const ResultsSummary given = FixtureSummary({{"Lab PC 3", "flag-thief"}});
    EXPECT_EQ(Machine(given, "Lab PC 3")->profile, "flag-thief");
    // A machine the caller's map does not name stays unknown, even when the map is not empty.
    EXPECT_EQ(Machine(given, "Reception")->profile, "unknown");

    // A database on a simulated machine's drive takes that machine's profile.
    TemporaryFolder folder("horvil-summary");
    PcCommand create;
    create.kind = PcCommand::Kind::create;
    create.machine = (folder.path() / "pc").string();
    create.profile = "carries-century";
    // The machine has to exist before the database is put on its drive: its profile is what the
    // reader is to find from the directories above the file.
    ASSERT_EQ(CreateMachineCommand(create), 0);
    const fs::path data = folder.path() / "pc" / "drives" / "C" / "Y2K";
    fs::create_directories(data);
    fs::copy_file(Testdata() / "results" / "Horvil.Dat", data / "Horvil.Dat");
    // No profiles are handed in and the folder read is the one above the machine, so the profile
    // can only come from the machine's directory.
    auto onMachine = ReadResultsFolder(folder.path());
    ASSERT_TRUE(onMachine.ok());
    // Without this check an empty list would pass the loop below with nothing compared.
    ASSERT_FALSE(onMachine.value().machines.empty());
    for (const MachineSummary& machine : onMachine.value().machines) {
        EXPECT_EQ(machine.profile, "carries-century") << machine.identifier;
    }
}

TEST(ResultsSummary, SetByHandAreCategoriesThreeAndSix) {
    for (const char* category : {"One", "Two", "Four", "Five", "none"}) {
        EXPECT_FALSE(MustBeSetByHand(category)) << category;
    }
    EXPECT_TRUE(MustBeSetByHand("Three"));
    EXPECT_TRUE(MustBeSetByHand("Six"));
}

TEST(SummarizeResults, AMissingFolderOrOneWithoutDatabaseIsOneLineAndStatusOne) {
    TemporaryFolder folder("horvil-summary");
    // The subfolder makes the search go down a level and still find no database.
    fs::create_directories(folder.path() / "empty" / "sub");
    const struct {
        fs::path path;
        const char* message;
    } cases[] = {
        {folder.path() / "absent", "horvil-pc summary: no results folder "},
        {folder.path() / "empty", "horvil-pc summary: no Horvil.Dat in "},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(SummarizeResults({c.path, {}, {}, {}}, out, errors), 1);
        EXPECT_EQ(out.str(), "");
        // Searching backwards from position 0 can only match at the start, so this tests a prefix;
        // the path that follows differs from run to run.
        EXPECT_EQ(errors.str().rfind(c.message, 0), 0u) << errors.str();
        // The first line break is also the last character, so there is exactly one line. With no
        // text at all both sides would wrap to the same value and agree; the prefix check above is
        // what catches that.
        EXPECT_EQ(errors.str().find('\n'), errors.str().size() - 1) << errors.str();
    }
}

TEST(SummarizeResults, WritesTheFormsAskedForAndTellsAFormItCannotWrite) {
    TemporaryFolder folder("horvil-summary");
    const std::string csv = (folder.path() / "summary.csv").string();
    const std::string html = (folder.path() / "summary.html").string();
    std::ostringstream out;
    std::ostringstream errors;
    ASSERT_EQ(SummarizeResults({Testdata() / "results", csv, html, {}}, out, errors), 0);
    // Forms written to files leave the table on standard output as it was.
    EXPECT_EQ(out.str(), SummaryTableText(FixtureSummary()));
    EXPECT_EQ(ReadWholeFile(csv), SummaryCsvText(FixtureSummary()));
    EXPECT_EQ(ReadWholeFile(html), SummaryHtmlText(FixtureSummary()));

    // "-" puts the form in place of the table.
    std::ostringstream csvOut;
    ASSERT_EQ(SummarizeResults({Testdata() / "results", "-", {}, {}}, csvOut, errors), 0);
    EXPECT_EQ(csvOut.str(), SummaryCsvText(FixtureSummary()));

    std::ostringstream failedErrors;
    // The folder "no" is never made, so the file cannot be opened.
    const std::string nowhere = (folder.path() / "no" / "such.html").string();
    EXPECT_EQ(SummarizeResults({Testdata() / "results", {}, nowhere, {}}, out, failedErrors), 1);
    EXPECT_EQ(failedErrors.str(), "horvil-pc summary: cannot write " + nowhere + "\n");
}

TEST(SummaryOutput, CsvQuotesWhatNeedsQuotingAndEndsLinesWithCrLf) {
    const std::string csv = SummaryCsvText(FixtureSummary());
    EXPECT_EQ(csv.rfind("Machine,Institution,Site,Provider,Profile,Category,", 0), 0u);
    // The inner quotes are doubled and the field's closing quote follows, which gives three in a
    // row after Annex.
    EXPECT_NE(csv.find(",\"Lab <North> & \"\"Annex\"\"\",Central Computing,unknown,Three,"),
              std::string::npos);
    // Quoted for its comma alone.
    EXPECT_NE(csv.find(",\"Town Hall, 2nd floor\","), std::string::npos);
    // Only the Server room's list ends after test 6; that of Lab PC 3 goes on with test 11. The
    // names are joined by semicolons, so the list needs no quotes.
    EXPECT_NE(csv.find(",5 CMOS Roll; 6 BIOS Roll,yes,"), std::string::npos);
    std::size_t lines = 0;
    // Counts every line feed and checks the character before it, so a bare one anywhere in the
    // text fails.
    for (std::size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1)) {
        EXPECT_EQ(csv[at - 1], '\r');
        ++lines;
    }
    EXPECT_EQ(lines, 7u);  // the header and six machines
}

TEST(SummaryOutput, PageEscapesAllTextAndFetchesNothing) {
    ResultsSummary summary = FixtureSummary();
    // The fixture has markup in a site only; this puts some in an identifier too, with single
    // quotes, which the site lacks.
    summary.machines.front().identifier = "<script>alert('x')</script>";
    const std::string html = SummaryHtmlText(summary);
    EXPECT_NE(html.find("Lab &lt;North&gt; &amp; &quot;Annex&quot;"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
    // The first two would be unescaped text from the summary; the rest are ways for a page to run
    // or load something.
    for (const char* outside :
         {"<script", "<North>", "http:", "https:", "src=", "href=", "url(", "@import", "<link"}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    // One bar per category, its height by the count: the largest (one
    // machine each here) is the chart's full height.
    std::size_t bars = 0;
    for (std::size_t at = html.find("<rect class=\"bar\""); at != std::string::npos;
         at = html.find("<rect class=\"bar\"", at + 1)) {
        ++bars;
    }
    // Six categories and "none": a category without machines still has its bar.
    EXPECT_EQ(bars, 7u);
    // A bar's top and height add up to the base line at 200: 20 + 180 for the largest, 200 + 0 for
    // an empty one.
    EXPECT_NE(html.find("y=\"20\" width=\"56\" height=\"180\""), std::string::npos);
    EXPECT_NE(html.find("y=\"200\" width=\"56\" height=\"0\""), std::string::npos);  // Two
}

TEST(SummaryOutput, CountsPerCategoryAndSite) {
    const ResultsSummary summary = FixtureSummary();
    // Categories without machines are listed with 0, and the counts add up to the six machines.
    // The two under "none" are the front desk, whose last run was under option J, and the run
    // without an identifier.
    const std::vector<std::pair<std::string, int>> categories = {
        {"One", 0}, {"Two", 0}, {"Three", 1}, {"Four", 1}, {"Five", 1}, {"Six", 1}, {"none", 2}};
    EXPECT_EQ(CategoryCounts(summary), categories);
    // Main Office counts the front desk, by its carried-over site, and Reception. The Server room
    // and the run without an identifier have an empty site and are counted together as "unknown".
    const std::vector<std::pair<std::string, int>> sites = {{"Lab <North> & \"Annex\"", 1},
                                                            {"Main Office", 2},
                                                            {"Town Hall, 2nd floor", 1},
                                                            {"unknown", 2}};
    EXPECT_EQ(SiteCounts(summary), sites);
}

}  // namespace
}  // namespace horvil::app
