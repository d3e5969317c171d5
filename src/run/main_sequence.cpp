#include "run/main_sequence.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clock/clock_access.h"
#include "clock/clock_text.h"
#include "options/parse_run_options.h"
#include "options/product_name.h"
#include "options/program_documents.h"
#include "options/quick_help.h"
#include "options/working_location.h"
#include "platform/result.h"
#include "records/migration.h"
#include "records/report.h"
#include "records/report_storage.h"
#include "records/results_database.h"
#include "records/run_record_fill.h"
#include "records/transfer_file.h"
#include "run/announce_step.h"
#include "run/login_form.h"
#include "run/main_menu.h"
#include "run/timer_tick.h"
#include "run/unexpected_failure.h"
#include "screen/banners.h"
#include "screen/boxes.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "screen/results_grid.h"
#include "screen/screen_text.h"
#include "screen/text_viewer.h"
#include "y2k/century_tests.h"
#include "y2k/finish.h"
#include "y2k/restart_test.h"
#include "y2k/rollover_tests.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

// Compared exactly. A marker with some other text, such as "YES", is not empty and so makes
// SetUpRun read the transfer file, but it does not count as the program's own restart.
constexpr std::string_view kRestartMarkerSet = "TRUE";
constexpr std::string_view kSessionSeparator =
    "**********          Starting New Session          **********";
constexpr std::string_view kProgramFileExtension = ".exe";
constexpr std::string_view kDisketteRoot = "A:\\";
constexpr std::string_view kFailedRollover = "Fail #5";
// A prefix of the time text: it matches 23:50 to 23:59 but not 23:49.
constexpr std::string_view kNearMidnight = "23:5";

// Start kinds: what the program start is for.
constexpr int kNormalStart = 0;
// Also handed to WriteTempAutoexec by MakeExtraRestart, when the program files have been copied.
constexpr int kCopiedForRestart = 1;
constexpr int kLeftoverData = 2;
// The highest kind. MakeExtraRestart uses the same number for a restart without copying, where no
// named report is involved.
constexpr int kNamedReports = 3;

constexpr int kMidnightRollover = 5;

// A file in the run's working location.
std::string WorkFile(const Run& run, std::string_view name) {
    return run.locations.WorkLocation() + std::string(name);
}

// The restart marker as the environment holds it at this moment.
const std::string& ReadRestartMarker(Run& run) {
    // An unset variable reads as an empty marker. The value is stored in the run because the
    // function returns a reference, which the next call overwrites.
    run.restartMarker = run.pc.environment.Get(kRestartMarkerName).value_or("");
    return run.restartMarker;
}

bool AfterOwnRestart(Run& run) {
    return ReadRestartMarker(run) == kRestartMarkerSet;
}

// A question step; its answer is kept as the run's last key.
const std::string& Ask(Run& run, std::string_view message) {
    // Returns a reference to run.lastKey, so the next question replaces the answer; compare it at
    // once or copy it.
    run.lastKey = AnnounceStep(run, step::question, message);
    return run.lastKey;
}

bool IsEscape(std::string_view answer) {
    return answer == keycode::escape;
}

// The clocks back to the actual time when it was taken, Autoexec.bat back
// when its names are known; a failed repair is left to the caller's end.
void PutBackClocksAndAutoexec(Run& run) {
    if (run.actualTimeTaken) {
        SetAllClocks(run.pc, run.actualTime);
    } else if (run.options.restartRun) {
        // The start after the restart failed before it took the time (its
        // transfer file read and not deleted, say): the record has the date.
        SetClocksBackAfterUnfinishedRestart(run, run.record);
    }
    if (run.locations.autoexecPath.empty() && !run.locations.runDrive.empty()) {
        SetAutoexecNames(run.locations);
    }
    if (!run.locations.autoexecPath.empty()) {
        platform::IgnoreResult(RestoreAutoexec(run));
    }
}

