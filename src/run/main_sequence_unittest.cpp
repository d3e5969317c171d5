#include "run/main_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_access.h"
#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "records/transfer_file.h"
#include "screen/file_checks.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::KeyPress;
using std::chrono::seconds;
using testing::FakePc;
using testing::FileOperation;
namespace ascii = platform::ascii;

// Results of Start that are not ordinary exit codes. They are negative so that they cannot be
// mistaken for the 0 and 1 the tests expect from a finished run.
constexpr int kRestarted = -100;
constexpr int kStuck = -200;
// The operator supplies a key whenever none is pending, so a step that accepts none of them would
// loop forever. This bound turns such a loop into a test failure.
constexpr int kPollLimit = 200000;
constexpr const char* kLog = "C:\\Y2K\\Horvil.Log";
constexpr const char* kMoment = "1999-03-12 / 10:20:30 / ";
constexpr const char* kSeparator = "**********          Starting New Session          **********";
constexpr const char* kWindowsWarning = "You have chosen to run this program from Windows.";
const KeyPress kEscape{ascii::escape, 0};
const KeyPress kAnyKey{'x', 0};
// Stands for the Autoexec.bat the machine had before the program touched it. Tests compare the
// file with it byte for byte, line ends included, to see that it was put back.
const std::string kOwnAutoexec = "@echo off\r\nprompt $p$g\r\n";

// For a text of blanks only, or an empty one, the search yields npos, and npos + 1 wraps to 0, so
// the whole text is erased. "ab  " finds index 1 and erases from 2.
std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A machine with the program in C:\Y2K, its chip at 1999-03-12 10:20:30, and
// an operator at the keyboard: whenever the program reads a key, the
// operator answers the step the status box shows (any key by default), and
// lets an hour pass at the step the test wants the run to end at.
struct MainSequence : ::testing::Test {
    // Both hooks capture this, so they use the fixture's own records during the run. Century 19
    // and year 99 with the remaining values give the moment spelled out in kMoment; change the two
    // together.
    MainSequence() {
        fake.files.Put("C:\\Y2K\\Horvil.exe", "program");
        fake.files.SetCurrent('C', "\\Y2K");
        fake.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
        fake.keyboard.onPoll = [this](int) { Operate(); };
        fake.commands.handler = [this](std::string_view line) {
            // The screen is copied now because later output overwrites it. For text shown without
            // a key poll, this copy is the only trace the fixture keeps.
            commandsRun.emplace_back(line, fake.screen.ScreenText());
            return 0;
        };
    }

    // Takes 52 characters from offset 14, that is 14 to 65, and drops the padding, so the result
    // can be compared with a plain message.
    std::string Status() const { return TrimRight(fake.screen.RowBytes(20).substr(14, 52)); }

    void Operate() {
        if (++polls > kPollLimit) {
            ADD_FAILURE() << "the run keeps reading keys at: " << Status();
            // ADD_FAILURE only records the failure and lets the code go on. The exception is what
            // leaves the run, and Start hands its code back as kStuck.
            throw platform::ProgramEnd{kStuck};
        }
        const std::string status = Status();
        // Only neighbouring repeats are merged: polls at A, A, B, A leave A, B, A. A step that
        // passes without a key poll leaves no entry here.
        if (statusesSeen.empty() || statusesSeen.back() != status) {
            statusesSeen.push_back(status);
        }
        // The flag is set before endWhen is asked, so a warning on screen at the very poll that
        // ends the run still counts. Once set it stays set.
        if (TrimRight(fake.screen.RowBytes(4)).find(kWindowsWarning) != std::string::npos) {
            windowsWarningShown = true;
        }
        promptsSeen.push_back(TrimRight(fake.screen.RowBytes(22).substr(23, 34)));
        // The condition is dropped once it has held, so the hour passes a single time even if the
        // same status is polled again while the run is ending.
        if (endWhen && endWhen(status)) {
            endWhen = nullptr;
            // One second more than the 3600 the time limit message names, so the limit is passed
            // and not just reached.
            fake.time.Advance(seconds(3601));  // the next call ends the run
        }
        // A key is added only when none is waiting; otherwise spare keys would pile up and answer
        // later steps by accident. The answer is looked up by the exact trimmed status, and a
        // status without an entry gets defaultKey.
        if (fake.keyboard.pending() == 0) {
            const auto answer = answers.find(status);
            fake.keyboard.Push(answer != answers.end() ? answer->second : defaultKey, 1);
        }
    }

    // Ends the run by the time limit when the status box shows `message`.
    void EndAt(std::string message) {
        // The message is captured by value, because the parameter is gone by the time the run
        // polls for a key. The whole status must match, not just a part of it.
        endWhen = [message](const std::string& status) { return status == message; };
    }

    // No return is needed after RunHorvil, since it leaves only by an exception. Other exception
    // types are not caught here, so one that escapes the run fails the test instead of passing for
    // an exit code.
    int Start(std::string_view tail) {
        fake.environment.SetTail(tail);
        try {
            RunHorvil(fake.pc());
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        } catch (const platform::MachineRestart&) {
            return kRestarted;
        }
    }

