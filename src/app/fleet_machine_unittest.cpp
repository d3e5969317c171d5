// One machine of a fleet in processes of its own: made where it is missing
// (and left as it stands where it is not), then its run started with the
// fleet's arguments, input from /dev/null and output in its log; its end read back
// from the process and its screen. A stand-in for the run (a small shell
// script) shows what the process was given. A machine that cannot be made,
// a run that cannot be started and one killed each end as such.
#include "app/fleet_machine.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// Says what it was given, shows a final box on the screen file (the
// argument after --screen), and exits with the status in EXIT_WITH beside it
// ("say": tells the fleet it ended with status 1, then lingers as a process
// whose end is slow to come).
constexpr const char* kStandInRun = R"(#!/bin/sh
echo "arguments: $*"
if read line; then echo "input: $line"; else echo "no input"; fi
screen=$6
printf '|  >>>>>  Category Two  <<<<<  |\n' > "$screen"
status=$(cat "$(dirname "$0")/EXIT_WITH")
if [ "$status" = kill ]; then kill -9 $$; fi
if [ "$status" = say ]; then
  printf 'e\001' > "/proc/self/fd/$HORVIL_RUN_END_FD"
  exec sleep 30
fi
exit "$status"
)";

class FleetMachineTest : public ::testing::Test {
protected:
    FleetMachineTest() {
        fleet_.resultsFolder = folder_.path() / "shared";
        fs::create_directories(fleet_.resultsFolder);
        fs::create_directories(folder_.path() / "machines");
        places_ = {folder_.path() / "machines", (folder_.path() / "run.sh").string()};
        std::ofstream(places_.program) << kStandInRun;
        fs::permissions(places_.program, fs::perms::owner_all);
        machine_.name = "pc1";
        machine_.profile = "no-century-logic";
        machine_.date = "1999-12-31";
        machine_.time = "23:58:00";
        machine_.site = "North Wing";
        machine_.options = "/CZMD:\\";
        ::sigprocmask(SIG_SETMASK, nullptr, &signals_);
    }

    void ExitWith(const std::string& status) {
        std::ofstream(folder_.path() / "EXIT_WITH") << status << "\n";
    }

    FleetOutcome Run() {
        const auto maker = StartMakingFleetMachine(machine_, fleet_, places_);
        if (!maker) {
            ADD_FAILURE() << "no making process";
            return {};
        }
        int made = 0;
        EXPECT_EQ(::waitpid(maker->id(), &made, 0), maker->id());
        if (!FleetMachineMade(*maker, made)) {
            return FleetMachineNotRun(machine_, "could not be made");
        }
        auto process = StartFleetMachine(machine_, places_, signals_);
        if (!process) {
            ADD_FAILURE() << "no process";
            return {};
        }
        int status = 0;
        EXPECT_EQ(::waitpid(process->id(), &status, 0), process->id());
        return EndOfFleetMachine(machine_, places_, *process, status);
    }

    fs::path Directory() const { return places_.machines / machine_.name; }
    std::string Settings() const {
        return ReadWholeFile(Directory() / "drives" / "C" / "Y2K" / "Horvil.Ini");
    }

    TemporaryFolder folder_;
    Fleet fleet_;
    FleetPlaces places_;
    FleetMachine machine_;
    sigset_t signals_{};
};

TEST_F(FleetMachineTest, MakesTheMachineThenRunsItAndReadsItsEnd) {
    ExitWith("1");
    const FleetOutcome outcome = Run();
    EXPECT_EQ(outcome.name, "pc1");
    EXPECT_EQ(outcome.profile, "no-century-logic");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.ending, "incomplete or terminated");
    EXPECT_EQ(outcome.category, "Two");

    EXPECT_TRUE(fs::exists(Directory() / "machine.toml"));
    EXPECT_NE(Settings().find("Site=North Wing\r\n"), std::string::npos) << Settings();
    const fs::path screen = places_.machines / "pc1.screen.txt";
    EXPECT_EQ(ReadWholeFile(places_.machines / "pc1.log"),
              "arguments: run " + Directory().string() + " --headless --virtual-time --screen " +
                  screen.string() + " -- /CZMD:\\\nno input\n");

    // Made once: the second start runs the machine as it stands.
    machine_.site = "South Wing";
    machine_.keys = folder_.path() / "pc1.keys";
    ExitWith("0");
    const FleetOutcome again = Run();
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.ending, "completed");
    EXPECT_NE(Settings().find("Site=North Wing\r\n"), std::string::npos) << Settings();
    EXPECT_NE(ReadWholeFile(places_.machines / "pc1.log")
                  .find("--screen " + screen.string() + " --keys " + machine_.keys->string() +
                        " -- /CZMD:\\\n"),
              std::string::npos);
}