// Shown, logged and ended as a premature end: the clocks and Autoexec.bat
// put back, the failure named.
[[noreturn]] void PutBackAndTerminate(Run& run, std::string_view what) {
    // TerminateRun repeats the Autoexec.bat repair and names its failure.
    PutBackClocksAndAutoexec(run);
    std::string message = "Unexpected failure: ";
    message += what;
    AnnounceStep(run, step::progress, message);
    TerminateRun(run, message);
}

// The program's break handler for the life of the object: it goes with the
// program start whose `Run` it uses.
class BreakHandlerScope {
public:
    BreakHandlerScope(platform::Keyboard& keyboard, std::function<void()> handler)
        : keyboard_(keyboard) {
        keyboard_.SetBreakHandler(std::move(handler));
    }
    ~BreakHandlerScope() { keyboard_.ClearBreakHandler(); }
    BreakHandlerScope(const BreakHandlerScope&) = delete;
    BreakHandlerScope& operator=(const BreakHandlerScope&) = delete;

private:
    platform::Keyboard& keyboard_;
};

[[noreturn]] void EndAfterUnexpectedFailure(Run& run, std::string_view what) {
    try {
        // Announcing the failure writes to the log, which can fail in turn. The second attempt
        // joins both texts with a comma, so the first cause stays in front, and it runs outside
        // the try, so it is not repeated again.
        PutBackAndTerminate(run, what);
    } catch (const UnexpectedFailure& during) {
        // Only the log fails on the way, once: it has closed itself, and the
        // second end writes nothing to it.
        PutBackAndTerminate(run, std::string(what) + ", " + during.what());
    }
}

// Ctrl-C or Ctrl-Break before the run is set up (its locations unknown):
// nothing of the machine has been changed, the program start just ends.
[[noreturn]] void EndStartByOperator(Run& run) {
    EndProgram(run.pc, run.options, run.log, kIncompleteExitCode);
}

// Ctrl-C or Ctrl-Break once the run is set up: the clocks and Autoexec.bat
// put back and the run ended as the menu's F10 ends it, recorded as
// incomplete. A clean-up start has no run to record: it just ends.
[[noreturn]] void EndRunByOperator(Run& run) {
    run.pc.keyboard.ClearBreakHandler();
    PutBackClocksAndAutoexec(run);
    if (run.options.cleanUpMode) {
        EndStartByOperator(run);
    }
    EndRunIncomplete(run, "Program terminated by operator");
}

// The documents asked for, and the first screen.
void ShowDocumentsAndFirstScreen(Run& run) {
    // Shown on a first start only: a non-empty marker or the restart option means the run is
    // already under way.
    if (ReadRestartMarker(run).empty() && !run.options.restartRun &&
        run.options.specialInstructions && FileExists(run.pc, kSpecialDocumentName)) {
        ViewTextFile(run.pc, kSpecialDocumentName, run.options, run.status);
    }
    // Help needs no locations, record or log, so it is served before SetUpRun. EndProgram does not
    // come back, and the banner below belongs to the other starts.
    if (run.options.helpOnly) {
        const std::string document = FullDocumentName();
        if (FileExists(run.pc, document)) {
            ViewTextFile(run.pc, document, run.options, run.status);
        }
        UseColours(run.pc.screen, scheme::plain);
        ShowQuickHelp(run.pc);
        EndProgram(run.pc, run.options, run.log);
    }
    ResetScreen(run.pc);
    ShowAboutBanner(run.pc);
}

void OpenLog(Run& run) {
    run.locations.logPath = WorkFile(run, ProductFileName(".Log"));
    if (!run.log.Open(run.pc.files, run.locations.logPath)) {
        EndAfterUnexpectedFailure(run, "cannot open " + run.locations.logPath);
    }
    // A start after the program's own restart continues the same session in the log, so it writes
    // no separator.
    if (!run.options.restartRun && !AfterOwnRestart(run)) {
        if (const platform::FileStatus written = run.log.WriteLine(kSessionSeparator); !written) {
            FailUnexpectedly(FileFailure("write", run.locations.logPath, written.error()));
        }
    }
}