    // Cuts the log at each CR LF and leaves the pair out. For "earlier\r\n" the end is found at 7,
    // the line is "earlier", and the next search starts at 9, which is the size, so the loop
    // stops.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string content = fake.files.Content(logPath);
        std::size_t start = 0;
        while (start < content.size()) {
            const std::size_t end = content.find("\r\n", start);
            lines.push_back(content.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // The log's step lines without their moment, up to and with `last`.
    std::vector<std::string> StepsLogged(const std::string& last) const {
        // Lines without the fixed moment, such as the separator or text from an earlier run, are
        // passed over, and so are the run record's values. If `last` never turns up, the result
        // holds all steps in the log; callers pass an empty string to ask for that.
        std::vector<std::string> steps;
        for (const std::string& line : LogLines()) {
            if (line.starts_with(kMoment)) {
                const std::string text = line.substr(std::string(kMoment).size());
                if (!text.starts_with("The value of ")) {
                    steps.push_back(text);
                }
                // The test comes after the push, so `last` itself is part of the result.
                if (text == last) {
                    break;
                }
            }
        }
        return steps;
    }
    bool Logged(const std::string& text) const {
        const auto lines = LogLines();
        // The whole line has to match, so the text must be given complete, with a value's label
        // and its inner spaces.
        return std::find(lines.begin(), lines.end(), kMoment + text) != lines.end();
    }
    bool StatusSeen(const std::string& text) const {
        // Joins two sources: the status box at key polls, and the entire screen at commands. The
        // second is a substring search over the full screen, so an EXPECT_FALSE on this also rules
        // out the text elsewhere on those screens.
        return std::find(statusesSeen.begin(), statusesSeen.end(), text) != statusesSeen.end() ||
               ShownAtACommand(text);
    }
    // Whether the screen showed the text when a command was run.
    bool ShownAtACommand(const std::string& text) const {
        return std::any_of(commandsRun.begin(), commandsRun.end(), [&](const auto& command) {
            return command.second.find(text) != std::string::npos;
        });
    }
    // Whether any clock service that sets a clock was called.
    bool ClockSet() const {
        return std::any_of(fake.interrupts.calls().begin(), fake.interrupts.calls().end(),
                           [](const testing::InterruptCall& call) {
                               // The service number is in AH, the high byte of AX: 0x2B00 gives
                               // 0x2B. Vector 0x1A reaches the BIOS clock services and 0x21 those
                               // of DOS, so the numbers count only together with their vector.
                               const int ah = call.in.ax >> 8;
                               return (call.vector == 0x1A && (ah == 0x03 || ah == 0x05)) ||
                                      (call.vector == 0x21 && (ah == 0x2B || ah == 0x2D));
                           });
    }

    FakePc fake;
    // Not constant, because a run started from another place logs elsewhere; a test sets it before
    // it reads the log.
    std::string logPath = kLog;
    std::map<std::string, KeyPress> answers;
    KeyPress defaultKey = kAnyKey;
    // Asked at each key poll with the current status until it first returns true. Left empty, the
    // run has to end by itself.
    std::function<bool(const std::string&)> endWhen;
    std::vector<std::string> statusesSeen;
    // Gets one entry per poll, repeats included, so it tells whether a prompt ever appeared, not
    // how often it was put up.
    std::vector<std::string> promptsSeen;
    std::vector<std::pair<std::string, std::string>> commandsRun;  // command, the screen then
    bool windowsWarningShown = false;
    int polls = 0;
};

// The order matters: tests compare these texts as a sequence with the start of the log, so a step
// that is added, moved or reworded in the program must change here too.
const std::vector<std::string> kChecks = {
    "Initializing variables",
    "Checking if running from a diskette",
    "Checking if running from current directory",
    "Checking if running from inside Windows",
    "Saving the initial date and time",
    "Checking for any autoexec problems",
    "Checking if this is the reboot run",
    "Checking for previous failed runs",
    "Checking for transient report",
};

// The first list is taken by value and extended, so the shared kChecks stays as it is when passed
// in.
std::vector<std::string> Join(std::vector<std::string> first,
                              const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

TEST_F(MainSequence, LogOfAFreshStartReadsAsItsSteps) {
    EndAt("Ready to do the century setting tests");
    EXPECT_EQ(Start("/CLPW"), 1);

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kSeparator);
    for (std::size_t index = 1; index < lines.size(); ++index) {
        EXPECT_TRUE(lines[index].starts_with(kMoment)) << lines[index];
        EXPECT_NE(lines[index], kSeparator);
    }
    EXPECT_EQ(StepsLogged("Ready to do the century setting tests"),
              Join(kChecks, {"Press F1 for menu or any other key to begin testing",
                             "Collect machine info from operator",
                             "Ready to do the century setting tests"}));

    // The new run record's values come before the checks, each under its label.
    RunRecord labels;
    // The expected names come from the program's own labels, so rewording a label does not break
    // this test, while a missing or reordered value does.
    SetRunRecordLabels(labels);
    std::vector<std::string> valuesBeforeChecks;
    for (const std::string& line : lines) {
        // The first check marks the end of the stretch examined; values logged after it are left
        // out of the comparison.
        if (line == kMoment + kChecks.front()) {
            break;
        }
        const std::string prefix = std::string(kMoment) + "The value of ";
        if (line.starts_with(prefix)) {
            // Cuts out the label between the prefix and the first " = ". The prefix is 24 + 13 =
            // 37 characters, so for a label of 14 characters the " = " is found at 51, and 51 - 37
            // gives the length 14.
            valuesBeforeChecks.push_back(
                line.substr(prefix.size(), line.find(" = ") - prefix.size()));
        }
    }
    std::vector<std::string> expected;
    // Numbers 6 to 9 are left out, so a start that logged one of them before the checks would fail
    // the comparison, as would another order.
    for (const int number : {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}) {
        expected.push_back(labels.Label(number));
    }
    EXPECT_EQ(valuesBeforeChecks, expected);
    EXPECT_TRUE(Logged("The value of " + labels.Label(field::finishMessage) +
                       " = Took too long to run program:   3600 Seconds"));
}

TEST_F(MainSequence, StartAfterTheProgramsOwnRestartContinuesTheLogWithoutASeparator) {
    fake.files.Put(kLog, "earlier\r\n");
    // This variable is what differs from a fresh start. With it the old log is continued without a
    // separator, and the prompt after the checks has another wording.
    fake.environment.Set("Y2KXORG", "TRUE");
    EndAt("Ready to do the century setting tests");
    EXPECT_EQ(Start("/CLPW"), 1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "earlier");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kSeparator), 0);
    EXPECT_EQ(StepsLogged("Ready to do the century setting tests"),
              Join(kChecks, {"Press F1 for menu. Any other key will continue.",
                             "Collect machine info from operator",
                             "Ready to do the century setting tests"}));
}

