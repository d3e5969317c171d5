/*
 * Runs the restart test from start to finish on a fake PC and checks what it leaves behind. The
 * fixture lays out files, record, log and actual time, and simulated time passes through the
 * keyboard hook, which moves the chip on and supplies the keys. The boot program's command line
 * throws a MachineRestart exception, so a restart comes back to the test as an outcome beside a
 * program end and a plain return. The tests then read the log, the clock-setting interrupts, the
 * autoexec and transfer files and the record. Two further tests call SkipRestartTest and
 * InitRunTables directly.
 */
#include "y2k/restart_test.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "screen/boxes.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "testing/system/ticking_chip.h"
#include "y2k/test_catalogue.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::LinesOf;
using testing::TickingChip;

// Stands for the machine's own file. Tests compare the backup, the restored file and an untouched
// drive C: with it byte for byte.
constexpr const char* kForeignAutoexec = "PATH C:\\DOS\r\n";
constexpr const char* kBootPath = "C:\\TEMP\\~Y2KBoot.Com";
constexpr const char* kLogPath = "C:\\TEMP\\Horvil.Log";

// The messages of the log, without the date and time in front.
std::vector<std::string> LoggedMessages(FakePc& fake) {
    std::vector<std::string> messages;
    for (const std::string& line : LinesOf(fake.files.Content(kLogPath))) {
        // A log line reads "1900-01-01 / 00:00:06 / Back up the autoexec.bat file": the separators
        // are found at 10 and 21, so the message starts at 24. The search for the second begins 3
        // characters on, past the first. A separator inside the message itself, as in a logged
        // date and time, is left alone.
        const std::size_t first = line.find(" / ");
        const std::size_t second = line.find(" / ", first + 3);
        messages.push_back(line.substr(second + 3));
    }
    return messages;
}

// The log of the restart test up to the start of the rollover wait.
const std::vector<std::string> kRecordSavedAndRolloverStarted = {
    "Save the Date, Time and tempfile name to the log",
    "The value of Boot Disk = C:",
    "The value of Temp File = C:\\TEMP\\~Y2KDat.Tmp",
    "The value of Reboot date/time = 1999-03-12 / 10:30:00",
    "Waiting for the Year 2000 again.  Five seconds.",
};

// A machine whose CMOS clock fails the rollover, run from C:\Y2K with the
// working location C:\TEMP, the actual time 1999-03-12 10:30:00, test 5
// failed, option L. Every poll of the keyboard moves the chip one second on
// and, when no key is waiting, queues one: Escape while the status box shows
// `escapeAt`, else "x".
class RestartTestRun : public ::testing::Test {
protected:
    RestartTestRun() : chip(fake) {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.AddDirectory("C:\\TEMP");
        // The name is in capitals here while the tests read C:\Autoexec.Bat, so they count on the
        // fake files matching names without regard to case.
        fake.files.Put("C:\\AUTOEXEC.BAT", kForeignAutoexec);
        RunLocations& l = run.locations;
        testing::SetHomeLocation(l, "C:", "\\Y2K");
        testing::SetWorkLocation(l, "C:", "\\TEMP");
        l.runDrive = "C:";
        l.mappedPath = "C:\\Y2K\\";
        l.commandLine = "/L";
        // Must follow the setting of runDrive, from which the autoexec names are made. A test that
        // changes the drive has to call it again.
        InitRunTables(run);
        SetRunRecordLabels(run.record);
        run.record.FillValue(field::initField, "New Test");
        run.record.FillValue(TestField(5), "Fail #5");
        SetActualTime(1999, 3, 12, 10, 30, 0);
        run.options.logAll = true;
        EXPECT_TRUE(run.log.Open(fake.files, kLogPath).ok());
        run.status.gridShown = true;

        fake.keyboard.onPoll = [this](int /*poll*/) {
            // The status text is read before the chip moves on, so the kind of read and the chip's
            // time are filed under the text that stood there when the poll came.
            const std::string status = testing::StatusText(fake);
            readsByStatus[status].insert(*fake.keyboard.lastRead());
            // Taken once, at the first poll under this message and before the tick below; one tick
            // later the text would read 10:30:01 and not the restored 10:30:00.
            if (status == "Initial date and time restored" && chipAtRestoredMessage.empty()) {
                chipAtRestoredMessage = ChipText();
            }
            chip.Tick();
            // At most one key waits at a time, so keys do not pile up during the long waits and
            // answer a later question in advance.
            if (fake.keyboard.pending() == 0) {
                fake.keyboard.PushCharacter(status == escapeAt ? '\x1B' : 'x', 1);
            }
        };
        // The exception takes the place of the machine going down: as on a real machine, nothing
        // after the start of the boot program runs. Other commands, such as Copy, Date and Time,
        // report success with 0.
        fake.commands.handler = [](std::string_view line) -> int {
            if (line == kBootPath) {
                throw platform::MachineRestart{};
            }
            return 0;
        };
    }

