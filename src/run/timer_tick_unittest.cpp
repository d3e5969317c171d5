#include "run/timer_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "clock/clock_access.h"
#include "platform/program_end.h"
#include "screen/file_checks.h"
#include "testing/fakes/fake_pc.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakePc;
using testing::Note;

const std::string kOwnAutoexec = "@echo off\r\nprompt $p$g\r\n";

// A run from C:\Y2K on a machine whose chip reads 1999-03-12 10:20:30 and
// whose BIOS and OS clocks hold a test moment; an operator who presses a key
// whenever one is awaited.
struct TimerFixture : ::testing::Test {
    TimerFixture() {
        fake.files.Put("C:\\Y2K\\Horvil.exe", "program");
        fake.files.SetCurrent('C', "\\Y2K");
        fake.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
        RunLocations& locations = run.locations;
        locations.homeDrive = locations.workDrive = "C:";
        locations.homeDir = locations.workDir = "\\Y2K";
        locations.homeSep = locations.workSep = "\\";
        locations.runDrive = "C:";
        locations.mappedPath = "C:\\Y2K\\";
        SetAutoexecNames(locations);
        fake.keyboard.onPoll = [this](int) {
            if (fake.keyboard.pending() == 0) {
                fake.keyboard.PushCharacter('x', 1);
            }
        };
    }

    // Runs `step` and returns the exit code it ended the program start with.
    template <typename Step>
    int ExitCodeOf(Step step) {
        try {
            step();
        } catch (const platform::ProgramEnd& end) {
            return end.exitCode;
        }
        ADD_FAILURE() << "the program start did not end";
        return -1;
    }

    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(TimerFixture, TickFollowsRealTimeWhateverTheClocksAreSetTo) {
    StartTimer(run);
    EXPECT_TRUE(run.actualTimeTaken);
    EXPECT_TRUE(fake.ticks.Registered());
    EXPECT_EQ(run.actualTime, (ClockStamp{30, 20, 10, 12, 3, 99, 19}));

    // A test sets every clock to just before midnight meanwhile.
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 55);
    SetBiosTime(fake.pc(), "23:59:55");
    SetDosDate(fake.pc(), "1999-12-31");
    fake.time.Advance(milliseconds(999));
    CmosTimeText(fake.pc());
    EXPECT_EQ(run.elapsedSeconds, 0);
    EXPECT_EQ(run.actualTime.seconds, 30);

    fake.time.Advance(milliseconds(1));
    CmosTimeText(fake.pc());
    EXPECT_EQ(run.elapsedSeconds, 1);
    EXPECT_EQ(run.actualTime, (ClockStamp{31, 20, 10, 12, 3, 99, 19}));

    // The chip's seconds run on; the stamp counts only real seconds.
    fake.SetCmosClock(20, 0, 1, 1, 0, 0, 30);
    fake.time.Advance(seconds(59));
    CmosDateText(fake.pc());
    EXPECT_EQ(run.elapsedSeconds, 60);
    EXPECT_EQ(run.actualTime, (ClockStamp{30, 21, 10, 12, 3, 99, 19}));
}

TEST_F(TimerFixture, TheLastAllowedSecondStillAdvancesTheStamp) {
    run.elapsedSeconds = kTimeLimitSeconds - 1;
    run.actualTime = ClockStamp{59, 59, 23, 31, 12, 99, 19};
    TimerTick(run);
    EXPECT_EQ(run.elapsedSeconds, kTimeLimitSeconds);
    EXPECT_EQ(run.actualTime, (ClockStamp{0, 0, 0, 1, 1, 0, 20}));
}

TEST_F(TimerFixture, RunPastTheLimitPutsTheMachineRightAndEndsIncomplete) {
    // The machine as a restart test leaves it: a generated Autoexec.bat, the
    // machine's own set aside, temporary files about, and test clock values.
    fake.files.Put("C:\\Autoexec.Bat", std::string(kOwnFileMarker) + "\r\nHorvil -CFB\r\n");
    fake.files.Put("C:\\~Autoexe.Y2k", kOwnAutoexec);
    fake.files.Put("C:\\Y2K\\~Y2KBoot.Com", "boot");
    fake.files.Put("C:\\Y2K\\~Y2KDir.Tmp", "C:\\Y2K");
    SetBiosDate(fake.pc(), "1999-12-31");
    SetBiosTime(fake.pc(), "23:59:55");
    SetDosDate(fake.pc(), "1999-12-31");
    SetDosTime(fake.pc(), "23:59:55");

    StartTimer(run);
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 57);
    fake.time.Advance(seconds(kTimeLimitSeconds + 1));
    EXPECT_EQ(ExitCodeOf([&] { CmosTimeText(fake.pc()); }), 1);

    EXPECT_EQ(run.elapsedSeconds, kTimeLimitSeconds + 1);
    // 3600 seconds after 10:20:30; the tick that ends the run adds none.
    EXPECT_EQ(run.actualTime, (ClockStamp{30, 20, 11, 12, 3, 99, 19}));
    const auto& bios = fake.interrupts.bios;
    EXPECT_EQ((std::vector<int>{bios.century, bios.year, bios.month, bios.day, bios.hours,
                                bios.minutes, bios.seconds}),
              (std::vector<int>{19, 99, 3, 12, 11, 20, 30}));
    const auto& dos = fake.interrupts.dos;
    EXPECT_EQ((std::vector<int>{dos.year, dos.month, dos.day, dos.hours, dos.minutes, dos.seconds}),
              (std::vector<int>{1999, 3, 12, 11, 20, 30}));
    EXPECT_EQ(fake.files.Content("C:\\Autoexec.Bat"), kOwnAutoexec);
    EXPECT_FALSE(fake.files.Exists("C:\\~Autoexe.Y2k"));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~Y2KBoot.Com"));
    EXPECT_FALSE(fake.files.Exists("C:\\Y2K\\~Y2KDir.Tmp"));

    const std::vector<Note> tooLong{{500, 1},  {1000, 1}, {1500, 1},
                                    {2000, 1}, {2500, 1}, {3000, 1}};
    const auto& notes = fake.speaker.notes();
    EXPECT_NE(std::search(notes.begin(), notes.end(), tooLong.begin(), tooLong.end()), notes.end());
    EXPECT_EQ(run.record.Value(field::finishFlag), "Incomplete");
    EXPECT_EQ(run.record.Value(field::finishMessage),
              "Took too long to run program:   3600 Seconds");
    EXPECT_TRUE(run.status.testsIncomplete);
}

}  // namespace
}  // namespace horvil