class QuickOrZoom : public MainSequence, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuickOrZoom, NeverWaitsAndSkipsTheMenuOffer) {
    // The first key the program looks for is the one of the rollover wait.
    std::vector<std::string> stepsBeforeFirstPoll;
    // Runs inside the first key poll, before a key is supplied, so the log read here shows how far
    // the program came without the operator. Returning true ends the run at that same poll.
    endWhen = [&](const std::string&) {
        stepsBeforeFirstPoll = StepsLogged("Do the three y2k rollover tests");
        return true;
    };
    EXPECT_EQ(Start(GetParam()), 1);
    ASSERT_FALSE(stepsBeforeFirstPoll.empty());
    // Any earlier wait would have polled for a key sooner, and the last step logged would then be
    // a different one.
    EXPECT_EQ(stepsBeforeFirstPoll.back(), "Do the three y2k rollover tests");
    const std::vector<std::string> steps = StepsLogged("Do the three y2k rollover tests");
    EXPECT_EQ(std::count(steps.begin(), steps.end(),
                         "Press F1 for menu or any other key to begin testing"),
              0);
    // Compares just the first nine steps with the checks, since testing steps follow them in the
    // log.
    EXPECT_TRUE(std::equal(kChecks.begin(), kChecks.end(), steps.begin()));
}

INSTANTIATE_TEST_SUITE_P(MainSequence, QuickOrZoom, ::testing::Values("/CLPQ", "/CLZ"));

TEST_F(MainSequence, CleanUpModeTouchesNoClockAndEndsWithTheDateAndTime) {
    // Leaves the disk as an interrupted run would: the program's marked file in place of
    // Autoexec.bat, the machine's own under the backup name, and a restart program. The clean-up
    // must swap the first two back and delete the last.
    fake.files.Put("C:\\Autoexec.Bat", std::string(kOwnFileMarker) + "\r\nHorvil -CFB\r\n");
    fake.files.Put("C:\\~Autoexe.Y2k", kOwnAutoexec);
    fake.files.Put("C:\\Y2K\\~Y2KBoot.Com", "boot");
    Start("/CLK");
    EXPECT_FALSE(ClockSet());
    EXPECT_FALSE(fake.ticks.Registered());
    EXPECT_FALSE(fake.files.Exists(kLog));
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~Y2KBoot.Com"));
    // Checked with ASSERT because the next lines index both entries. An exact count also shows
    // that clean-up runs no further command.
    ASSERT_EQ(commandsRun.size(), 2u);
    EXPECT_EQ(commandsRun[0].first, "Date");
    EXPECT_EQ(commandsRun[1].first, "Time");
    EXPECT_TRUE(ShownAtACommand("Please enter the correct date and time"));
    EXPECT_FALSE(StatusSeen("Initializing variables"));
    EXPECT_FALSE(StatusSeen("Saving the initial date and time"));
}

TEST_F(MainSequence, OnlyLowerCaseWindirSkipsTheDriveChecksButWarns) {
    // With this name alone, a start that needs a diskette is let through from C:. The
    // MustBeRunFromFloppy case sets both spellings, and there the drive check does end the run.
    fake.environment.Set("windir", "C:\\WINDOWS");
    answers["Checking if running from inside Windows"] = kEscape;
    EXPECT_EQ(Start("/ALW"), 1);  // a diskette run started from C:
    EXPECT_TRUE(windowsWarningShown);
    EXPECT_FALSE(StatusSeen("Must be run from bootable floppy"));
    EXPECT_TRUE(StatusSeen("Program terminated by operator"));
    EXPECT_TRUE(Logged("The value of Finish Message = Program terminated by operator"));
    // Saving the date and time is the check right after the Windows one, so its absence shows that
    // Escape ended the run at the warning.
    EXPECT_FALSE(Logged("Saving the initial date and time"));
}

TEST_F(MainSequence, AnyOtherKeyAtTheWindowsWarningGoesOn) {
    // The upper-case name alone brings up the warning too; here the default key answers it and the
    // checks go on.
    fake.environment.Set("WINDIR", "C:\\WINDOWS");
    EndAt("Checking for any autoexec problems");
    EXPECT_EQ(Start("/CLW"), 1);
    EXPECT_TRUE(windowsWarningShown);
    EXPECT_TRUE(Logged("Saving the initial date and time"));
}