    // Sets the stamp and the chip to the same moment, so a test begins with the two in agreement.
    // The full year is split for both: 1999 becomes century 19 and year 99.
    void SetActualTime(int fullYear, int month, int day, int hours, int minutes, int seconds) {
        // The stamp is filled from the seconds up to the century, the reverse of the order
        // chip.Set takes.
        run.actualTime = {
            static_cast<std::int16_t>(seconds),       static_cast<std::int16_t>(minutes),
            static_cast<std::int16_t>(hours),         static_cast<std::int16_t>(day),
            static_cast<std::int16_t>(month),         static_cast<std::int16_t>(fullYear % 100),
            static_cast<std::int16_t>(fullYear / 100)};
        chip.Set(fullYear / 100, fullYear % 100, month, day, hours, minutes, seconds);
    }

    std::string ChipText() const {
        char text[32];
        std::snprintf(text, sizeof text, "%02d%02d-%02d-%02d %02d:%02d:%02d", chip.century,
                      chip.year, chip.month, chip.day, chip.hours, chip.minutes, chip.seconds);
        return text;
    }

    // "restart", "end N" or "returned".
    std::string Outcome() {
        // A restart and a program end both leave RunRestartTest as exceptions. Catching them here
        // keeps the run and the fake PC alive for the checks that follow; an exception of another
        // type passes through and fails the test.
        try {
            RunRestartTest(run);
            return "returned";
        } catch (const platform::MachineRestart&) {
            return "restart";
        } catch (const platform::ProgramEnd& end) {
            return "end " + std::to_string(end.exitCode);
        }
    }

    // The clock settings made, as "AH value" texts in order.
    std::vector<std::string> ClockSettings() {
        std::vector<std::string> settings;
        char text[40];
        // Goes through the recorded interrupts in the order they were made, so the result shows
        // the sequence of the settings as well as their values.
        for (const auto& call : fake.interrupts.calls()) {
            const int ah = platform::HighByte(call.in.ax);
            const auto& in = call.in;
            if (call.vector == platform::kBiosClockInterrupt && ah == 0x03) {
                // The BIOS takes its values in BCD, so printing the registers in hexadecimal gives
                // readable digits: CX 0x2359 and DH 0x55 become "2359 55".
                std::snprintf(text, sizeof text, "BIOS time %04X %02X", in.cx,
                              platform::HighByte(in.dx));
            } else if (call.vector == platform::kBiosClockInterrupt && ah == 0x05) {
                std::snprintf(text, sizeof text, "BIOS date %04X %04X", in.cx, in.dx);
            } else if (call.vector == platform::kDosInterrupt && ah == 0x2D) {
                // DOS takes plain binary numbers, so each byte is printed in decimal: CH 23, CL 59
                // and DH 55 become "23:59:55".
                std::snprintf(text, sizeof text, "DOS time %d:%d:%d", platform::HighByte(in.cx),
                              platform::LowByte(in.cx), platform::HighByte(in.dx));
            } else if (call.vector == platform::kDosInterrupt && ah == 0x2B) {
                std::snprintf(text, sizeof text, "DOS date %d-%d-%d", in.cx,
                              platform::HighByte(in.dx), platform::LowByte(in.dx));
            } else {
                // Clock reads and calls to other interrupts are left out.
                continue;
            }
            settings.emplace_back(text);
        }
        return settings;
    }

