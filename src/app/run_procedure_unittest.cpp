// The run procedure that `horvil-pc run` and `boot` and the scenarios share,
// on whole machines: the exit status of each way a run ends, the text for
// standard error that goes with it, and the tones of a headless run kept
// whichever way it ended.
#include "app/run_procedure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// A run that never started the program: never exit 0, always one line of
// horvil-pc's. Status 1 when the start asked for was wrong, 4 when the
// machine is; a `boot` is judged by the machine's AUTOEXEC.BAT alone.
struct NeverStartedCase {
    std::string name;
    bool boot = false;
    std::string startDirectory;                  // empty: the default C:\Y2K
    std::function<void(const fs::path&)> spoil;  // what is done to the new machine
    int exitStatus = 0;
    std::string line;  // the whole line for standard error
};

void PrintTo(const NeverStartedCase& c, std::ostream* out) {
    *out << c.name;
}

class NeverStartedRunTest : public RunProcedureTest,
                            public ::testing::WithParamInterface<NeverStartedCase> {};

TEST_P(NeverStartedRunTest, ExitsOneOrFourWithOneLineNamingWhy) {
    const NeverStartedCase& c = GetParam();
    MakeMachine("repairs-on-restart");
    if (c.spoil) {
        c.spoil(machine());
    }
    PcCommand run = HeadlessRun("/CZ");
    if (c.boot) {
        run.kind = PcCommand::Kind::boot;
    }
    if (!c.startDirectory.empty()) {
        run.run.startDirectory = c.startDirectory;
    }
    const MachineRun refused = RunOnMachine(run);
    EXPECT_EQ(refused.exitStatus, c.exitStatus) << refused.errors;
    EXPECT_EQ(refused.errors, "horvil-pc: " + c.line + "\n");
}

// Moves a file or folder of the machine away and leaves a host symbolic link
// to it in its place.
void ReplaceWithLink(const fs::path& where) {
    const fs::path away = where.parent_path().parent_path() / (where.filename().string() + ".away");
    fs::rename(where, away);
    fs::create_symlink(away, where);
}

const std::string kLongDirectory = "C:\\" + std::string(5000, 'A');

INSTANTIATE_TEST_SUITE_P(
    RunProcedure, NeverStartedRunTest,
    ::testing::Values(
        NeverStartedCase{"MissingDirectory",
                         false,
                         "C:\\NOPE",
                         {},
                         exitcode::incomplete,
                         "the start directory C:\\NOPE does not exist on the machine"},
        NeverStartedCase{"MissingDrive",
                         false,
                         "Q:\\",
                         {},
                         exitcode::incomplete,
                         "the start directory Q:\\ is on a drive the machine does not have"},
        NeverStartedCase{"LongDirectory",
                         false,
                         kLongDirectory,
                         {},
                         exitcode::incomplete,
                         "the start directory " + kLongDirectory.substr(0, 70) +
                             "... (5003 characters) does not exist on the machine"},
        NeverStartedCase{"AFileAsDirectory",
                         false,
                         "C:\\AUTOEXEC.BAT",
                         {},
                         exitcode::incomplete,
                         "the start directory C:\\AUTOEXEC.BAT is a file"},
        NeverStartedCase{
            "NoProgramFile", false, "",
            [](const fs::path& pc) { fs::remove(pc / "drives" / "C" / "Y2K" / "Horvil.exe"); },
            exitcode::machineUnusable,
            "the machine cannot start the program: no Horvil.exe it can run in "
            "C:\\Y2K"},
        NeverStartedCase{"NoDriveC", false, "",
                         [](const fs::path& pc) {
                             std::string text = test_support::ReadWholeFile(pc / "machine.toml");
                             const std::string drive = "[drives.C]\nfolder = 'drives/C'\n";
                             ASSERT_NE(text.find(drive), std::string::npos);
                             text.erase(text.find(drive), drive.size());
                             std::ofstream(pc / "machine.toml", std::ios::trunc) << text;
                         },
                         exitcode::machineUnusable, "the machine has no drive C:"},
        NeverStartedCase{"DirectoryIsAHostLink", false, "",
                         [](const fs::path& pc) { ReplaceWithLink(pc / "drives" / "C" / "Y2K"); },
                         exitcode::machineUnusable,
                         "the start directory C:\\Y2K is no directory the machine can use (a "
                         "host symbolic link or special file)"},
        NeverStartedCase{
            "BootAutoexecIsAHostLink", true, "",
            [](const fs::path& pc) { ReplaceWithLink(pc / "drives" / "C" / "AUTOEXEC.BAT"); },
            exitcode::machineUnusable,
            "C:\\AUTOEXEC.BAT is no file the machine can read (a host symbolic "
            "link or special file)"}),
    [](const ::testing::TestParamInfo<NeverStartedCase>& param) { return param.param.name; });

// A boot into the machine's own prompt starts no program and is a boot that
// went well.
TEST_F(RunProcedureTest, ABootIntoTheOwnPromptIsNoFault) {
    MakeMachine("repairs-on-restart");
    PcCommand boot = HeadlessRun("");
    boot.kind = PcCommand::Kind::boot;
    const MachineRun booted = RunOnMachine(boot);
    EXPECT_EQ(booted.exitStatus, exitcode::normal);
    EXPECT_EQ(booted.errors, "");
}

}  // namespace
}  // namespace horvil::app