TEST_F(FleetMachineTest, WhatAMakingCutShortLeftIsMadeAnewAndWhole) {
    // A host crash in the middle of the making: the directory never came
    // under its name, and what was begun lies beside it.
    const fs::path begun = places_.machines / ".pc1.horvil-new";
    fs::create_directories(begun / "drives" / "C" / "Y2K");
    std::ofstream(begun / "drives" / "C" / "Y2K" / "Horvil.Ini") << "half";
    ExitWith("0");
    const FleetOutcome outcome = Run();
    EXPECT_EQ(outcome.ending, "completed");
    EXPECT_TRUE(fs::exists(Directory() / "machine.toml"));
    EXPECT_TRUE(fs::exists(Directory() / "drives" / "C" / "AUTOEXEC.BAT"));
    EXPECT_NE(Settings().find("Site=North Wing\r\n"), std::string::npos) << Settings();
    EXPECT_FALSE(fs::exists(begun));
}

TEST_F(FleetMachineTest, ARunThatSaysItEndedIsDoneBeforeItsProcessIs) {
    const auto maker = StartMakingFleetMachine(machine_, fleet_, places_);
    ASSERT_TRUE(maker);
    int made = 0;
    ASSERT_EQ(::waitpid(maker->id(), &made, 0), maker->id());
    ASSERT_TRUE(FleetMachineMade(*maker, made));

    ExitWith("say");
    auto process = StartFleetMachine(machine_, places_, signals_);
    ASSERT_TRUE(process);
    pollfd report{process->report(), POLLIN, 0};
    while (!process->Listen()) {
        ASSERT_EQ(::poll(&report, 1, 10000), 1) << "no word within 10 s";
    }
    const auto said = SaidEndOfFleetMachine(machine_, places_, *process);
    int status = 0;
    EXPECT_EQ(::waitpid(process->id(), &status, WNOHANG), 0) << "the process ended already";
    ::kill(process->id(), SIGKILL);
    EXPECT_EQ(::waitpid(process->id(), &status, 0), process->id());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->exitStatus, 1);
    EXPECT_EQ(said->ending, "incomplete or terminated");
    EXPECT_EQ(said->category, "Two");
}

TEST_F(FleetMachineTest, AMachineThatCannotBeMadeOrRunEndsAsSuch) {
    struct Case {
        const char* what;
        std::string exitWith;
        bool resultsFolder;
        bool program;
        int exitStatus;
        std::string ending;
        bool made;
        std::string inLog;  // what the machine's log says, where it has one
    };
    const Case cases[] = {
        {"no results folder to map", "0", false, true, -1, "could not be made", false, ""},
        {"no program to run it", "0", true, false, -1, "could not be started", true,
         "horvil-pc: cannot start " + (folder_.path() / "absent").string()},
        {"killed", "kill", true, true, -1, "killed by signal 9", true, "no input\n"},
    };
    const std::string program = places_.program;
    for (const Case& c : cases) {
        fs::remove_all(places_.machines);
        fs::create_directories(places_.machines);
        fs::remove_all(fleet_.resultsFolder);
        if (c.resultsFolder) {
            fs::create_directories(fleet_.resultsFolder);
        }
        places_.program = c.program ? program : (folder_.path() / "absent").string();
        ExitWith(c.exitWith);
        const FleetOutcome outcome = Run();
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.what;
        EXPECT_EQ(outcome.ending, c.ending) << c.what;
        EXPECT_EQ(fs::exists(Directory() / "machine.toml"), c.made) << c.what;
        const fs::path log = places_.machines / "pc1.log";
        EXPECT_EQ(fs::exists(log), !c.inLog.empty()) << c.what;
        EXPECT_NE(ReadWholeFile(log).find(c.inLog), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace horvil::app
