// Runs every scenario folder as one test: a new machine, the run headless on
// virtual time with its key script, then the checks the scenario names.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "app/headless_front_end.h"
#include "app/machine_command.h"
#include "app/machine_report.h"
#include "app/system_runner.h"
#include "platform/sim/machine/machine.h"
#include "scenario.h"
#include "testing/programs/host_folders.h"

namespace horvil::scenarios {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test_support::LinesOf;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

sys_seconds MomentOf(const std::string& date, const std::string& time) {
    const year_month_day day{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    return sys_days(day) + hours(std::stoi(time.substr(0, 2))) +
           minutes(std::stoi(time.substr(3, 2))) + seconds(std::stoi(time.substr(6, 2)));
}

void PutFile(const fs::path& machine, const fs::path& network, const ScenarioFile& file) {
    const auto slash = file.dosPath.rfind('\\');
    ASSERT_NE(slash, std::string::npos) << file.dosPath;
    const std::string folder = file.dosPath.substr(0, slash + 1);
    auto host = HostPathOf(machine, network, folder.size() == 3 ? folder : folder.substr(0, slash));
    ASSERT_TRUE(host) << "no folder for " << file.dosPath;
    std::ofstream(*host / file.dosPath.substr(slash + 1), std::ios::binary) << file.text;
}

app::PcCommand RunCommandOf(const fs::path& machine, const fs::path& folder, const fs::path& screen,
                            const ScenarioRun& r) {
    app::PcCommand run;
    run.kind = r.boot ? app::PcCommand::Kind::boot : app::PcCommand::Kind::run;
    run.machine = machine.string();
    run.run.headless = true;
    run.run.time = app::TimeChoice::virtualTime;
    if (r.keys) {
        run.run.keysFile = (folder / *r.keys).string();
    }
    run.run.screenFile = screen.string();
    run.run.commandTail = r.tail;
    run.run.startDirectory = r.cwd;
    run.run.environment = r.environment;
    run.run.maxBoots = r.maxBoots;
    return run;
}

// The run as horvil-pc makes it, but keeping the front end so that the tones
// it recorded can be counted afterwards; the exit status and the count.
std::pair<int, std::size_t> RunCountingTones(const app::PcCommand& command) {
    headless::KeyScript script;
    if (command.run.keysFile) {
        script = headless::ReadKeyScriptFile(*command.run.keysFile);
    }
    headless::ScriptPlayer player(std::move(script));
    app::HeadlessFrontEnd* front = nullptr;
    auto opened = sim::Machine::Open(command.machine, sim::TimeBaseKind::virtualTime, 1.0,
                                     [&](sim::Machine& machine) {
                                         auto made = std::make_unique<app::HeadlessFrontEnd>(
                                             machine, player, fs::path(*command.run.screenFile));
                                         front = made.get();
                                         return made;
                                     });
    if (!opened) {
        return {app::exitcode::machineUnusable, 0};
    }
    sim::Machine& machine = *opened.value();
    machine.SetProgramRunner(app::RunSystemProgramStart);
    int status = app::exitcode::scriptFailed;
    try {
        const auto followed = machine.RunFromPrompt(
            command.run.startDirectory, app::ProgramCommandLine(command.run.commandTail),
            app::EnvironmentOf(command.run.environment), command.run.maxBoots);
        player.CheckFinished();
        if (!followed) {
            ADD_FAILURE() << followed.error().text();
            return {app::exitcode::machineUnusable, front->tones().tones().size()};
        }
        const sim::MachineOutcome& outcome = followed.value();
        status = outcome.kind == sim::MachineOutcome::Kind::bootLimit ? app::exitcode::incomplete
                                                                      : outcome.exitCode;
    } catch (const headless::ScriptFailure&) {
        EXPECT_TRUE(machine.Save().ok());
    }
    return {status, front->tones().tones().size()};
}

// Lines of `log` after their "date / time / " part.
std::vector<std::string> LoggedSteps(const std::vector<std::string>& log) {
    std::vector<std::string> steps;
    for (const std::string& line : log) {
        const auto second = line.find(" / ", line.find(" / ") + 1);
        steps.push_back(second == std::string::npos ? line : line.substr(second + 3));
    }
    return steps;
}

void InsertDiskette(const fs::path& machine) {
    auto read = sim::ReadMachineFile(machine / "machine.toml");
    ASSERT_TRUE(read.ok()) << read.error().text();
    auto file = read.value();
    file.settings.drives.at('A').inserted = true;
    ASSERT_TRUE(sim::WriteMachineFile(machine / "machine.toml", file).ok());
}

class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, RunsAsDescribed) {
    const Scenario& s = GetParam();
    SCOPED_TRACE(s.description);
    TemporaryFolder folder("horvil-scenario");
    const fs::path machine = folder.path() / "pc";
    const fs::path network = folder.path() / "net";
    fs::create_directories(network);

