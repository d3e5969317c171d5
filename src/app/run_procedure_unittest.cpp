// The run procedure that `horvil-pc run` and `boot` and the scenarios share,
// on whole machines: the exit status of each way a run ends, the text for
// standard error that goes with it, and the tones of a headless run kept
// whichever way it ended.
#include "app/run_procedure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/machine_command.h"
#include "platform/sim/machine/machine.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

using test_support::LinesOf;
using test_support::TemporaryFolder;

// The restart program: MOV AX,0040h; MOV DS,AX; MOV AX,1234h; MOV [0072h],AX;
// JMP FAR FFFF:0000.
constexpr std::string_view kRestartProgram{
    "\xB8\x40\x00\x8E\xD8\xB8\x34\x12\xA3\x72\x00\xEA\x00\x00\xFF\xFF", 16};

class RunProcedureTest : public ::testing::Test {
protected:
    // A new machine of `profile` on 1999-03-12 at 10:20:30.
    void MakeMachine(const std::string& profile) {
        PcCommand create;
        create.kind = PcCommand::Kind::create;
        create.machine = machine().string();
        create.profile = profile;
        create.date = "1999-03-12";
        create.time = "10:20:30";
        ASSERT_EQ(CreateMachineCommand(create), exitcode::normal);
    }
    // `run` (or `boot`) headless on virtual time, as the scenarios run it.
    PcCommand HeadlessRun(const std::string& tail) const {
        PcCommand run;
        run.kind = PcCommand::Kind::run;
        run.machine = machine().string();
        run.run.headless = true;
        run.run.time = TimeChoice::virtualTime;
        run.run.commandTail = tail;
        return run;
    }
    fs::path WriteKeyScript(const std::string& text) const {
        const fs::path keys = scratch_.path() / "keys.txt";
        std::ofstream(keys, std::ios::binary) << text;
        return keys;
    }
    fs::path machine() const { return scratch_.path() / "pc"; }

private:
    TemporaryFolder scratch_{"horvil-run"};
};

TEST_F(RunProcedureTest, FinishedRunKeepsItsTonesAndOnlyOptionSSilencesThem) {
    // Carries-century passes without a restart; option Z waits for no key.
    MakeMachine("carries-century");
    const MachineRun sounding = RunOnMachine(HeadlessRun("/CZ"));
    EXPECT_EQ(sounding.exitStatus, exitcode::normal) << sounding.errors;
    EXPECT_EQ(sounding.errors, "");
    EXPECT_FALSE(sounding.tones.empty());

    const MachineRun silent = RunOnMachine(HeadlessRun("/CZS"));
    EXPECT_EQ(silent.exitStatus, exitcode::normal) << silent.errors;
    EXPECT_TRUE(silent.tones.empty()) << silent.tones.size() << " tones";
}

TEST_F(RunProcedureTest, FailedScriptGivesStatusThreeWithTheScreenAndKeepsTheTones) {
    MakeMachine("carries-century");
    PcCommand run = HeadlessRun("/CZ");
    run.run.keysFile = WriteKeyScript("expect A TEXT THAT NEVER SHOWS\n").string();
    const MachineRun failed = RunOnMachine(run);
    EXPECT_EQ(failed.exitStatus, exitcode::scriptFailed);
    EXPECT_EQ(failed.errors.rfind("Key script failed at line 1: ", 0), 0u) << failed.errors;
    EXPECT_NE(failed.errors.find("The screen:\n"), std::string::npos) << failed.errors;
    EXPECT_FALSE(failed.tones.empty());
}

TEST_F(RunProcedureTest, BootThatNeverReachesThePromptStopsAtTheStartLimit) {
    MakeMachine("repairs-on-restart");
    const fs::path drive = machine() / "drives" / "C";
    std::ofstream(drive / "RESTART.COM", std::ios::binary) << kRestartProgram;
    std::ofstream(drive / "AUTOEXEC.BAT", std::ios::binary | std::ios::trunc)
        << "@echo off\r\nRESTART.COM\r\n";
    PcCommand boot = HeadlessRun("");
    boot.kind = PcCommand::Kind::boot;
    boot.run.maxBoots = 3;
    const MachineRun stopped = RunOnMachine(boot);
    EXPECT_EQ(stopped.exitStatus, exitcode::incomplete);
    EXPECT_EQ(stopped.errors, sim::Machine::BootLimitMessage(3) + "\n");
    ASSERT_TRUE(stopped.summary);
    EXPECT_EQ(stopped.summary->ended, ended::startLimit);
    EXPECT_EQ(stopped.summary->status, exitcode::incomplete);
}