// The locations, the run record and the log.
void SetUpRun(Run& run) {
    RunLocations& locations = run.locations;
    // This comes first because WorkFile builds its paths from the locations; the log, report and
    // transfer file below all depend on it.
    if (!SetUpRunLocations(run.pc, locations, run.options)) {
        EndRunIncomplete(run, "Bad temp directory");
    }
    SetRunRecordLabels(run.record);
    // A run fetched from the network needs a work location apart from its home. The check is left
    // out after a restart.
    if (!run.options.restartRun && run.options.getFromNetwork &&
        locations.WorkLocation() == locations.HomeLocation() && ReadRestartMarker(run).empty()) {
        EndRunIncomplete(run, "Illegal use of temp directory");
    }
    if (run.options.logAll && !run.options.cleanUpMode) {
        OpenLog(run);
    }
    // Either file alone marks an earlier run's leftovers. After a restart the same files belong to
    // the run that is going on, so they must not count.
    if ((FileExists(run.pc, WorkFile(run, kTransientReportName)) ||
         FileExists(run.pc, WorkFile(run, kTransferFileName))) &&
        ReadRestartMarker(run).empty() && !run.options.restartRun) {
        run.status.savingLeftover = true;
    }
    // Three ways to get a record: a continued run reads it back, a new run starts one, and a
    // leftover start does neither here because SettleStartKind reads its file later.
    if (!ReadRestartMarker(run).empty() || run.options.restartRun) {
        // A short file is left for a later run; this start goes on without it.
        RequireSuccess(ReadTransferFile(run, WorkFile(run, kTransferFileName)));
        // The record remembers the diskette across the restart. This has to precede the choice of
        // the mapped path below, which depends on the run drive.
        if (run.record.Value(field::curDisk) == kDisketteRunDrive) {
            locations.runDrive = kDisketteRunDrive;
        }
    } else if (!run.status.savingLeftover) {
        StartNewRunRecord(run);
    }
    if (locations.mappedPath.empty()) {
        locations.mappedPath = locations.runDrive == kDisketteRunDrive ? std::string(kDisketteRoot)
                                                                       : locations.HomeLocation();
    }
}

// May the program run here; the actual time and the timer.
void CheckEnvironment(Run& run) {
    const RunOptions& options = run.options;
    if (!options.cleanUpMode) {
        AnnounceStep(run, step::note, "Initializing variables");
        InitRunTables(run);
        AnnounceStep(run, step::note, "Checking if running from a diskette");
        // Both spellings set means a DOS box of Windows, where the drive
        // the program runs from is known for sure.
        if (!options.restartRun && run.pc.environment.HasValue("WINDIR") &&
            run.pc.environment.HasValue("windir")) {
            if (run.locations.runDrive != kDisketteRunDrive && options.disketteRun) {
                EndRunIncomplete(run, "Must be run from bootable floppy");
            }
            if (run.locations.runDrive != kFixedDiskRunDrive && options.fixedDiskRun) {
                EndRunIncomplete(run, "Must be run from the fixed disk");
            }
        }
    } else {
        SetAutoexecNames(run.locations);
    }
    AnnounceStep(run, step::note, "Checking if running from current directory");
    if (!FileExists(run.pc,
                    run.locations.HomeLocation() + ProductFileName(kProgramFileExtension))) {
        EndRunIncomplete(run, "Application must be in current directory");
    }
    AnnounceStep(run, step::note, "Checking if running from inside Windows");
    const bool fromWindows =
        run.pc.environment.HasValue("WINDIR") || run.pc.environment.HasValue("windir");
    if (fromWindows && !run.status.savingLeftover && !options.cleanUpMode &&
        !options.overrideWindows && !options.quickMode && !options.zoomMode &&
        !options.extraReboot) {
        ShowWindowsWarning(run.pc);
        if (IsEscape(ReadKey(run.pc, run.status, run.actualTime, run.options))) {
            EndRunIncomplete(run, "Program terminated by operator");
        }
        ShowAboutBanner(run.pc);
    }
    if (!options.cleanUpMode) {
        AnnounceStep(run, step::note, "Saving the initial date and time");
        StartTimer(run);
        // After the restart test's restart the chip holds the test's date:
        // the actual one is the record's, from the moment the time is taken,
        // so that a failure on the way sets the clocks back to it.
        if (options.restartRun) {
            TakeBackRebootDate(run.record, run.actualTime);
        }
    }
}