    // Declared ahead of run and chip because both are built from it, and members are constructed
    // in the order of their declaration.
    FakePc fake;
    horvil::Run run{fake.pc()};
    TickingChip chip;
    // The default matches none of the status texts, so every queued key is an "x" unless a test
    // names a text here.
    std::string escapeAt = "none";
    std::string chipAtRestoredMessage;
    // The kinds of keyboard read made while the status box showed a text.
    std::map<std::string, std::set<platform::KeyRead>> readsByStatus;
};

// The full path on a machine that needs the repair: record saved, rollover waited for, autoexec
// replaced, time of day put back, machine restarted.
TEST_F(RestartTestRun, SavesTheRecordLetsTheChipRollAgainAndRestarts) {
    EXPECT_EQ(Outcome(), "restart");
    std::vector<std::string> expected = kRecordSavedAndRolloverStarted;
    expected.insert(expected.end(), {
                                        "Waiting for five more seconds.",
                                        "Back up the autoexec.bat file",
                                        "Write a new Autoexec.bat file",
                                        "Make sure no diskette is in drive A:",
                                        "Restore the BIOS time only",
                                    });
    EXPECT_EQ(LoggedMessages(fake), expected);
    // The log has to be closed before the machine goes down, since nothing after the restart
    // command gets a chance to do it.
    EXPECT_FALSE(run.log.isOpen());

    // The first seconds value above 5 ends the wait: the backup step is
    // logged with the chip at 00:00:06 of the rolled-over (century-less) year.
    const auto lines = LinesOf(fake.files.Content(kLogPath));
    // Stops the test here on a wrong count, because the next check indexes into the lines.
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[6], "1900-01-01 / 00:00:06 / Back up the autoexec.bat file");

    // The times are set before the dates, with the clock still short of midnight when the date
    // arrives. The last entry puts back the time of day alone: the chip must keep its rolled-over
    // date, which the start after the restart evaluates.
    const std::vector<std::string> settings = {"DOS time 23:59:55", "BIOS time 2359 55",
                                               "DOS date 1999-12-31", "BIOS date 1999 1231",
                                               "BIOS time 1030 00"};
    EXPECT_EQ(ClockSettings(), settings);

    EXPECT_EQ(fake.files.Content("C:\\~Autoexe.Y2k"), kForeignAutoexec);
    const auto autoexec = LinesOf(fake.files.Content("C:\\Autoexec.Bat"));
    // Fixes the length of the generated file; its last line is the command that starts the program
    // again, with the original options and -FB added.
    ASSERT_EQ(autoexec.size(), 207u);
    EXPECT_EQ(autoexec[0], "@Rem Horvil created this temporary file.");
    EXPECT_EQ(autoexec[5], "cd \\Y2K");
    EXPECT_EQ(autoexec.back(), "Horvil.exe /L -FB");
    const auto transfer = LinesOf(fake.files.Content("C:\\TEMP\\~Y2KDat.Tmp"));
    // The transfer file holds one quoted record value to a line. Index 25 is the boot disk and 27
    // the reboot date and time, both also seen in the log.
    ASSERT_EQ(transfer.size(), 33u);
    EXPECT_EQ(transfer[0], "\"New Test\"");
    EXPECT_EQ(transfer[25], "\"C:\"");
    EXPECT_EQ(transfer[27], "\"1999-03-12 / 10:30:00\"");
    EXPECT_EQ(fake.files.Content(kBootPath).size(), 16u);
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{kBootPath});
    EXPECT_FALSE(run.status.gridShown);
    // The chip restarts with the actual time and the rolled-over date.
    EXPECT_EQ(ChipText().substr(0, 10), "1900-01-01");
    // Hours and minutes make 10 * 100 + 30 = 1030. The seconds are left out, so a tick after the
    // setting does not matter.
    EXPECT_EQ(chip.hours * 100 + chip.minutes, 1030);
}

