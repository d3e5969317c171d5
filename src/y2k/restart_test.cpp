// The restart test for test 11 and its skip path, and the tables set at
// "Initializing variables".
#include "y2k/restart_test.h"

#include <string>

#include "clock/clock_access.h"
#include "clock/clock_numbers.h"
#include "clock/clock_text.h"
#include "records/migration.h"
#include "records/results_database.h"
#include "records/transfer_file.h"
#include "run/announce_step.h"
#include "run/unexpected_failure.h"
#include "screen/clock_display.h"
#include "screen/read_key.h"
#include "y2k/finish.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr std::string_view kRolloverDate = "1999-12-31";
constexpr int kSecondsPastMidnight = 5;

bool NearMidnight(platform::Pc& pc) {
    return ReadClockLayerText(pc, ClockLayer::cmosTime).view().starts_with("23:5");
}

// One turn of a wait loop: the clocks shown, the keyboard read without
// waiting (the wait needs no key); true (and `waitAborted` set) when the key
// was Escape.
bool EscapePressed(Run& run) {
    ShowClockValues(run.pc, run.actualTime, run.status.shownClocks);
    const auto key = run.pc.keyboard.Poll(platform::KeyRead::polled);
    if (key && KeyCodeText(*key) == keycode::escape) {
        run.waitAborted = true;
        return true;
    }
    return false;
}

// The CMOS clock rolls into the year 2000 once more.
void WaitForTheRollover(Run& run) {
    const bool threeMinutes = run.options.threeMinuteDelay;
    const std::string_view startTime = threeMinutes ? "23:56:55" : "23:59:55";
    const std::string_view waitText = threeMinutes ? "3 to 4 minutes." : "Five seconds.";
    platform::Pc& pc = run.pc;
    SetDosTime(pc, startTime);
    SetBiosTime(pc, startTime);
    SetDosDate(pc, kRolloverDate);
    SetBiosDate(pc, kRolloverDate);

    AnnounceStep(run, step::progress, "Waiting for the Year 2000 again.  " + std::string(waitText));
    do {
        if (EscapePressed(run)) {
            return;
        }
    } while (ReadCmosRegisterText(pc, cmos::minutes).view() != "00");

    AnnounceStep(run, step::progress, "Waiting for five more seconds.");
    do {
        if (EscapePressed(run)) {
            return;
        }
    } while (DecimalValue(ReadCmosRegisterText(pc, cmos::seconds).view()) <= kSecondsPastMidnight);
}

}  // namespace

void InitRunTables(Run& run) {
    SetAutoexecNames(run.locations);
    FillOutcomeTables(run.outcomeLabels, run.rollovers);
}

void SkipRestartTest(Run& run) {
    AnnounceStep(run, step::note, "Skipping reboot test");
    run.status.testsIncomplete = true;
    if (!run.options.noRebootTest) {
        const TestPlace place = PlaceOfTest(kRestartTest);
        RecordOutcome(run, kRestartTest, place.gridRow, place.gridColumn, outcome::skip,
                      place.recordField);
    }
}

void RunRestartTest(Run& run) {
    platform::Pc& pc = run.pc;
    const RunOptions& options = run.options;
    run.waitAborted = false;

    // Not across midnight before the record is saved: the rollover must
    // start from the actual date.
    while (NearMidnight(pc)) {
        if (EscapePressed(run)) {
            break;
        }
    }
    if (run.waitAborted) {
        EndRunIncomplete(run, "Operator aborted waiting till after midnight");
    }

    AnnounceStep(run, step::note, "Save the Date, Time and tempfile name to the log");
    const std::string transferFile = run.locations.WorkLocation() + std::string(kTransferFileName);
    TraceValue(run, field::bootDisk, run.locations.runDrive);
    TraceValue(run, field::tempFile, transferFile);
    TraceValue(run, field::rebootDateTime, CmosDateText(pc) + " / " + CmosTimeText(pc));
    run.restartTransferFile = transferFile;
    RequireSuccess(WriteTransferFile(run, transferFile));

    WaitForTheRollover(run);

    AnnounceStep(run, step::note, "Back up the autoexec.bat file");
    const AutoexecBackupResult backup = BackUpAutoexec(run);
    RequireSuccess(backup);
    if (backup.value() == AutoexecBackup::existsAlready) {
        TerminateRun(run, "~Autoexe.y2k already exists");
    }
    AnnounceStep(run, step::note, "Write a new Autoexec.bat file");
    const bool copied = options.getFromNetwork && !options.extraReboot;
    RequireSuccess(WriteTempAutoexec(run, copied ? 4 : 2));

    std::string answer;
    if (!run.waitAborted) {
        answer =
            AnnounceStep(run, step::question,
                         run.locations.runDrive == "C:" ? "Make sure no diskette is in drive A:"
                                                        : "Make sure the diskette is in drive A:");
    }

    // The chip keeps the rolled-over date and the actual time.
    AnnounceStep(run, step::note, "Restore the BIOS time only");
    SetBiosTime(pc, StampTimeText(run.actualTime));

    if (!run.waitAborted && answer != keycode::escape) {
        run.status.gridShown = false;
        if (copied) {
            RequireSuccess(CopyProgramFiles(run));
        }
        RestartMachine(run);
    }

    // No restart: everything back as it was. The transfer file goes too:
    // left behind, it would make every later start take it for the data of
    // a restart and never test again.
    SetAllClocks(pc, run.actualTime);
    AnnounceStep(run, step::question, "Initial date and time restored");
    RequireSuccess(RestoreAutoexec(run));
    RequireSuccess(StepOf(pc.files.Delete(transferFile), "delete", transferFile));
    run.restartTransferFile.clear();
    SkipRestartTest(run);
}

}  // namespace horvil