// Earlier runs' traces; the kind of this start.
int SettleStartKind(Run& run) {
    AnnounceStep(run, step::note, "Checking for any autoexec problems");
    RequireSuccess(RestoreAutoexec(run));
    AnnounceStep(run, step::note, "Checking if this is the reboot run");
    if (run.options.restartRun) {
        AfterRestartRoutine(run);
    }
    AnnounceStep(run, step::note, "Checking for previous failed runs");
    if (RunRecord leftover;
        run.status.savingLeftover &&
        PeekTransferFile(run.pc.files, WorkFile(run, kTransferFileName), leftover)) {
        // Before a clean-up start deletes the file that knows the date.
        SetClocksBackAfterUnfinishedRestart(run, leftover);
    }
    DeleteOldTemporaryFiles(run);
    AnnounceStep(run, step::note, "Checking for transient report");
    run.startMode = kNormalStart;
    if (run.status.savingLeftover) {
        run.startMode = kLeftoverData;
        const auto read = ReadTransferFile(run, WorkFile(run, kTransferFileName));
        RequireSuccess(read);
        if (read.value() != TransferRead::whole) {
            TerminateRun(run, "Could not find temp. data file for saving");
        }
    } else {
        if (!AfterOwnRestart(run) && run.options.mappedDrive &&
            !CanCreateFileIn(run.pc, run.locations.mappedPath)) {
            if (IsEscape(Ask(run, "Can't find mapped drive.  Escape to abort or ..."))) {
                run.status.resultsNotSaved = true;
                EndRunIncomplete(run, "Couldn't find mapped drive on start up");
            }
        }
        if (!run.reportNames.Entry(1).empty()) {
            run.startMode = kNamedReports;
        }
    }
    return run.startMode;
}

// A leftover start: the earlier run's report is stored, and the program ends.
[[noreturn]] void FinishLeftoverStart(Run& run) {
    const std::string report = WorkFile(run, kTransientReportName);
    if (FileExists(run.pc, report)) {
        TraceValue(run, field::categoryReport, StoreReport(run, report));
        // A report left behind would be stored again by the next start.
        RequireSuccess(StepOf(run.pc.files.Delete(report), "delete", report));
    }
    if (run.options.networkReboot) {
        WriteResultsDatabase(run);
    }
    ShowTitleBanner(run.pc);
    DeleteLocalCopies(run);
    ShowStatusBox(run.pc, "File handling has been completed");
    UseColours(run.pc.screen, scheme::plain);
    // A start that took over an earlier run's record ends as that record
    // says: one that saved its line (E) as the line, and results it could
    // not save are no normal end; the record of a run whose restart never
    // came back to its end says Incomplete. One that only stored named
    // reports ends normally.
    const bool tookOverARecord = run.options.networkReboot || run.startMode == kLeftoverData;
    EndProgram(run.pc, run.options, run.log, tookOverARecord ? RunExitStatus(run) : 0);
}

// The restart before testing that option X asks for.
void MakeExtraRestart(Run& run) {
    run.startMode = kNamedReports;
    if (run.options.getFromNetwork) {
        const std::string_view question = run.options.disketteRun
                                              ? "Ready to migrate to the hard drive"
                                              : "Ready to migrate off the network";
        if (IsEscape(Ask(run, question))) {
            EndRunIncomplete(run, "Migration cancelled by operator");
        }
        RequireSuccess(CopyProgramFiles(run));
        run.startMode = kCopiedForRestart;
    }
    run.restartTransferFile = WorkFile(run, kTransferFileName);
    RequireSuccess(WriteTransferFile(run, run.restartTransferFile));
    AnnounceStep(run, step::note, "Ready to restart computer");
    const AutoexecBackupResult backup = BackUpAutoexec(run);
    RequireSuccess(backup);
    if (backup.value() == AutoexecBackup::existsAlready) {
        TerminateRun(run, "~Autoexe.y2k already exists");
    }
    RequireSuccess(WriteTempAutoexec(run, run.startMode));
    Ask(run, run.locations.runDrive == kFixedDiskRunDrive
                 ? "Make sure no diskette is in drive A:"
                 : "Make sure the diskette is in drive A:");
    RestartMachine(run);
}