TEST_F(RestartTestRun, NearMidnightWaitsUntilAfterMidnightBeforeSavingTheRecord) {
    // Eight minutes before midnight at the end of a month: the wait takes 480 ticks of the chip
    // and carries both day and month, from 06-30 to 07-01.
    SetActualTime(1999, 6, 30, 23, 52, 0);
    ShowStatusBox(fake.pc(), "Too close to midnight for reboot test.  Wait");
    EXPECT_EQ(Outcome(), "restart");
    // The stamp must be taken after the wait. One taken before it would hold 06-30, a date already
    // past when the clocks are put back from it.
    EXPECT_EQ(run.record.Value(field::rebootDateTime), "1999-07-01 / 00:00:00");
    EXPECT_EQ(LinesOf(fake.files.Content("C:\\TEMP\\~Y2KDat.Tmp"))[27],
              "\"1999-07-01 / 00:00:00\"");
    // Nothing was set before the record was saved.
    ASSERT_FALSE(ClockSettings().empty());
    EXPECT_EQ(ClockSettings().front(), "DOS time 23:59:55");
}

// The waits for a time only poll the keyboard for Escape: nobody need press
// a key there. The questions wait for one.
TEST_F(RestartTestRun, TheTimedWaitsOnlyPollAndTheQuestionsWaitForAKey) {
    SetActualTime(1999, 6, 30, 23, 52, 0);
    ShowStatusBox(fake.pc(), "Too close to midnight for reboot test.  Wait");
    ASSERT_EQ(Outcome(), "restart");
    using platform::KeyRead;
    const std::set<KeyRead> polled = {KeyRead::polled};
    for (const char* wait :
         {"Too close to midnight for reboot test.  Wait",
          "Waiting for the Year 2000 again.  Five seconds.", "Waiting for five more seconds."}) {
        // Comparing the whole set catches even one awaited read among the polls. A wait that did
        // not occur fails too, as its entry is then an empty set.
        EXPECT_EQ(readsByStatus[wait], polled) << wait;
    }
    bool questionWaited = false;
    for (const auto& [status, reads] : readsByStatus) {
        // Matches both wordings of the diskette question, which differ with the drive the run
        // started from.
        if (status.starts_with("Make sure")) {
            questionWaited = true;
            EXPECT_EQ(reads, std::set<KeyRead>{KeyRead::awaited}) << status;
        }
    }
    // Without this flag the test would pass if the question were not asked at all.
    EXPECT_TRUE(questionWaited);
}

TEST_F(RestartTestRun, EscapeWhileWaitingForMidnightEndsTheRunIncomplete) {
    SetActualTime(1999, 6, 30, 23, 58, 0);
    escapeAt = "Too close to midnight for reboot test.  Wait";
    // Escape is queued while the box shows escapeAt, so the text has to stand there when the wait
    // begins.
    ShowStatusBox(fake.pc(), escapeAt);
    EXPECT_EQ(Outcome(), "end 1");
    EXPECT_EQ(run.record.Value(field::finishMessage),
              "Operator aborted waiting till after midnight");
    // The wait comes before the record is saved and before a clock is set, so an abort here has
    // nothing to undo: no transfer file and no clock setting.
    EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\~Y2KDat.Tmp"));
    EXPECT_EQ(ClockSettings(), std::vector<std::string>{});
}

TEST_F(RestartTestRun, OptionThreeStartsThreeMinutesEarlier) {
    run.options.threeMinuteDelay = true;
    EXPECT_EQ(Outcome(), "restart");
    const auto messages = LoggedMessages(fake);
    // Index 4 is the message after the four that save the record. The wait from 23:56:55 to
    // midnight takes 185 seconds in place of 5.
    EXPECT_EQ(messages[4], "Waiting for the Year 2000 again.  3 to 4 minutes.");
    const auto settings = ClockSettings();
    ASSERT_GE(settings.size(), 2u);
    EXPECT_EQ(settings[0], "DOS time 23:56:55");
    EXPECT_EQ(settings[1], "BIOS time 2356 55");
}

