#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_end.h"
#include "run/unexpected_failure.h"
#include "screen/screen_text.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::ScriptedAnswers;
using testing::SetWorkLocation;

constexpr const char* kBootPath = "C:\\TEMP\\~Y2KBoot.Com";
// Spelled out apart from the program's own table, so an accidental change there fails a test. The
// list of characters keeps the zero bytes; a plain string literal would be cut off at the first
// one, after two bytes.
const std::string kRestartBytes = {'\xB8', '\x40', '\x00', '\x8E', '\xD8', '\xB8', '\x34', '\x12',
                                   '\xA3', '\x72', '\x00', '\xEA', '\x00', '\x00', '\xFF', '\xFF'};

// The working location C:\TEMP\; running the restart program restarts the
// machine, as on the simulated PC.
class RestartMachineTest : public ::testing::Test {
protected:
    RestartMachineTest() {
        fake.files.AddDirectory("C:\\TEMP");
        SetWorkLocation(run.locations, "C:", "\\TEMP");
        run.locations.runDrive = "C:";
        fake.commands.handler = [this](std::string_view line) -> int {
            // The log state and the file's content are copied here, before the throw, because the
            // tests are about how things stood when the command was run.
            logOpenAtCommand = run.log.isOpen();
            bootAtCommand = fake.files.Content(kBootPath);
            // Clearing `restarts` makes the program come back with code 0, as if the machine had
            // not restarted.
            if (line == kBootPath && restarts) {
                throw platform::MachineRestart{};
            }
            return 0;
        };
    }

    // Runs RestartMachine to its end: "restart", "end N" or "returned".
    std::string Outcome() {
        try {
            RestartMachine(run);
            return "returned";
        } catch (const platform::MachineRestart&) {
            return "restart";
        } catch (const platform::ProgramEnd& end) {
            return "end " + std::to_string(end.exitCode);
        }
    }

    // The box's text rows from row 8 down, blanks and frame characters cut.
    static std::vector<std::string> BoxLines(FakePc& fake, int count) {
        std::vector<std::string> lines;
        for (int row = 8; row < 8 + count; ++row) {
            // The frame stands in columns 4 and 77, so the text lies in columns 5 to 76. Counted
            // from zero that is offset 4 and 72 characters.
            std::string text = fake.screen.RowBytes(row).substr(4, 72);
            const auto first = text.find_first_not_of(' ');
            const auto last = text.find_last_not_of(' ');
            // A row of blanks has no first character to find and becomes an empty string, which is
            // how the empty lines of a box are compared.
            lines.push_back(first == std::string::npos ? "" : text.substr(first, last - first + 1));
        }
        return lines;
    }

    // The top border is in row 7 and the text starts in row 8, so the bottom border is in row
    // lineCount + 8: a box of 6 lines ends in row 14.
    static void ExpectBoxFrame(FakePc& fake, int lineCount) {
        const platform::Cell corner = fake.screen.ReadCell(7, 4);
        EXPECT_EQ(corner.character, static_cast<std::uint8_t>(frame::topLeft));
        EXPECT_EQ(corner.attribute,
                  platform::MakeAttribute(platform::colour::brightWhite, platform::colour::red));
        EXPECT_EQ(fake.screen.ReadCell(lineCount + 8, 77).character,
                  static_cast<std::uint8_t>(frame::bottomRight));
    }

    // The run is built on the fake PC, so the fake must stay declared before it.
    FakePc fake;
    horvil::Run run{fake.pc()};
    bool restarts = true;
    bool logOpenAtCommand = false;
    std::string bootAtCommand;
};

TEST_F(RestartMachineTest, WritesTheSixteenByteProgramAndRunsItAfterAKey) {
    ScriptedAnswers answerer(fake);
    EXPECT_EQ(Outcome(), "restart");
    // Exactly one entry means exactly one wait for a key before the restart.
    EXPECT_EQ(answerer.Statuses(),
              std::vector<std::string>{"Ready to reboot and continue with testing"});
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{kBootPath});
    EXPECT_EQ(bootAtCommand, kRestartBytes);
    // The last prompt drawn must be the one that asks the operator to wait; it has replaced the
    // request for a key in the same box.
    EXPECT_EQ(fake.screen.RowBytes(22).substr(23, 34), "               Wait               ");
}

// RestartMachine writes the program only when no file of that name exists, so content that is
// already there is run as it is.
TEST_F(RestartMachineTest, AnExistingRestartProgramIsRunUnchanged) {
    ScriptedAnswers answerer(fake);
    fake.files.Put(kBootPath, "an older one");
    EXPECT_EQ(Outcome(), "restart");
    EXPECT_EQ(bootAtCommand, "an older one");
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{kBootPath});
}

// Coming back is a legal result: RunRestartTest goes on after the call and puts the clocks and
// Autoexec.bat back. The finished-testing flag also selects the other status text.
TEST_F(RestartMachineTest, ReturnsWhenTheRestartProgramComesBack) {
    ScriptedAnswers answerer(fake);
    restarts = false;
    run.status.testingFinished = true;
    EXPECT_EQ(Outcome(), "returned");
    EXPECT_EQ(answerer.Statuses(),
              std::vector<std::string>{"Ready to reboot and restore configuration"});
}