    app::PcCommand create;
    create.kind = app::PcCommand::Kind::create;
    create.machine = machine.string();
    create.profile = s.profile;
    create.date = s.date;
    create.time = s.time;
    create.noAutoexec = s.noAutoexec;
    if (s.networkDrive) {
        create.maps.push_back({*s.networkDrive, network.string()});
    }
    ASSERT_EQ(app::CreateMachineCommand(create), 0);
    const fs::path autoexec = machine / "drives" / "C" / "AUTOEXEC.BAT";
    const bool hadAutoexec = fs::exists(autoexec);
    const std::string ownAutoexec = hadAutoexec ? ReadWholeFile(autoexec) : std::string();
    if (s.diskette) {
        InsertDiskette(machine);
    }
    for (const std::string& folderName : s.install) {
        app::PcCommand install;
        install.kind = app::PcCommand::Kind::install;
        install.machine = machine.string();
        install.dosDirectory = folderName;
        ASSERT_EQ(app::CarryOutPcCommand(install), 0) << "install " << folderName;
    }
    for (const ScenarioFile& file : s.files) {
        PutFile(machine, network, file);
    }
    auto made = sim::ReadMachineFile(machine / "machine.toml");
    ASSERT_TRUE(made.ok()) << made.error().text();
    const auto madeAt = made.value().state.machineTime;

    const fs::path screen = folder.path() / "screen.txt";
    for (const ScenarioRun& earlier : s.before) {
        SCOPED_TRACE("earlier run " + earlier.tail);
        ASSERT_EQ(app::RunMachineCommand(RunCommandOf(machine, s.folder, screen, earlier)),
                  earlier.exitCode)
            << ReadWholeFile(screen);
    }
    const app::PcCommand run = RunCommandOf(machine, s.folder, screen, s.run);
    if (s.tones) {
        const auto [status, tones] = RunCountingTones(run);
        EXPECT_EQ(status, s.exitCode);
        EXPECT_EQ(tones, static_cast<std::size_t>(*s.tones)) << "tones sounded";
    } else {
        EXPECT_EQ(app::RunMachineCommand(run), s.exitCode);
    }