TEST_F(RestartTestRun, ARunFromADisketteWritesItsAutoexecOnDriveA) {
    fake.files.AddDrive('A');
    fake.files.Put("A:\\AUTOEXEC.BAT", "diskette's own\r\n");
    run.locations.runDrive = "A:";
    // Run again because the constructor made the autoexec names for C:, and they do not follow a
    // later change of runDrive.
    InitRunTables(run);
    EXPECT_EQ(Outcome(), "restart");
    EXPECT_EQ(run.record.Value(field::bootDisk), "A:");
    EXPECT_EQ(fake.files.Content("A:\\~Autoexe.Y2k"), "diskette's own\r\n");
    EXPECT_EQ(LinesOf(fake.files.Content("A:\\Autoexec.Bat")).back(), "Horvil.exe /L -FB");
    // The file on the hard disk must stay untouched when the boot drive is the diskette.
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kForeignAutoexec);
    const auto messages = LoggedMessages(fake);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Make sure the diskette is in drive A:"),
              messages.end());
}

// Escape here comes after the autoexec file has been replaced and the clocks have rolled over, so
// all of it has to be undone before the test returns as skipped.
TEST_F(RestartTestRun, EscapeAtTheDisketteQuestionPutsEverythingBackAndSkipsTest11) {
    escapeAt = "Make sure no diskette is in drive A:";
    EXPECT_EQ(Outcome(), "returned");
    // The clocks were back before the message was shown.
    EXPECT_EQ(chipAtRestoredMessage, "1999-03-12 10:30:00");
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kForeignAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    // No transfer file stays for a later start to take for a restart's data.
    EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\~Y2KDat.Tmp"));
    // No command at all was run, so the boot program was not started.
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{});
    EXPECT_TRUE(run.status.testsIncomplete);
    EXPECT_EQ(run.record.Value(field::test11), "Skip #11");
    // The grid cell of test 11 is at row 18, column 55. Columns count from 1 and substr from 0,
    // hence 54.
    EXPECT_EQ(fake.screen.RowBytes(18).substr(54, 4), "Skip");
    const auto messages = LoggedMessages(fake);
    const std::vector<std::string> tail(messages.end() - 4, messages.end());
    const std::vector<std::string> expectedTail = {
        "Restore the BIOS time only", "Initial date and time restored", "Skipping reboot test",
        "The value of Test #11 = Skip #11"};
    EXPECT_EQ(tail, expectedTail);
}

// An abort in the wait does not leave at once: the backup and the new autoexec file are still
// written and then taken back, so one undo path serves both this case and the diskette question.
// The messages for the five more seconds and for the diskette are absent.
TEST_F(RestartTestRun, EscapeInTheRolloverWaitStillBacksUpThenUndoesWithoutAsking) {
    escapeAt = "Waiting for the Year 2000 again.  Five seconds.";
    EXPECT_EQ(Outcome(), "returned");
    std::vector<std::string> expected = kRecordSavedAndRolloverStarted;
    expected.insert(expected.end(), {
                                        "Back up the autoexec.bat file",
                                        "Write a new Autoexec.bat file",
                                        "Restore the BIOS time only",
                                        "Initial date and time restored",
                                        "Skipping reboot test",
                                        "The value of Test #11 = Skip #11",
                                    });
    EXPECT_EQ(LoggedMessages(fake), expected);
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kForeignAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    EXPECT_FALSE(fake.files.Exists("C:\\TEMP\\~Y2KDat.Tmp"));
    // The flag is still set on return, whereas a skipped rollover test clears it.
    EXPECT_TRUE(run.waitAborted);
}