class WindowsOverride : public MainSequence, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsOverride, ShowsNoWarning) {
    fake.environment.Set("windir", "C:\\WINDOWS");
    // Ends the run at its first key poll, whichever step that is. Operate looks for the warning
    // before it asks this, so a warning that waits for a key would be noticed.
    endWhen = [](const std::string&) { return true; };
    Start(GetParam());
    EXPECT_FALSE(windowsWarningShown);
    // The check still takes place and is logged; these options suppress only the warning.
    EXPECT_TRUE(Logged("Checking if running from inside Windows"));
}

INSTANTIATE_TEST_SUITE_P(MainSequence, WindowsOverride,
                         ::testing::Values("/CLPO", "/CLPQ", "/CLZ", "/CLPX"));

TEST_F(MainSequence, ReportNameOnTheCommandLineMakesALeftoverStart) {
    EXPECT_EQ(Start("/CLD REPORT1.RPT"), 0);
    // The empty string matches no step, so the list runs to the end of the log. Equality with
    // kChecks then proves that no step was logged after the checks.
    const std::vector<std::string> steps = StepsLogged("");
    EXPECT_EQ(steps, kChecks);
    EXPECT_EQ(Status(), "File handling has been completed");
    EXPECT_TRUE(std::none_of(promptsSeen.begin(), promptsSeen.end(),
                             [](const std::string& text) { return text.ends_with("Menu"); }));
}

TEST_F(MainSequence, LeftoverStartOpensTheMenuFirst) {
    // The same report name without the D opens the menu, and Escape is the key that gets out of
    // it, so the run can reach its normal end with code 0.
    defaultKey = kEscape;  // leaves the menu
    EXPECT_EQ(Start("/CL REPORT1.RPT"), 0);
    EXPECT_EQ(StepsLogged(""), kChecks);
    EXPECT_EQ(Status(), "File handling has been completed");
    EXPECT_TRUE(std::any_of(promptsSeen.begin(), promptsSeen.end(),
                            [](const std::string& text) { return text.ends_with("Menu"); }));
}

// The exit status the program on `machine` ends with; -1 when it returns.
int ExitStatusOfRun(FakePc& machine) {
    try {
        RunHorvil(machine.pc());
    } catch (const platform::ProgramEnd& end) {
        return end.exitCode;
    }
    return -1;
}

// A file hook that fails `operation` on `path` with a general failure.
auto FailingOn(FileOperation failing, std::string failingPath) {
    return [failing, failingPath = std::move(failingPath)](FileOperation operation,
                                                           std::string_view path) {
        return operation == failing && path == failingPath
                   ? std::optional<platform::FileError>(platform::FileError::ioError)
                   : std::nullopt;
    };
}

// Every key wait of the program on `machine` is answered with any key.
void AnswerEveryKeyWait(FakePc& machine) {
    machine.keyboard.onPoll = [&machine](int) {
        if (machine.keyboard.pending() == 0) {
            machine.keyboard.Push(kAnyKey, 1);
        }
    };
}

// The start after an E run's last restart saves the record the transfer
// file holds: it ends as the line it saved says, and with 1 when the
// database cannot be written.
TEST_F(MainSequence, ALeftoverStartUnderEEndsAsTheLineItSaved) {
    struct Case {
        const char* name;
        const char* finishFlag;
        bool databaseFails;
        int exitStatus;
    };
    const Case cases[] = {
        {"a complete run saved", "Complete", false, 0},
        {"an incomplete run saved", "Incomplete", false, 1},
        {"the database cannot be opened", "Complete", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc machine;
        machine.files.Put("C:\\Y2K\\Horvil.exe", "program");
        machine.files.SetCurrent('C', "\\Y2K");
        machine.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
        int machinePolls = 0;
        machine.keyboard.onPoll = [&machine, &machinePolls](int) {
            if (++machinePolls > kPollLimit) {
                ADD_FAILURE() << "the run keeps reading keys at: "
                              << TrimRight(machine.screen.RowBytes(20).substr(14, 52));
                throw platform::ProgramEnd{kStuck};
            }
            if (machine.keyboard.pending() == 0) {
                machine.keyboard.Push(kEscape, 1);  // Escape leaves the menu
            }
        };
        {
            horvil::Run earlier(machine.pc());
            SetRunRecordLabels(earlier.record);
            earlier.record.ReplaceValue(field::initField, "New Test");
            earlier.record.ReplaceValue(field::commandLine, "/CE");
            earlier.record.ReplaceValue(field::finishFlag, c.finishFlag);
            earlier.record.ReplaceValue(field::finishMessage, "The earlier run's end");
            ASSERT_TRUE(WriteTransferFile(earlier, "C:\\~Y2KDat.Tmp").ok());
        }
        if (c.databaseFails) {
            machine.files.faultHook = FailingOn(FileOperation::open, "C:\\Y2K\\Horvil.Dat");
        }
        machine.environment.SetTail("/CE");
        const int exitStatus = ExitStatusOfRun(machine);
        EXPECT_EQ(exitStatus, c.exitStatus);
        EXPECT_EQ(TrimRight(machine.screen.RowBytes(20).substr(14, 52)),
                  "File handling has been completed");
        const std::string database = machine.files.Content("C:\\Y2K\\Horvil.Dat");
        if (c.databaseFails) {
            EXPECT_EQ(database.find("\"New Test\""), std::string::npos) << database;
        } else {
            EXPECT_NE(database.find("\"New Test\", \"/CE\""), std::string::npos) << database;
            EXPECT_NE(database.find(std::string("\"") + c.finishFlag +
                                    "\", \"The earlier run's end\"\r\n"),
                      std::string::npos)
                << database;
        }
    }
}

// The record the restart test saves in the transfer file right before it
// lets the chip roll into 2000: the actual date is in "Reboot date/time".
void PutRestartTransferFile(FakePc& machine, const std::string& path) {
    horvil::Run earlier(machine.pc());
    SetRunRecordLabels(earlier.record);
    earlier.record.ReplaceValue(field::initField, "New Test");
    earlier.record.ReplaceValue(field::commandLine, "/CZ");
    earlier.record.ReplaceValue(field::rebootDateTime, "1999-03-12 / 10:20:30");
    ASSERT_TRUE(WriteTransferFile(earlier, path).ok());
}

// The BIOS and DOS dates the run left, "CCYY-MM-DD BIOS / DOS".
std::string ClockDates(const FakePc& machine) {
    const auto& bios = machine.interrupts.bios;
    const auto& dos = machine.interrupts.dos;
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d-%02d-%02d / %04d-%02d-%02d", bios.century, bios.year,
                  bios.month, bios.day, dos.year, dos.month, dos.day);
    return text;
}