    const std::string lastScreen = ReadWholeFile(screen);
    for (const std::string& text : s.screenTexts) {
        EXPECT_NE(lastScreen.find(text), std::string::npos)
            << "not on the last screen: " << text << "\n"
            << lastScreen;
    }
    if (s.database) {
        const auto path = HostPathOf(machine, network, *s.database);
        ASSERT_TRUE(path) << "no results database " << *s.database;
        const auto lines = LinesOf(ReadWholeFile(*path));
        if (s.databaseLines) {
            EXPECT_EQ(static_cast<int>(lines.size()), *s.databaseLines);
        }
        ASSERT_GE(lines.size(), 2u);
        const auto labels = DatabaseLabels(lines.front());
        const auto values = DatabaseValues(lines.back());
        ASSERT_EQ(labels.size(), 33u);
        ASSERT_EQ(values.size(), 33u) << lines.back();
        for (const auto& [label, value] : s.fields) {
            const auto at = std::find(labels.begin(), labels.end(), label);
            ASSERT_NE(at, labels.end()) << "no field " << label;
            EXPECT_EQ(values[static_cast<std::size_t>(at - labels.begin())], value) << label;
        }
    }
    for (const std::string& text : s.screenAbsent) {
        EXPECT_EQ(lastScreen.find(text), std::string::npos)
            << "on the last screen: " << text << "\n"
            << lastScreen;
    }
    if (s.log) {
        const auto path = HostPathOf(machine, network, *s.log);
        ASSERT_TRUE(path) << "no log " << *s.log;
        const auto lines = LinesOf(ReadWholeFile(*path));
        const auto steps = LoggedSteps(lines);
        auto at = steps.begin();
        for (const std::string& step : s.logLines) {
            // A step, or a whole line with its date and time.
            at = std::find_if(at, steps.end(), [&](const std::string& logged) {
                return logged == step ||
                       lines[static_cast<std::size_t>(&logged - steps.data())] == step;
            });
            EXPECT_NE(at, steps.end()) << "not logged (in this order): " << step;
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
    for (const ScenarioFile& file : s.contents) {
        const auto path = HostPathOf(machine, network, file.dosPath);
        ASSERT_TRUE(path) << file.dosPath << " is missing";
        EXPECT_NE(ReadWholeFile(*path).find(file.text), std::string::npos)
            << file.dosPath << " does not hold: " << file.text;
    }
    for (const std::string& path : s.absent) {
        EXPECT_FALSE(HostPathOf(machine, network, path)) << path << " is left";
    }
    for (const std::string& path : s.present) {
        EXPECT_TRUE(HostPathOf(machine, network, path)) << path << " is missing";
    }
    if (s.category) {
        static const std::map<std::string, int> kNumbers = {{"One", 1},  {"Two", 2},  {"Three", 3},
                                                            {"Four", 4}, {"Five", 5}, {"Six", 6}};
        ASSERT_TRUE(kNumbers.count(*s.category)) << *s.category;
        const std::string categoryText =
            ReadWholeFile(fs::path(std::getenv("HORVIL_DIST_DIR")) /
                          ("Y2Kat" + std::to_string(kNumbers.at(*s.category)) + ".Dat"));
        if (s.categoryOnScreen) {
            EXPECT_NE(lastScreen.find(">>>>>  Category " + *s.category + "  <<<<<"),
                      std::string::npos)
                << lastScreen;
        }
        bool stored = false;
        for (const fs::path& place : {machine / "drives" / "C" / "Y2K", machine / "drives" / "C",
                                      machine / "drives" / "A", network}) {
            for (const auto& entry : fs::directory_iterator(place)) {
                const std::string name = entry.path().filename().string();
                if (name.size() == 12 && name.rfind("Y2Kat", 0) == 0 &&
                    ReadWholeFile(entry.path()).find(categoryText) != std::string::npos) {
                    stored = true;
                }
            }
        }
        EXPECT_TRUE(stored) << "no stored report with the text of category " << *s.category;
    }
    if (s.autoexecKept) {
        // Put back by a rename, the file may carry another spelling of its name.
        const auto kept = HostPathOf(machine, network, "C:\\AUTOEXEC.BAT");
        EXPECT_EQ(kept.has_value(), hadAutoexec);
        if (hadAutoexec && kept) {
            EXPECT_EQ(ReadWholeFile(*kept), ownAutoexec);
        }
    }
    if (s.clocksActual) {
        auto opened = sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime);
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        sim::Machine& pc = *opened.value();
        const auto expected =
            MomentOf(s.date, s.time) + duration_cast<seconds>(pc.clock().Now() - madeAt);
        for (const std::string& line : LinesOf(app::MachineReport(pc))) {
            const auto blank = line.find(' ');
            const std::string layer = line.substr(0, blank);
            if (layer != "CMOS" && layer != "BIOS" && layer != "OS") {
                continue;
            }
            const auto moment = MomentOf(line.substr(blank + 1, 10), line.substr(blank + 12, 8));
            EXPECT_LE(abs(moment - expected), seconds(5)) << line;
        }
    }
}

std::string NameOf(const ::testing::TestParamInfo<Scenario>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The folder may hold no scenario yet (a fresh checkout being extended).
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScenarioTest);
INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest,
                         ::testing::ValuesIn(ReadScenarios(HORVIL_SCENARIO_DIR)), NameOf);

}  // namespace
}  // namespace horvil::scenarios
