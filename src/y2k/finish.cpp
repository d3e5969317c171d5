/*
 * Brings a run to its end, either straight after the tests or by way of the evaluation after the
 * restart. AfterRestartRoutine checks the record, judges the restart test by the century in the
 * chip, corrects the clocks and hands over to FinishRun. FinishRun marks the run as finished,
 * makes and stores the report, writes the results and ends the program. Both work on the record
 * inside the Run, so a value has to be in it before the results are written. Neither returns to
 * its caller.
 */
#include "y2k/finish.h"

#include <string>

#include "clock/clock_access.h"
#include "clock/clock_numbers.h"
#include "clock/clock_text.h"
#include "records/migration.h"
#include "records/report.h"
#include "records/report_storage.h"
#include "records/results_database.h"
#include "records/transfer_file.h"
#include "run/announce_step.h"
#include "run/main_menu.h"
#include "run/unexpected_failure.h"
#include "screen/banners.h"
#include "screen/boxes.h"
#include "screen/clock_display.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "y2k/restart_test.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr int kReportReady = 1;

}  // namespace

void AfterRestartRoutine(Run& run) {
    AnnounceStep(run, step::note, "Performing after reboot routine");
    AnnounceStep(run, step::note, "Check for invalid data and abort");
    // This stands before the first step that sets a clock or restores a file. TerminateRun does
    // not return, so a record without this mark gets no further.
    if (run.record.Value(field::initField) != "New Test") {
        TerminateRun(run, "Corrupted Temp. data file after reboot");
    }
    // The start took the date back when it took the actual time; a record
    // without a whole date leaves the chip's, nothing better being known.
    TakeBackRebootDate(run.record, run.actualTime);
    AnnounceStep(run, step::note, "Abort if there is a problem with autoexec.bat");
    RequireSuccess(RestoreAutoexec(run));
    AnnounceStep(run, step::note, "Marking results boxes for new screen");
    RedrawResultsGrid(run);
    AnnounceStep(run, step::question, "Ready to display results of last test.");

    // Has to be read before SetAllClocks below, which would overwrite the century the BIOS left at
    // the restart. "20" passes; "19" and "00" both fail.
    const bool repaired = ReadCmosRegister(run.pc, cmos::century) == "20";
    const TestPlace place = PlaceOfTest(kRestartTest);
    RecordOutcome(run, kRestartTest, place.gridRow, place.gridColumn,
                  repaired ? outcome::pass : outcome::fail, place.recordField);
    AnnounceStep(run, step::question,
                 repaired ? "CMOS was repaired on reboot" : "CMOS was not repaired on reboot");

    // The actual time now has the date from the record and the time from the chip: with 1998-07-01
    // recorded and the chip at 1900-01-01 10:21:45, the clocks are set to 1998-07-01 10:21:45.
    SetAllClocks(run.pc, run.actualTime);
    ShowClockValues(run.pc, run.actualTime, run.status.shownClocks);
    FinishRun(run);
}

void FinishRun(Run& run) {
    platform::Pc& pc = run.pc;
    const RunOptions& options = run.options;
    AnnounceStep(run, step::note, "Log results to data file and die");
    TraceValue(run, field::finishDateTime, CmosDateText(pc) + " / " + CmosTimeText(pc));
    // Marks the run complete before the report is made and stored. If one of those steps fails, or
    // the operator ends the run from the menu, the record ends up as "Incomplete" instead.
    TraceFinish(run, kCompleteFinishFlag, "Normal Program completion");

    if (!options.personalUse && !options.justData) {
        run.resultMessage = GenerateReport(run);
    }
    const bool offerMenu = !options.personalUse && !options.zoomMode && !options.justData &&
                           !options.quickMode && !options.networkReboot;
    if (offerMenu) {
        ShowStatusBox(pc, "F1 for report menu or any other key to finish");
        ShowPromptBox(pc, prompt::pressAnyKey, options, run.status);
        if (ReadKey(pc, run.status, run.actualTime, options) == keycode::f1) {
            int reportStatus = kReportReady;
            MainMenu(run, reportStatus);
            RedrawResultsGrid(run);
            ShowClockValues(pc, run.actualTime, run.status.shownClocks);
        }
    }

    const std::string transientReport =
        run.locations.WorkLocation() + std::string(kTransientReportName);
    // Whether there is a report to store is decided by the file itself. With a network reboot it
    // is left where it is, and so is the report field.
    if (!options.networkReboot && FileExists(pc, transientReport)) {
        run.resultMessage = StoreReport(run, transientReport);
        ShowClockValues(pc, run.actualTime, run.status.shownClocks);
        TraceValue(run, field::categoryReport, run.resultMessage);
        // A report left behind would be stored again by the next start.
        RequireSuccess(StepOf(pc.files.Delete(transientReport), "delete", transientReport));
    }
    if (options.getFromNetwork) {
        DeleteLocalCopies(run);
    }
    if (options.justData) {
        // A report name already in the field is kept, so "None" only fills an empty one.
        TraceValue(run, field::categoryReport, "None");
    }
    // From here the results are written: a break no longer ends the run.
    pc.keyboard.ClearBreakHandler();
    // Personal use takes the other branch even with a network reboot, so no transfer file is
    // written for it.
    if (options.networkReboot && !options.personalUse) {
        // The run after the network is back saves the results.
        RequireSuccess(
            WriteTransferFile(run, run.locations.WorkLocation() + std::string(kTransferFileName)));
    } else {
        WriteResultsDatabase(run);
        ResetScreen(pc);
        ShowTitleBanner(pc);
        RedrawResultsGrid(run);
    }
    ShowClockValues(pc, run.actualTime, run.status.shownClocks);
    ShowFinalScreen(run);
    EndProgram(pc, options, run.log, RunExitStatus(run));
}

}  // namespace horvil