// A restart test whose restart never came back to the program (the boot
// could not read the generated Autoexec.bat, say) leaves the chip on the
// rollover's date and its transfer file behind. The next start, the same run
// or a clean-up start, sets the clocks back: the date from the record, the
// time of day from the chip. The same run is no normal end: the run the file
// holds never finished. A chip on any other date is left alone.
TEST_F(MainSequence, ANextStartAfterARestartThatNeverCameBackSetsTheClocksBack) {
    struct Case {
        const char* name;
        const char* tail;
        int chipYear, chipMonth, chipDay;
        bool clocksSet;
        int exitStatus;
    };
    const Case cases[] = {
        {"the same run again", "/CZ", 0, 1, 1, true, 1},
        {"a clean-up start", "/CK", 0, 1, 1, true, 0},
        {"the clocks set right since", "/CZ", 99, 3, 13, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc machine;
        machine.files.Put("C:\\Y2K\\Horvil.exe", "program");
        machine.files.SetCurrent('C', "\\Y2K");
        machine.SetCmosClock(c.chipYear == 0 ? 20 : 19, c.chipYear, c.chipMonth, c.chipDay, 10, 41,
                             12);
        machine.interrupts.bios = {20, 0, 1, 1, 10, 41, 12};
        machine.interrupts.dos = {2000, 1, 1, 10, 41, 12};
        PutRestartTransferFile(machine, "C:\\Y2K\\~Y2KDat.Tmp");
        AnswerEveryKeyWait(machine);
        machine.environment.SetTail(c.tail);
        const int exitStatus = ExitStatusOfRun(machine);
        EXPECT_EQ(exitStatus, c.exitStatus);
        EXPECT_FALSE(machine.files.Exists("C:\\Y2K\\~Y2KDat.Tmp"));
        if (c.clocksSet) {
            EXPECT_EQ(ClockDates(machine), "1999-03-12 / 1999-03-12");
            EXPECT_EQ(machine.interrupts.bios.hours, 10);
            EXPECT_EQ(machine.interrupts.bios.minutes, 41);
        } else {
            EXPECT_EQ(ClockDates(machine), "2000-01-01 / 2000-01-01");
        }
    }
}

// The start after the restart that fails before its evaluation sets the
// clocks back to the date the record keeps, not to the rolled-over one the
// chip shows: whether it failed before it took the actual time (its transfer
// file read and not deleted) or after (the generated Autoexec.bat not
// deleted). Its last screen names the failure.
TEST_F(MainSequence, AStartAfterTheRestartThatFailsSetsTheClocksToTheRecordsDate) {
    struct Case {
        const char* name;
        const char* failingPath;
        const char* failure;
    };
    const Case cases[] = {
        {"the transfer file cannot be deleted", "C:\\Y2K\\~Y2KDat.Tmp",
         "Unexpected failure: cannot delete C:\\Y2K\\~Y2KDat.Tmp (General failure)"},
        {"the generated Autoexec.bat cannot be deleted", "C:\\Autoexec.Bat",
         "Unexpected failure: cannot delete C:\\Autoexec.Bat (General failure)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePc machine;
        machine.files.Put("C:\\Y2K\\Horvil.exe", "program");
        machine.files.SetCurrent('C', "\\Y2K");
        machine.files.Put("C:\\Autoexec.Bat", std::string(kOwnFileMarker) + "\r\nHorvil -FB\r\n");
        machine.files.Put("C:\\~Autoexe.Y2k", kOwnAutoexec);
        machine.SetCmosClock(20, 0, 1, 1, 10, 41, 12);
        machine.interrupts.bios = {20, 0, 1, 1, 10, 41, 12};
        machine.interrupts.dos = {2000, 1, 1, 10, 41, 12};
        PutRestartTransferFile(machine, "C:\\Y2K\\~Y2KDat.Tmp");
        AnswerEveryKeyWait(machine);
        machine.files.faultHook = FailingOn(FileOperation::remove, c.failingPath);
        machine.environment.SetTail("/CZ -FB");
        const int exitStatus = ExitStatusOfRun(machine);
        EXPECT_EQ(exitStatus, 1);
        EXPECT_EQ(ClockDates(machine), "1999-03-12 / 1999-03-12");
        EXPECT_EQ(machine.interrupts.bios.hours, 10);
        EXPECT_EQ(machine.interrupts.bios.minutes, 41);
        EXPECT_NE(machine.screen.ScreenText().find(c.failure), std::string::npos)
            << machine.screen.ScreenText();
    }
}

TEST_F(MainSequence, ExtraRestartRestartsBeforeTesting) {
    fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
    // Replaces the fixture's handler, so it has to keep the command record itself. Throwing when
    // the restart program is called plays the part of the machine going down, and Start reports it
    // as kRestarted.
    fake.commands.handler = [this](std::string_view line) -> int {
        commandsRun.emplace_back(line, fake.screen.ScreenText());
        if (std::string_view(line).find("~Y2KBoot.Com") != std::string_view::npos) {
            throw platform::MachineRestart{};
        }
        return 0;
    };
    EXPECT_EQ(Start("/CLX"), kRestarted);
    const std::vector<std::string> steps = StepsLogged("");
    EXPECT_EQ(steps,
              Join(kChecks, {"Press F1 for menu or any other key to begin testing",
                             "Ready to restart computer", "Make sure no diskette is in drive A:"}));
    // These three files are what the next start finds: the program's own Autoexec.bat, the
    // machine's own one under the backup name, and the data carried over the restart.
    EXPECT_TRUE(IsOwnTempFile(fake.pc(), "C:\\Autoexec.Bat"));
    EXPECT_EQ(fake.files.Content("C:\\~Autoexe.Y2k"), kOwnAutoexec);
    EXPECT_TRUE(fake.files.Exists("C:\\Y2K\\~Y2KDat.Tmp"));
}

// One way for a start to end with an error. The cases are written as plain value lists, so the
// order of the members matters; a case that omits the last one expects its message in the usual
// log.
struct FatalCase {
    const char* name;
    const char* tail;
    const char* message;
    std::function<void(MainSequence&)> arrange;
    const char* log = kLog;  // where the finish message is logged, if anywhere
};

class FatalStart : public MainSequence, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalStart, EndsWithItsMessage) {
    const FatalCase& c = GetParam();
    if (c.arrange) {
        c.arrange(*this);
    }
    EXPECT_EQ(Start(c.tail), 1);
    EXPECT_TRUE(StatusSeen(c.message)) << ::testing::PrintToString(statusesSeen);
    if (c.log != nullptr) {
        // Set after the run because it only tells the fixture where to read; the program chose the
        // place of the log by itself.
        logPath = c.log;
        EXPECT_TRUE(Logged(std::string("The value of Finish Message = ") + c.message));
    }
}

// The copy in C:\Y2K stays; what changes the start is that the current directory is now the root,
// with a program file there.
void StartFromRoot(MainSequence& m) {
    m.fake.files.Put("C:\\Horvil.exe", "program");
    m.fake.files.SetCurrent('C', "\\");
}

void StartFromDiskette(MainSequence& m) {
    m.fake.files.Put("A:\\Horvil.exe", "program");
    m.fake.files.SetCurrent('A', "\\");
}

// With both spellings set the drive checks still apply, unlike with the lower-case one alone.
void BothWindowsNames(MainSequence& m) {
    m.fake.environment.Set("WINDIR", "C:\\WINDOWS");
    m.fake.environment.Set("windir", "C:\\WINDOWS");
}

// The name of each case becomes part of its test name, so names have to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MainSequence, FatalStart,
    ::testing::Values(
        // Before the data location is known: the operator gives up saving.
        FatalCase{"BadTempDirectory", "/CLTC:\\NOPE", "Bad temp directory",
                  [](MainSequence& m) { m.defaultKey = kEscape; }, nullptr},
        FatalCase{"IllegalUseOfTempDirectory", "/CLG", "Illegal use of temp directory",
                  [](MainSequence& m) {
                      StartFromRoot(m);
                      m.defaultKey = kEscape;
                  },
                  nullptr},
        FatalCase{"MustBeRunFromFloppy", "/AL", "Must be run from bootable floppy",
                  BothWindowsNames},
        FatalCase{"MustBeRunFromFixedDisk", "/CL", "Must be run from the fixed disk",
                  [](MainSequence& m) {
                      BothWindowsNames(m);
                      StartFromDiskette(m);
                      // This notice waits for a key during the ending, and Escape is the answer
                      // that lets the run finish.
                      m.answers["Remove or replace diskette and reboot normally"] = kEscape;
                  },
                  "A:\\Horvil.Log"},
        FatalCase{"ApplicationNotInCurrentDirectory", "/CL",
                  "Application must be in current directory",
                  [](MainSequence& m) {
                      m.fake.files.AddDirectory("C:\\Y2K");
                      // ASSERT_TRUE works here because the lambda returns nothing. A failure
                      // leaves only the lambda, and the test would still start the program.
                      ASSERT_TRUE(m.fake.pc().files.Delete("C:\\Y2K\\Horvil.exe").ok());
                  }},
        FatalCase{"TerminatedByOperator", "/CL", "Program terminated by operator",
                  [](MainSequence& m) {
                      m.fake.environment.Set("windir", "C:\\WINDOWS");
                      m.answers["Checking if running from inside Windows"] = kEscape;
                  }},
        FatalCase{"MappedDriveMissing", "/CLMX:\\", "Couldn't find mapped drive on start up",
                  [](MainSequence& m) {
                      m.answers["Can't find mapped drive.  Escape to abort or ..."] = kEscape;
                  }},
        FatalCase{"MigrationCancelled", "/CLXG", "Migration cancelled by operator",
                  [](MainSequence& m) { m.answers["Ready to migrate off the network"] = kEscape; },
                  "C:\\Horvil.Log"},
        FatalCase{"MigrationFromTheDisketteCancelled", "/ALXGTC:\\TEMP",
                  "Migration cancelled by operator",
                  [](MainSequence& m) {
                      StartFromDiskette(m);
                      // The directory named after T must exist; /CLTC:\NOPE shows the start ending
                      // early when it does not. Here it is also where the log goes.
                      m.fake.files.AddDirectory("C:\\TEMP");
                      m.answers["Ready to migrate to the hard drive"] = kEscape;
                  },
                  "C:\\TEMP\\Horvil.Log"},
        FatalCase{"TimeLimit", "/CLPW", "Took too long to run program:   3600 Seconds",
                  [](MainSequence& m) { m.EndAt("Checking for previous failed runs"); }},
        FatalCase{"NoTransferFileForTheLeftover", "/CL",
                  "Could not find temp. data file for saving",
                  [](MainSequence& m) {
                      // A report left behind without the data file that belongs to it: the start
                      // takes it for a leftover and then cannot find the data to save.
                      m.fake.files.Put("C:\\Y2K\\~KatRpt.Tmp", "an earlier report\r\n");
                  }},
        FatalCase{"AutoexecBackupExists", "/CLX", "~Autoexe.y2k already exists",
                  [](MainSequence& m) {
                      m.fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
                      // A backup is already there, so the extra restart must stop rather than
                      // replace it. The message spells the name with a small y, the path with a
                      // capital one.
                      m.fake.files.Put("C:\\~Autoexe.Y2k", kOwnAutoexec);
                  }}),
    [](const ::testing::TestParamInfo<FatalCase>& param) { return std::string(param.param.name); });