// A restart in the middle of the run whose program comes back (DOS could
// not read it) is no restart: the run ends as a failure naming the program.
TEST_F(RestartMachineTest, ARestartProgramThatComesBackInTheMiddleOfTheRunIsAFailure) {
    ScriptedAnswers answerer(fake);
    restarts = false;
    try {
        RestartMachine(run);
        ADD_FAILURE() << "returned";
    } catch (const UnexpectedFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), std::string("cannot run ") + kBootPath);
    }
}

TEST_F(RestartMachineTest, QuickAndZoomModesDoNotWaitExceptQuickAtTheEnd) {
    run.options.zoomMode = true;
    EXPECT_EQ(Outcome(), "restart");
    // No poll at all shows that zoom mode skips the wait, which is why this half needs no scripted
    // answers.
    EXPECT_EQ(fake.keyboard.polls(), 0);

    FakePc other;
    other.files.AddDirectory("C:\\TEMP");
    horvil::Run quick(other.pc());
    quick.locations = run.locations;
    quick.options.quickMode = true;
    // Quick mode skips the general wait, but with testing finished and no network reboot it has
    // one of its own, so one status is expected. This second machine has no handler that throws,
    // and the call returns.
    quick.status.testingFinished = true;
    ScriptedAnswers answerer(other);
    EXPECT_NO_THROW(RestartMachine(quick));
    EXPECT_EQ(answerer.Statuses(),
              std::vector<std::string>{"Ready to reboot and restore configuration"});
}

TEST_F(RestartMachineTest, ClosesTheLogBeforeTheRestart) {
    ScriptedAnswers answerer(fake);
    // The log is closed only under this option, so it must be on for the test to mean anything.
    run.options.logAll = true;
    ASSERT_TRUE(run.log.Open(fake.files, "C:\\TEMP\\Horvil.Log"));
    // The flag checked next starts out false. The outcome "restart" proves that the handler ran
    // and set it, since only the handler throws the restart.
    EXPECT_EQ(Outcome(), "restart");
    EXPECT_FALSE(logOpenAtCommand);
}

TEST_F(RestartMachineTest, UnderWindowsTheOperatorRestartsAndTheProgramEnds) {
    // The environment is searched for both spellings of the name, and either one alone must be
    // enough.
    for (const char* name : {"WINDIR", "windir"}) {
        FakePc machine;
        machine.files.AddDirectory("C:\\TEMP");
        horvil::Run windows(machine.pc());
        windows.locations = run.locations;
        machine.environment.Set(name, "C:\\WINDOWS");
        ScriptedAnswers answerer(machine);
        try {
            RestartMachine(windows);
            ADD_FAILURE() << "returned";
        } catch (const platform::ProgramEnd& end) {
            EXPECT_EQ(end.exitCode, 0);
        }
        const std::vector<std::string> expected = {
            "It is now necessary for you to restart your computer.",
            "Please exit all other running applications now.",
            "Then immediately exit Windows and restart this computer.",
            "After restarting Horvil will resume the testing procedure.",
            "You may now shut down and restart this computer.",
            "Press any key to terminate this DOS Session.",
        };
        // One opening line, two about Windows, one about resuming and two closing lines make six.
        EXPECT_EQ(BoxLines(machine, 6), expected) << name;
        ExpectBoxFrame(machine, 6);
        // The operator restarts by hand, so the restart program is neither run nor even written.
        EXPECT_EQ(machine.commands.lines(), std::vector<std::string>{}) << name;
        EXPECT_FALSE(machine.files.Exists(kBootPath)) << name;
        EXPECT_GE(answerer.Statuses().size(), 1u) << name;
    }
}

// The box of a restart the user makes (option U).
const std::vector<std::string> kUserRestartBox = {
    "It is now necessary for you to restart your computer.",
    "After restarting Horvil will resume the testing procedure.",
    "You may now shut down and restart this computer.",
    "Press a key to close Horvil before rebooting.",
};

TEST_F(RestartMachineTest, OptionUAloneEndsTheProgramWithItsOwnLastLine) {
    ScriptedAnswers answerer(fake);
    run.options.userReboots = true;
    EXPECT_EQ(Outcome(), "end 0");
    // Without Windows its two lines drop out, which leaves four, and the last line speaks of
    // closing the program instead of the DOS session.
    EXPECT_EQ(BoxLines(fake, 4), kUserRestartBox);
    ExpectBoxFrame(fake, 4);
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{});
}

TEST_F(RestartMachineTest, TheBoxStaysWholeWhileTheGridsClocksWereRunning) {
    ScriptedAnswers answerer(fake);
    run.options.userReboots = true;
    run.status.gridShown = true;  // reached from the final screen over the grid
    EXPECT_EQ(Outcome(), "end 0");
    // The rows are read after the wait for the key. A clock value drawn during that wait, as
    // happens while the grid counts as shown, would spoil the comparison.
    EXPECT_EQ(BoxLines(fake, 4), kUserRestartBox);
    ExpectBoxFrame(fake, 4);
}

