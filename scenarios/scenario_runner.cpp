// Runs every scenario (a folder's, or each case of a folder's table) as one
// test: its machine made, its runs carried out as `horvil-pc run` carries
// them out, then the checks the scenario names. A scenario file that cannot
// be read, and a suite without scenarios, are tests that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/machine_report.h"
#include "app/run_procedure.h"
#include "platform/sim/machine/machine.h"
#include "scenario.h"
#include "scenario_machine.h"
#include "testing/programs/host_folders.h"

namespace horvil::scenarios {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test_support::LinesOf;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// Both strings are cut at fixed places, so they must be written as in "1999-03-12" and "10:20:30",
// zeros included: the month is the two characters from 5, the day those from 8. No time zone
// enters; the result serves only to be compared with other moments made the same way.
sys_seconds MomentOf(const std::string& date, const std::string& time) {
    const year_month_day day{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    return sys_days(day) + hours(std::stoi(time.substr(0, 2))) +
           minutes(std::stoi(time.substr(3, 2))) + seconds(std::stoi(time.substr(6, 2)));
}

// The values of a results database line: "v1", "v2", ... as written; no
// value holds a double quote.
std::vector<std::string> DatabaseValues(std::string_view line) {
    // Each turn takes one quoted value and goes on behind its closing quote, so whatever stands
    // between values is skipped. In `"a", "b"` the quotes at 0 and 2 give a, and the search
    // resumes at 3. An empty pair of quotes still gives an empty value, which keeps later values
    // at the positions of their labels.
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = line.find('"', at)) != std::string_view::npos) {
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) {
            // An opening quote without its partner ends the reading; the cut-off value is dropped,
            // and the count of values in CheckDatabase shows it.
            break;
        }
        values.emplace_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return values;
}

// The labels of the results database's first line, separated by ", ".
std::vector<std::string> DatabaseLabels(std::string_view header) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    while (start <= header.size()) {
        // For the last label find gives npos, which min turns into the header's size. "Id, Date"
        // (8 characters) gives Id with end 2, then from 4 Date with end 8; start becomes 10 and
        // the loop ends.
        const std::size_t end = std::min(header.find(", ", start), header.size());
        labels.emplace_back(header.substr(start, end - start));
        start = end + 2;
    }
    return labels;
}

// Lines of `log` after their "date / time / " part.
std::vector<std::string> LoggedSteps(const std::vector<std::string>& log) {
    // One step comes out for each line, in the same order: CheckLog uses a step's position to find
    // its whole line.
    std::vector<std::string> steps;
    for (const std::string& line : log) {
        // The inner search finds the first separator, the outer one the second: in "d / t / step"
        // they are at 1 and 5, and the step begins at 8. Without any separator npos + 1 wraps to
        // 0, the outer search finds nothing either, and the line is kept whole.
        const auto second = line.find(" / ", line.find(" / ") + 1);
        steps.push_back(second == std::string::npos ? line : line.substr(second + 3));
    }
    return steps;
}

// Expectations rather than assertions, so that one run reports every text that is wrong.
void CheckScreen(const Scenario& s, const std::string& lastScreen) {
    for (const std::string& text : s.screenTexts) {
        EXPECT_NE(lastScreen.find(text), std::string::npos)
            << "not on the last screen: " << text << "\n"
            << lastScreen;
    }
    for (const std::string& text : s.screenAbsent) {
        EXPECT_EQ(lastScreen.find(text), std::string::npos)
            << "on the last screen: " << text << "\n"
            << lastScreen;
    }
}

// Call only when the scenario names a database. A failed assertion leaves this function but not
// the test, so the checks after it still run.
void CheckDatabase(const Scenario& s, const ScenarioMachine& pc) {
    const auto path = HostPathOf(pc, *s.database);
    ASSERT_TRUE(path) << "no results database " << *s.database;
    const auto lines = LinesOf(ReadWholeFile(*path));
    // The line of labels counts too: a database with one result has two lines.
    if (s.databaseLines) {
        EXPECT_EQ(static_cast<int>(lines.size()), *s.databaseLines);
    }
    // The labels come from the first line and the values from the last, so the fields are checked
    // against the newest result only.
    ASSERT_GE(lines.size(), 2u);
    const auto labels = DatabaseLabels(lines.front());
    const auto values = DatabaseValues(lines.back());
    // Labels and values are matched by position; equal counts also keep the index into the values
    // below within range.
    ASSERT_EQ(labels.size(), 33u);
    ASSERT_EQ(values.size(), 33u) << lines.back();
    for (const auto& [label, value] : s.fields) {
        const auto at = std::find(labels.begin(), labels.end(), label);
        ASSERT_NE(at, labels.end()) << "no field " << label;
        EXPECT_EQ(values[static_cast<std::size_t>(at - labels.begin())], value) << label;
    }
}