TEST_F(MainSequence, UnexpectedFailurePutsTheMachineBackAndTerminates) {
    // Differs from the chip's 10:20:30 on purpose, so the later check can tell that the BIOS clock
    // was set back from the chip.
    fake.interrupts.bios.hours = 7;
    // Takes the place of Operate, so this run keeps no status or prompt records and has no poll
    // limit.
    fake.keyboard.onPoll = [this](int) {
        if (Status() == "Press F1 for menu or any other key to begin testing") {
            // A test left the clocks and the autoexec changed, then something broke.
            fake.files.Put("C:\\~Autoexe.Y2k", kOwnAutoexec);
            fake.files.Put("C:\\Autoexec.Bat", std::string(kOwnFileMarker) + "\r\n");
            // Forgets the services called so far, so ClockSet afterwards answers for the recovery
            // alone.
            fake.interrupts.ClearCalls();
            // Start does not catch this type. The exit code 1 below therefore shows that the
            // program caught it and ended the run in its own way.
            throw std::runtime_error("keyboard controller failure");
        }
        if (fake.keyboard.pending() == 0) {
            fake.keyboard.Push(kAnyKey, 1);
        }
    };
    EXPECT_EQ(Start("/CLP"), 1);
    EXPECT_TRUE(ClockSet());
    EXPECT_EQ(fake.interrupts.bios.hours, 10);
    EXPECT_EQ(fake.interrupts.bios.minutes, 20);
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    EXPECT_TRUE(Logged("Unexpected failure: keyboard controller failure"));
    ASSERT_FALSE(commandsRun.empty());
    EXPECT_EQ(commandsRun[0].first, "Date");
    EXPECT_TRUE(ShownAtACommand("Error : Unexpected failure: keyboard controller failure"));
}

