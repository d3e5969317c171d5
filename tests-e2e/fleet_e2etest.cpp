// `horvil-pc fleet` as a user runs it: a few machines on two profiles made
// beside the fleet file, run in parallel, each appending its line to the one
// shared Horvil.Dat; a machine whose key script fails does not stop the
// others but makes the fleet fail; one machine at a time and four at once
// give the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "program_run.h"
#include "terminal_session.h"

namespace horvil::e2e {
namespace {

constexpr std::size_t kDatabaseValues = 33;
constexpr std::size_t kReportField = 31;  // "Category Report": the order of the stores

constexpr const char* kFleet = R"(
[results]
folder = "shared"

[[machine]]
name = "pc1"
date = "1999-12-31"
time = "23:58:00"
site = "North Wing"

[[machine]]
name = "pc2"
profile = "no-century-logic"
date = "1999-12-31"
time = "23:58:30"

[[machine]]
name = "pc3"
profile = "no-century-logic"
date = "1999-12-31"
time = "23:57:00"

# The login waits for keys the script never gives.
[[machine]]
name = "pc4"
options = '/CQZMD:\'
keys = "never.keys"
)";

// The values of a database line ("v1", ... "v33" CR LF), or none when the
// line is not whole.
std::optional<std::vector<std::string>> ValuesOf(const std::string& line) {
    if (line.size() < 4 || line.front() != '"' || line.substr(line.size() - 3) != "\"\r\n") {
        return std::nullopt;
    }
    std::vector<std::string> values;
    const std::string inner = line.substr(1, line.size() - 4);
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = inner.find("\", \"", at);
        values.push_back(inner.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) {
            break;
        }
        at = next + 4;
    }
    return values;
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? end : end + 2 - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 2;
    }
    return lines;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

struct FleetRun {
    ProgramResult result;
    std::vector<std::string> table;   // the outcome rows, in the fleet's order
    std::vector<std::string> values;  // every database line but its report name, sorted
};

FleetRun RunFleet(const fs::path& folder, const std::string& jobs) {
    std::ofstream(folder / "fleet.toml") << kFleet;
    std::ofstream(folder / "never.keys") << "expect Nothing of the kind\n";
    FleetRun run;
    run.result =
        RunProgram({HORVIL_PC_PROGRAM, "fleet", (folder / "fleet.toml").string(), "-j", jobs},
                   {{"HORVIL_DIST_DIR", HORVIL_SOURCE_DIST}});
    for (const std::string name : {"pc1 ", "pc2 ", "pc3 ", "pc4 "}) {
        const auto rows = LinesStarting(run.result.out, name);
        // The progress line ("pc1: ...") does not begin with the name and a blank.
        EXPECT_EQ(rows.size(), 1u) << run.result.out;
        run.table.push_back(rows.empty() ? "" : rows.front());
    }
    const auto database = FindIgnoringCase(folder / "shared", "HORVIL.DAT");
    EXPECT_TRUE(database) << run.result.out;
    if (!database) {
        return run;
    }
    const auto lines = CrLfLines(ReadWholeFile(*database));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto values = ValuesOf(lines[i]);
        EXPECT_TRUE(values && values->size() == kDatabaseValues) << "torn line: " << lines[i];
        if (values && values->size() == kDatabaseValues) {
            (*values)[kReportField - 1].clear();
            std::string joined;
            for (const auto& value : *values) {
                joined += value + "|";
            }
            run.values.push_back(joined);
        }
    }
    std::sort(run.values.begin(), run.values.end());
    return run;
}