void CheckLog(const Scenario& s, const ScenarioMachine& pc) {
    const auto path = HostPathOf(pc, *s.log);
    ASSERT_TRUE(path) << "no log " << *s.log;
    const auto lines = LinesOf(ReadWholeFile(*path));
    const auto steps = LoggedSteps(lines);
    // The search never goes back, so one log line answers for one expected step at most. With A,
    // B, A logged, the expected steps A, A match the first and third lines, while B, A, B fails at
    // the second B.
    auto at = steps.begin();
    for (const std::string& step : s.logLines) {
        // A step, or a whole line with its date and time.
        at = std::find_if(at, steps.end(), [&](const std::string& logged) {
            // The reference is to the element inside steps, so its distance from the start is the
            // index of the whole line.
            return logged == step ||
                   lines[static_cast<std::size_t>(&logged - steps.data())] == step;
        });
        EXPECT_NE(at, steps.end()) << "not logged (in this order): " << step;
        // Nothing can follow a step that was not found, and the end must not be stepped past.
        if (at == steps.end()) {
            break;
        }
        ++at;
    }
    if (s.logSessions) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "**********          Starting New Session          **********"),
                  *s.logSessions);
    }
}

void CheckFiles(const Scenario& s, const ScenarioMachine& pc) {
    for (const ScenarioFile& file : s.contents) {
        const auto path = HostPathOf(pc, file.dosPath);
        EXPECT_TRUE(path) << file.dosPath << " is missing";
        // A missing file is reported above and passed over here, so that the remaining files are
        // still checked.
        if (path) {
            EXPECT_NE(ReadWholeFile(*path).find(file.text), std::string::npos)
                << file.dosPath << " does not hold: " << file.text;
        }
    }
    for (const std::string& path : s.absent) {
        EXPECT_FALSE(HostPathOf(pc, path)) << path << " is left";
    }
    for (const std::string& path : s.present) {
        EXPECT_TRUE(HostPathOf(pc, path)) << path << " is missing";
    }
}

void CheckCategory(const Scenario& s, const ScenarioMachine& pc, const std::string& lastScreen) {
    static const std::map<std::string, int> kNumbers = {{"One", 1},  {"Two", 2},  {"Three", 3},
                                                        {"Four", 4}, {"Five", 5}, {"Six", 6}};
    // An unknown category name stops here, before at() below would throw.
    ASSERT_TRUE(kNumbers.count(*s.category)) << *s.category;
    const std::string categoryText =
        ReadWholeFile(fs::path(std::getenv("HORVIL_DIST_DIR")) /
                      ("Y2Kat" + std::to_string(kNumbers.at(*s.category)) + ".Dat"));
    if (s.categoryOnScreen) {
        EXPECT_NE(lastScreen.find(">>>>>  Category " + *s.category + "  <<<<<"), std::string::npos)
            << lastScreen;
    }
    bool stored = false;
    for (const fs::path& place : {pc.machine / "drives" / "C" / "Y2K", pc.machine / "drives" / "C",
                                  pc.machine / "drives" / "A", pc.network}) {
        for (const auto& entry : fs::directory_iterator(place)) {
            const std::string name = entry.path().filename().string();
            // A stored report has a name of 12 characters. The category texts, such as Y2Kat1.Dat,
            // have 10 and are left out; otherwise the program's own copy on the drive would pass
            // as a report.
            if (name.size() == 12 && name.rfind("Y2Kat", 0) == 0 &&
                ReadWholeFile(entry.path()).find(categoryText) != std::string::npos) {
                stored = true;
            }
        }
    }
    EXPECT_TRUE(stored) << "no stored report with the text of category " << *s.category;
}

void CheckAutoexecKept(const ScenarioMachine& pc) {
    // Put back by a rename, the file may carry another spelling of its name.
    const auto kept = HostPathOf(pc, "C:\\AUTOEXEC.BAT");
    // The file must be there exactly when the machine was made with one; a run that creates it
    // fails as well.
    EXPECT_EQ(kept.has_value(), pc.ownAutoexec.has_value());
    if (pc.ownAutoexec && kept) {
        EXPECT_EQ(ReadWholeFile(*kept), *pc.ownAutoexec);
    }
}