TEST_F(MainSequence, LogThatCannotBeOpenedEndsTheRunPrematurely) {
    // The hook is asked about a file operation and either names the error it shall fail with or
    // returns nullopt to let it go ahead.
    fake.files.faultHook = [](FileOperation operation,
                              std::string_view path) -> std::optional<platform::FileError> {
        if (operation == FileOperation::open && path.ends_with("Horvil.Log")) {
            return platform::FileError::accessDenied;
        }
        return std::nullopt;
    };
    // No data location is known yet: nothing is saved and nothing is asked;
    // the operator is told and may correct the date and time.
    EXPECT_EQ(Start("/CL"), 1);
    // An empty list means that Operate was never called, so the run asked for no key at all.
    EXPECT_TRUE(statusesSeen.empty());
    // Guards the index below: with fewer than two commands, size() - 2 would wrap around to a huge
    // number.
    ASSERT_GE(commandsRun.size(), 2u);
    EXPECT_EQ(commandsRun[commandsRun.size() - 2].first, "Date");
    EXPECT_EQ(commandsRun.back().first, "Time");
    EXPECT_NE(commandsRun.front().second.find(
                  "Error : Unexpected failure: cannot open C:\\Y2K\\Horvil.Log"),
              std::string::npos)
        << commandsRun.front().second;
}

// A file the extra restart needs that cannot be written: the run ends as an
// unexpected failure naming the file, the machine's own Autoexec.bat is in
// place again, and the machine is not restarted.
struct FailedRestartFile {
    const char* name;
    FileOperation operation;
    // Compared exactly, letter case included. For a rename it is the old name, as the
    // AutoexecBackup case shows.
    const char* path;      // the operation's path (as the run spells it)
    const char* failure;   // as the terminate screen names it
    // Lets opens of Autoexec.bat go through until the backup exists, so that the failure hits the
    // writing of the generated file and not an earlier access.
    bool onlyAfterBackup;  // the operation fails once the backup is made
};

class FailedWriteBeforeTheRestart : public MainSequence,
                                    public ::testing::WithParamInterface<FailedRestartFile> {};