TEST_F(RestartMachineTest, NetworkRebootAfterTheRestartAsksToRunAgainThenRestarts) {
    ScriptedAnswers answerer(fake);
    run.options.networkReboot = true;
    run.options.restartRun = true;
    // This box appears although the operator does not restart by hand, so the machine still
    // restarts itself after the key.
    EXPECT_EQ(Outcome(), "restart");
    const std::vector<std::string> expected = {
        "It is now necessary for Horvil to restart your computer.",
        "After restarting the computer and the network connection,",
        "",
        "*****-->     RUN Horvil AGAIN TO SAVE THE TEST RESULTS     <--*****",
        "",
        "Press any key to reboot this computer.",
    };
    EXPECT_EQ(BoxLines(fake, 6), expected);
    ExpectBoxFrame(fake, 6);
}

TEST_F(RestartMachineTest, TheExtraRestartsSecondStartCountsAsTheEndOfTesting) {
    ScriptedAnswers answerer(fake);
    // The marker counts only with the value TRUE and together with both options set below. The
    // restart-run option stays off, so the marker alone leads to the text for completed testing.
    fake.environment.Set("Y2KXORG", "TRUE");
    run.options.extraReboot = true;
    run.options.noRebootTest = true;
    run.options.userReboots = true;
    EXPECT_EQ(Outcome(), "end 0");
    const std::vector<std::string> expected = {
        "It is now necessary for you to restart your computer.",
        "The Horvil testing procedure is complete.  Restarting",
        "this computer now will return it to it's normal configuration.",
        "You may now shut down and restart this computer.",
        "Press a key to close Horvil before rebooting.",
    };
    EXPECT_EQ(BoxLines(fake, 5), expected);
}

// The restart after the final screen ends the run: the restart (or the end
// before the operator restarts by hand) carries the run's exit status, by
// its finish flag; a restart in the middle of the run carries 0.
TEST_F(RestartMachineTest, TheRestartThatEndsTheRunCarriesTheRunsExitStatus) {
    struct Case {
        const char* name;
        bool testingFinished;
        const char* finishFlag;
        bool byHand;
        std::string outcome;
    };
    const Case cases[] = {
        {"the end of a complete run", true, "Complete", false, "restart 0"},
        {"the end of an incomplete run", true, "Incomplete", false, "restart 1"},
        {"the end of an incomplete run, restarted by hand", true, "Incomplete", true, "end 1"},
        {"the end of a complete run, restarted by hand", true, "Complete", true, "end 0"},
        // Stands only when the start after the restart never runs: the run
        // did not complete.
        {"the restart test", false, "", false, "restart 1"},
        {"the restart test, restarted by hand", false, "", true, "end 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc machine;
        machine.files.AddDirectory("C:\\TEMP");
        machine.commands.handler = [](std::string_view line) -> int {
            if (line == kBootPath) {
                throw platform::MachineRestart{};
            }
            return 0;
        };
        ScriptedAnswers answerer(machine);
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.status.testingFinished = c.testingFinished;
        other.record.ReplaceValue(field::finishFlag, c.finishFlag);
        other.options.userReboots = c.byHand;
        std::string outcome = "returned";
        try {
            RestartMachine(other);
        } catch (const platform::MachineRestart& restart) {
            outcome = "restart " + std::to_string(restart.exitCode);
        } catch (const platform::ProgramEnd& end) {
            outcome = "end " + std::to_string(end.exitCode);
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST_F(RestartMachineTest, NoBoxWhenTheResultsWereNotSavedOrWithoutAReason) {
    struct Case {
        bool networkReboot;
        bool restartRun;
        bool savingLeftover;
        bool resultsNotSaved;
    };
    // E with B is the only reason here, and each of these takes it away.
    for (const Case c : {Case{true, true, true, false}, Case{true, true, false, true},
                         Case{false, true, false, false}, Case{true, false, false, false}}) {
        FakePc machine;
        machine.files.AddDirectory("C:\\TEMP");
        horvil::Run other(machine.pc());
        other.locations = run.locations;
        other.options.networkReboot = c.networkReboot;
        other.options.restartRun = c.restartRun;
        other.status.savingLeftover = c.savingLeftover;
        other.status.resultsNotSaved = c.resultsNotSaved;
        machine.commands.handler = [](std::string_view) -> int {
            throw platform::MachineRestart{};
        };
        ScriptedAnswers answerer(machine);
        EXPECT_THROW(RestartMachine(other), platform::MachineRestart);
        EXPECT_EQ(answerer.Statuses(),
                  std::vector<std::string>{"Ready to reboot and continue with testing"});
        EXPECT_EQ(machine.screen.ReadCell(7, 4).character, ' ');
    }
}

}  // namespace
}  // namespace horvil