// Test 11 only for a chip that failed the midnight rollover.
void DecideRestartTest(Run& run) {
    if (run.record.Value(TestField(kMidnightRollover)) != kFailedRollover ||
        run.options.noRebootTest) {
        return;
    }
    AnnounceStep(run, step::note, "Prepare for the reboot test");
    // Escape drops this test alone; the caller still goes on to finish the run.
    if (IsEscape(Ask(run, "Ready to test for CMOS repair on reboot"))) {
        SkipRestartTest(run);
        return;
    }
    if (CmosTimeText(run.pc).starts_with(kNearMidnight)) {
        AnnounceStep(run, step::progress, "Too close to midnight for reboot test.  Wait");
    }
    RunRestartTest(run);
}

// A normal start: the menu offer, the extra restart, the login and the tests.
[[noreturn]] void RunNormalStart(Run& run) {
    ResetScreen(run.pc);
    ShowAboutBanner(run.pc);
    if (!run.options.zoomMode && !run.options.quickMode) {
        const std::string_view offer = AfterOwnRestart(run)
                                           ? "Press F1 for menu. Any other key will continue."
                                           : "Press F1 for menu or any other key to begin testing";
        if (Ask(run, offer) == keycode::f1) {
            MainMenu(run, run.startMode);
        }
    }
    // The marker check keeps the option from restarting the machine again after its own restart,
    // which would never end.
    if (!AfterOwnRestart(run) && run.options.extraReboot) {
        MakeExtraRestart(run);
    }
    ShowTitleBanner(run.pc);
    TraceValue(run, 0, "Collect machine info from operator");
    if (!run.options.personalUse && !run.options.zoomMode) {
        CollectLogin(run);
    }
    ResetScreen(run.pc);
    ShowTitleBanner(run.pc);
    DrawResultsGrid(run.pc, run.options);
    run.status.gridShown = true;
    AnnounceStep(run, step::note, "Ready to do the century setting tests");
    RunCenturyTests(run);
    AnnounceStep(run, step::note, "Do the three y2k rollover tests");
    RunRolloverTests(run);
    // Must follow the rollover tests, since it reads the result that test 5 left in the record.
    DecideRestartTest(run);
    FinishRun(run);
}

[[noreturn]] void RunProgramStart(Run& run) {
    ParseRunOptions(run.pc, run.options, run.locations, run.reportNames);
    ShowDocumentsAndFirstScreen(run);
    SetUpRun(run);
    run.pc.keyboard.SetBreakHandler([&run] { EndRunByOperator(run); });
    CheckEnvironment(run);
    const int startKind = SettleStartKind(run);
    ShowAboutBanner(run.pc);
    const RunOptions& options = run.options;
    if (startKind > kNormalStart && !options.zoomMode && !options.quickMode &&
        !options.cleanUpMode && !options.dumbMode) {
        ShowPromptBox(run.pc, prompt::menu, run.options, run.status);
        if (!options.justData) {
            MainMenu(run, run.startMode);
        }
    }
    if (options.cleanUpMode) {
        TerminateRun(run, "Please enter the correct date and time");
    }
    if (startKind > kNormalStart) {
        FinishLeftoverStart(run);
    }
    RunNormalStart(run);
}

}  // namespace

void RunHorvil(platform::Pc& pc) {
    Run run(pc);
    const BreakHandlerScope breaks(pc.keyboard, [&run] { EndStartByOperator(run); });
    try {
        RunProgramStart(run);
    } catch (const std::exception& failure) {
        // The ends of a program start (ProgramEnd, MachineRestart) are no
        // failures and pass through untouched.
        EndAfterUnexpectedFailure(run, failure.what());
    }
}

}  // namespace horvil