// How each way a headless run ends is summed up: what ended it, and what
// the results database and the report say; `command` has a summary only
// when its line started the program.
TEST_F(RunProcedureTest, SummaryNamesHowTheRunEndedAndWhatItLeft) {
    MakeMachine("carries-century");
    const MachineRun finished = RunOnMachine(HeadlessRun("/CZ"));
    ASSERT_TRUE(finished.summary);
    EXPECT_EQ(finished.summary->ended, ended::final);
    EXPECT_EQ(finished.summary->category, "One");
    EXPECT_EQ(finished.summary->flag, "Complete");
    EXPECT_EQ(finished.summary->status, exitcode::normal);
    EXPECT_EQ(fs::path(finished.summary->database),
              fs::absolute(machine() / "drives" / "C" / "Y2K" / "Horvil.Dat"));
    EXPECT_TRUE(fs::is_regular_file(finished.summary->report)) << finished.summary->report;

    PcCommand scripted = HeadlessRun("/CZ");
    scripted.run.keysFile = WriteKeyScript("expect A TEXT THAT NEVER SHOWS\n").string();
    const MachineRun failed = RunOnMachine(scripted);
    ASSERT_TRUE(failed.summary);
    EXPECT_EQ(failed.summary->ended, ended::keyScript);
    EXPECT_EQ(failed.summary->status, exitcode::scriptFailed);

    const MachineRun refused = RunOnMachine(HeadlessRun("/CQZ"));
    ASSERT_TRUE(refused.summary);
    EXPECT_EQ(refused.summary->ended, ended::error);
    EXPECT_EQ(refused.summary->flag, "");
    EXPECT_NE(refused.errors.find("Command line error"), std::string::npos) << refused.errors;

    PcCommand boot = HeadlessRun("");
    boot.kind = PcCommand::Kind::boot;
    const MachineRun booted = RunOnMachine(boot);
    ASSERT_TRUE(booted.summary);
    EXPECT_EQ(booted.summary->ended, ended::prompt);

    PcCommand echo = HeadlessRun("");
    echo.kind = PcCommand::Kind::command;
    echo.run.commandTail = "echo hello";
    EXPECT_FALSE(RunOnMachine(echo).summary);
    echo.run.commandTail = "Horvil.exe /CZ";
    const MachineRun started = RunOnMachine(echo);
    ASSERT_TRUE(started.summary);
    EXPECT_EQ(started.summary->ended, ended::final);
    EXPECT_EQ(started.summary->flag, "Complete");
}

// A run that cannot begin: a line of horvil-pc's naming why, and its own status.
struct RefusedCase {
    std::string name;
    bool machineMade = true;
    std::string keysFile;  // beside the machine; empty: none
    std::string keysText;  // written when not empty
    int exitStatus = 0;
    std::string named;  // what the line names
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedRunTest : public RunProcedureTest,
                       public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRunTest, FirstLineIsHorvilPcsNamingWhy) {
    const RefusedCase& c = GetParam();
    if (c.machineMade) {
        MakeMachine("repairs-on-restart");
    }
    PcCommand run = HeadlessRun("/CZ");
    if (!c.keysText.empty()) {
        run.run.keysFile = WriteKeyScript(c.keysText).string();
    } else if (!c.keysFile.empty()) {
        run.run.keysFile = (machine().parent_path() / c.keysFile).string();
    }
    const MachineRun refused = RunOnMachine(run);
    EXPECT_EQ(refused.exitStatus, c.exitStatus);
    const auto lines = LinesOf(refused.errors);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("horvil-pc: ", 0), 0u) << refused.errors;
    EXPECT_NE(refused.errors.find(c.named), std::string::npos) << refused.errors;
    EXPECT_FALSE(refused.summary);
}

INSTANTIATE_TEST_SUITE_P(
    RunProcedure, RefusedRunTest,
    ::testing::Values(RefusedCase{"NoMachine", false, "", "", exitcode::machineUnusable,
                                  "no machine at"},
                      RefusedCase{"NoKeyScript", true, "missing.txt", "", exitcode::commandLine,
                                  "cannot read the key script"},
                      RefusedCase{"WrongKeyScript", true, "", "press Enter\n",
                                  exitcode::commandLine, "unknown statement \"press\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

}  // namespace
}  // namespace horvil::app