// CMOS, BIOS and OS within 5 s of the time the machine was made at, moved on
// by the machine time passed since.
void CheckClocksActual(const Scenario& s, const ScenarioMachine& made) {
    // Opened only after the runs, so the clock read below includes the machine time that all of
    // them took.
    auto opened = sim::Machine::Open(made.machine, sim::TimeBaseKind::virtualTime);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    auto& pc = *opened.value();
    // Made at 10:20:30 with 90 s of machine time passed, the clocks should show 10:22:00, and
    // 10:21:55 to 10:22:05 is accepted.
    const auto expected =
        MomentOf(s.date, s.time) + duration_cast<seconds>(pc.clock().Now() - made.madeAt);
    for (const std::string& line : LinesOf(app::MachineReport(pc))) {
        const auto blank = line.find(' ');
        const std::string layer = line.substr(0, blank);
        if (layer != "CMOS" && layer != "BIOS" && layer != "OS") {
            continue;
        }
        // After the layer's name and one blank come 10 characters of date, one separator and 8 of
        // time, hence the offsets 1 and 12.
        const auto moment = MomentOf(line.substr(blank + 1, 10), line.substr(blank + 12, 8));
        EXPECT_LE(abs(moment - expected), seconds(5)) << line;
    }
}

class ScenarioTest : public ::testing::TestWithParam<ScenarioEntry> {};

TEST_P(ScenarioTest, RunsAsDescribed) {
    const ScenarioEntry& entry = GetParam();
    // The entry stands for a scenario file that could not be used; its problems become the
    // failure's text.
    if (!entry.scenario) {
        std::string problems;
        for (const std::string& problem : entry.problems) {
            problems += problem + "\n";
        }
        FAIL() << problems;
    }
    const Scenario& s = *entry.scenario;
    SCOPED_TRACE(s.description);
    // A profile whose BIOS ROM comes from a package runs where it is installed.
    if (const auto profile = sim::ProfileByName(s.profile);
        profile && !profile->biosRom.empty() && !std::filesystem::exists(profile->biosRom)) {
        GTEST_SKIP() << profile->biosRom << " is not installed";
    }
    // Holds the whole machine, so it must outlive the runs and every check below.
    TemporaryFolder folder("horvil-scenario");
    auto made = MakeScenarioMachine(s, folder.path());
    if (!made) {
        FAIL() << made.error().text();
    }
    const ScenarioMachine& pc = made.value();

    for (const ScenarioRun& earlier : s.before) {
        SCOPED_TRACE("earlier run " + earlier.tail);
        const app::MachineRun ran = RunScenario(pc, s, earlier);
        // Later runs build on what this one left on the machine, so a wrong exit status ends the
        // test.
        ASSERT_EQ(ran.exitStatus, earlier.exitCode) << ran.errors << ReadWholeFile(pc.screen);
    }
    const app::MachineRun ran = RunScenario(pc, s, s.run);
    // Only an expectation: the checks below still tell what a run with the wrong status left
    // behind.
    EXPECT_EQ(ran.exitStatus, s.exitCode) << ran.errors;
    if (s.tones) {
        EXPECT_EQ(ran.tones.size(), static_cast<std::size_t>(*s.tones)) << "tones sounded";
    }

    const std::string lastScreen = ReadWholeFile(pc.screen);
    CheckScreen(s, lastScreen);
    if (s.database) {
        CheckDatabase(s, pc);
    }
    if (s.log) {
        CheckLog(s, pc);
    }
    CheckFiles(s, pc);
    if (s.category) {
        CheckCategory(s, pc, lastScreen);
    }
    if (s.autoexecKept) {
        CheckAutoexecKept(pc);
    }
    if (s.clocksActual) {
        CheckClocksActual(s, pc);
    }
}

// GoogleTest takes only letters, digits and underscores here, and each name once: scenarios called
// a-b and a_b would both become a_b and clash.
std::string NameOf(const ::testing::TestParamInfo<ScenarioEntry>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // The cast matters for bytes above 127, which may be negative as char and are then not
        // valid for isalnum.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// No scenario at all is an entry of its own that fails, never an empty suite.
INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest,
                         ::testing::ValuesIn(ReadScenarios(HORVIL_SCENARIO_DIR)), NameOf);

}  // namespace
}  // namespace horvil::scenarios