// A backup already in place may be the sole copy of the machine's own autoexec file, so the run
// ends rather than write over it.
TEST_F(RestartTestRun, AnExistingBackupTerminatesTheRunAndLeavesItAlone) {
    fake.files.Put("C:\\~Autoexe.Y2k", "an older backup\r\n");
    EXPECT_EQ(Outcome(), "end 1");
    EXPECT_EQ(run.record.Value(field::finishMessage), "~Autoexe.y2k already exists");
    EXPECT_EQ(fake.files.Content("C:\\~Autoexe.Y2k"), "an older backup\r\n");
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kForeignAutoexec);
    // The run ends with the DOS Date and Time commands, which let the operator check the clocks.
    // As the whole list is compared, this also shows that the boot program was not started.
    const std::vector<std::string> commands = {"Date", "Time"};
    EXPECT_EQ(fake.commands.lines(), commands);
}

TEST_F(RestartTestRun, FromTheNetworkTheProgramIsCopiedAndStartedFromTheWorkingLocation) {
    run.options.getFromNetwork = true;
    fake.files.Put("C:\\Y2K\\Horvil.exe", "program");
    EXPECT_EQ(Outcome(), "restart");
    // The copy has to come first: after the restart the autoexec file changes to C:\TEMP and
    // starts Horvil.exe from there.
    const std::vector<std::string> commands = {"Copy C:\\Y2K\\Horvil.exe C:\\TEMP", kBootPath};
    EXPECT_EQ(fake.commands.lines(), commands);
    const auto autoexec = LinesOf(fake.files.Content("C:\\Autoexec.Bat"));
    ASSERT_EQ(autoexec.size(), 207u);
    EXPECT_EQ(autoexec[4], "C:");
    EXPECT_EQ(autoexec[5], "cd \\TEMP");
    EXPECT_EQ(autoexec.back(), "Horvil.exe /L -FB");
}

TEST_F(RestartTestRun, WithAnExtraRestartNothingIsCopiedAndTheHomeLocationStarts) {
    run.options.getFromNetwork = true;
    // This option overrides the network one: with both set, the home location is used as if the
    // program had not come from the network.
    run.options.extraReboot = true;
    EXPECT_EQ(Outcome(), "restart");
    EXPECT_EQ(fake.commands.lines(), std::vector<std::string>{kBootPath});
    EXPECT_EQ(LinesOf(fake.files.Content("C:\\Autoexec.Bat"))[5], "cd \\Y2K");
}

TEST_F(RestartTestRun, TheSkipPathMarksTest11UnlessOptionN) {
    SkipRestartTest(run);
    EXPECT_TRUE(run.status.testsIncomplete);
    EXPECT_EQ(run.record.Value(field::test11), "Skip #11");
    EXPECT_EQ(run.outcomeCounts[outcome::skip], 1);

    // A second run on a PC of its own, so that the skip counted above cannot show up in these
    // counts.
    FakePc other;
    horvil::Run noTest(other.pc());
    InitRunTables(noTest);
    noTest.options.noRebootTest = true;
    SkipRestartTest(noTest);
    EXPECT_TRUE(noTest.status.testsIncomplete);
    // Option N leaves test 11 out of the record and the counts, yet the run is still marked
    // incomplete.
    EXPECT_EQ(noTest.record.Value(field::test11), "");
    EXPECT_EQ(noTest.outcomeCounts[outcome::skip], 0);
}

TEST(InitRunTables, NamesTheAutoexecFilesOnTheRunDriveAndFillsTheTables) {
    FakePc fake;
    horvil::Run run(fake.pc());
    run.locations.runDrive = "A:";
    InitRunTables(run);
    EXPECT_EQ(run.locations.autoexecPath, "A:\\Autoexec.Bat");
    EXPECT_EQ(run.locations.autoexecBackupPath, "A:\\~Autoexe.Y2k");
    EXPECT_EQ(run.locations.noAutoexecMarkerPath, "A:\\~Y2KGone.Tmp");
    EXPECT_EQ(run.outcomeLabels.Label(outcome::skip), "Skip");
    // The rollover table counts from 1, and 1 is the midnight rollover.
    EXPECT_EQ(run.rollovers.At(1).name, "Year 2000");
}

}  // namespace
}  // namespace horvil