TEST(Fleet, RunsEveryMachineOnOneResultsDriveAndFailsWhenOneDoes) {
    TemporaryFolder folder;
    const FleetRun run = RunFleet(folder.path(), "4");
    EXPECT_EQ(run.result.exitCode(), 1) << run.result.out << run.result.err;

    // pc1 to pc3 completed, each with its line in the one shared database;
    // pc4 stopped at the login and wrote none.
    ASSERT_EQ(run.values.size(), 3u) << run.result.out;
    for (const auto& line : run.values) {
        EXPECT_NE(line.find("Complete|Normal Program completion|"), std::string::npos) << line;
    }
    const std::string table =
        run.table[0] + "\n" + run.table[1] + "\n" + run.table[2] + "\n" + run.table[3] + "\n";
    EXPECT_EQ(table,
              "pc1      repairs-on-restart  0     Two       completed\n"
              "pc2      no-century-logic    0     Three     completed\n"
              "pc3      no-century-logic    0     Three     completed\n"
              "pc4      repairs-on-restart  3     -         key script failed\n");
    EXPECT_NE(run.result.out.find("4 machines: 3 completed, 1 failed\n"), std::string::npos)
        << run.result.out;
    // Not a terminal: plain lines, no bar redrawn in place.
    EXPECT_EQ(run.result.out.find('\r'), std::string::npos);
    EXPECT_EQ(LinesStarting(run.result.out, "pc4: key script failed").size(), 1u) << run.result.out;

    // The machines stand beside the fleet file with the shared folder as D:,
    // the site of pc1 in its settings, three reports in the shared folder.
    for (const std::string name : {"pc1", "pc2", "pc3", "pc4"}) {
        EXPECT_TRUE(fs::exists(folder.path() / "fleet.d" / name / "machine.toml")) << name;
    }
    const std::string settings =
        ReadWholeFile(folder.path() / "fleet.d" / "pc1" / "drives" / "C" / "Y2K" / "Horvil.Ini");
    EXPECT_NE(settings.find("\nSite=North Wing\r\n"), std::string::npos) << settings;
    std::size_t reports = 0;
    for (const auto& name : FileNamesIn(folder.path() / "shared")) {
        reports += name.size() > 4 && name.substr(name.size() - 4) == ".Rpt" ? 1 : 0;
    }
    EXPECT_EQ(reports, 3u);
    EXPECT_TRUE(FindIgnoringCase(folder.path() / "shared", "Y2KATAAA.RPT"));
}

TEST(Fleet, OneMachineAtATimeGivesWhatFourAtOnceGive) {
    TemporaryFolder one;
    TemporaryFolder four;
    const FleetRun serial = RunFleet(one.path(), "1");
    const FleetRun parallel = RunFleet(four.path(), "4");
    EXPECT_EQ(serial.result.exitCode(), 1);
    EXPECT_EQ(parallel.result.exitCode(), 1);
    EXPECT_EQ(serial.table, parallel.table);
    EXPECT_EQ(serial.values.size(), 3u);
    EXPECT_EQ(serial.values, parallel.values);
}

TEST(Fleet, ABadFleetFileStopsBeforeAnyMachineIsMade) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "fleet.toml")
        << "[results]\nfolder = \"shared\"\n[[machine]]\nname = \"pc1\"\nprofile = \"fast\"\n";
    const ProgramResult result =
        RunProgram({HORVIL_PC_PROGRAM, "fleet", (folder.path() / "fleet.toml").string()});
    EXPECT_EQ(result.exitCode(), 2);
    EXPECT_EQ(result.err, "horvil-pc: " + (folder.path() / "fleet.toml").string() +
                              ": key machine[1].profile names no profile: \"fast\" (horvil-pc "
                              "profiles lists them)\n");
    EXPECT_FALSE(fs::exists(folder.path() / "fleet.d"));
    EXPECT_FALSE(fs::exists(folder.path() / "shared"));
}

TEST(Fleet, OnATerminalShowsOneBarRedrawnInPlace) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "never.keys") << "expect Nothing of the kind\n";
    std::ofstream(folder.path() / "fleet.toml")
        << "[results]\nfolder = \"shared\"\n"
           "[[machine]]\nname = \"pc1\"\nprofile = \"carries-century\"\n"
           "date = \"1999-12-31\"\ntime = \"23:58:00\"\n"
           "[[machine]]\nname = \"pc2\"\noptions = '/CQZMD:\\'\nkeys = \"never.keys\"\n";
    auto environment = UserTerminalEnvironment(folder.path());
    environment.push_back({"HORVIL_DIST_DIR", HORVIL_SOURCE_DIST});
    auto session = StartOnTerminal(
        {HORVIL_PC_PROGRAM, "fleet", (folder.path() / "fleet.toml").string(), "-j", "2"},
        environment);
    session->StartCapture();
    const auto status = session->WaitForExit(PtySession::Milliseconds(120000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string bytes = session->TakeCaptured();
    EXPECT_NE(bytes.find("\r[------------------------------] 0/2 done, 1 running, 0 failed"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find("pc1: started"), std::string::npos) << bytes;
    // The bar's last drawing stays on its line, the table below it.
    EXPECT_TRUE(
        session->ScreenContains("[##############################] 2/2 done, 0 running, 1 failed"));
    EXPECT_TRUE(session->ScreenContains("pc1      carries-century     0     One       completed"));
    EXPECT_TRUE(
        session->ScreenContains("pc2      repairs-on-restart  3     -         key script failed"));
    EXPECT_TRUE(session->ScreenContains("2 machines: 1 completed, 1 failed"));
}

}  // namespace
}  // namespace horvil::e2e