TEST_P(FailedWriteBeforeTheRestart, EndsTheRunWithTheMachinePutBack) {
    const FailedRestartFile& c = GetParam();
    fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
    fake.files.faultHook = [this, &c](FileOperation operation,
                                      std::string_view path) -> std::optional<platform::FileError> {
        if (operation == c.operation && path == c.path &&
            (!c.onlyAfterBackup || fake.files.Exists("C:\\~Autoexe.Y2k"))) {
            return platform::FileError::accessDenied;
        }
        return std::nullopt;
    };
    bool restartProgramRun = false;
    fake.commands.handler = [&](std::string_view line) {
        commandsRun.emplace_back(line, fake.screen.ScreenText());
        restartProgramRun = restartProgramRun || line.find("~Y2KBoot.Com") != line.npos;
        return 0;
    };
    EXPECT_EQ(Start("/CLX"), 1);
    EXPECT_FALSE(restartProgramRun);
    EXPECT_TRUE(ShownAtACommand(std::string("Error : Unexpected failure: ") + c.failure))
        << (commandsRun.empty() ? std::string() : commandsRun.front().second);
    // After the Date and Time commands the last screen still names it.
    EXPECT_NE(
        fake.screen.ScreenText().find(std::string("Error : Unexpected failure: ") + c.failure),
        std::string::npos)
        << fake.screen.ScreenText();
    fake.files.faultHook = nullptr;
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~Y2KDat.Tmp"))
        << "a transfer file left would make every later start skip the tests";
}

// The extra restart's program that comes back (DOS could not read it) made
// no restart: the run does not go on to test as if it had, it ends as a
// failure naming the program, with the machine's own Autoexec.bat back.
TEST_F(MainSequence, AnExtraRestartWhoseProgramComesBackEndsTheRunNamingIt) {
    fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
    EXPECT_EQ(Start("/CLX"), 1);
    EXPECT_FALSE(StatusSeen("Ready to do the century setting tests"));
    EXPECT_NE(fake.screen.ScreenText().find(
                  "Error : Unexpected failure: cannot run C:\\Y2K\\~Y2KBoot.Com"),
              std::string::npos)
        << fake.screen.ScreenText();
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~Y2KDat.Tmp"));
}

// A disk with room for the transfer file but not for the generated
// Autoexec.bat: the run names the file and ends, the machine's own
// Autoexec.bat is where it was, byte for byte, and nothing of the restart
// that never came is left for the next start to trip over.
TEST_F(MainSequence, ADiskTooFullForTheGeneratedAutoexecLeavesTheOwnInPlace) {
    fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
    fake.files.LimitFileSize(4096);
    EXPECT_EQ(Start("/CX"), 1);
    // The line is cut at the screen's edge, within "(Insufficient disk space)".
    EXPECT_TRUE(ShownAtACommand(
        "Error : Unexpected failure: cannot write C:\\Autoexec.Bat (Insufficient disk spac"))
        << (commandsRun.empty() ? std::string() : commandsRun.front().second);
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    for (const char* left : {"C:\\~Autoexe.Y2k", "C:\\~Y2KGone.Tmp", "C:\\Y2K\\~Y2KDat.Tmp",
                             "C:\\Y2K\\~Y2KBoot.Com"}) {
        EXPECT_FALSE(fake.files.Exists(left)) << left;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainSequence, FailedWriteBeforeTheRestart,
    ::testing::Values(
        FailedRestartFile{"TransferFile", FileOperation::open, "C:\\Y2K\\~Y2KDat.Tmp",
                          "cannot create C:\\Y2K\\~Y2KDat.Tmp (Access denied)", false},
        FailedRestartFile{"AutoexecBackup", FileOperation::rename, "C:\\Autoexec.Bat",
                          "cannot rename C:\\Autoexec.Bat (Access denied)", false},
        FailedRestartFile{"GeneratedAutoexec", FileOperation::open, "C:\\Autoexec.Bat",
                          "cannot create C:\\Autoexec.Bat (Access denied)", true},
        FailedRestartFile{"RestartProgram", FileOperation::open, "C:\\Y2K\\~Y2KBoot.Com",
                          "cannot create C:\\Y2K\\~Y2KBoot.Com (Access denied)", false}),
    [](const ::testing::TestParamInfo<FailedRestartFile>& param) {
        return std::string(param.param.name);
    });

TEST_F(MainSequence, ALogLineThatCannotBeWrittenEndsTheRunPrematurely) {
    fake.files.Put("C:\\Autoexec.Bat", kOwnAutoexec);
    int writes = 0;
    fake.files.faultHook = [&writes](FileOperation operation,
                                     std::string_view) -> std::optional<platform::FileError> {
        // The separator and the first steps go in; then the disk is full.
        if (operation == FileOperation::write && ++writes > 3) {
            return platform::FileError::diskFull;
        }
        return std::nullopt;
    };
    EXPECT_EQ(Start("/CL"), 1);
    EXPECT_TRUE(ShownAtACommand("Error : Unexpected failure: cannot write C:\\Y2K\\Horvil.Log"))
        << (commandsRun.empty() ? std::string() : commandsRun.front().second);
    fake.files.faultHook = nullptr;
    // What was written before the failure stays; nothing was written after it.
    const std::vector<std::string> lines = LogLines();
    // Three successful writes must give three lines, so this also relies on a log line going out
    // in a single write.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kSeparator);
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
}

}  // namespace
}  // namespace horvil
