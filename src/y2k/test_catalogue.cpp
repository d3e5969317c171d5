#include "y2k/test_catalogue.h"

#include <array>
#include <optional>
#include <string>

#include "records/results_database.h"
#include "run/announce_step.h"
#include "screen/boxes.h"
#include "screen/end_program.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "screen/screen_text.h"
#include "screen/tones.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

// Rows and columns of the results grid that hold outcomes.
constexpr int kCmosRow = 8;
constexpr int kBiosRow = 10;
constexpr int kDosRow = 12;
constexpr int kSetCmosRow = 16;
constexpr int kRepairRow = 18;
constexpr int kSetColumn = 50;
constexpr int kRollColumn = 55;
constexpr int kLeapColumn = 60;

// Index 0 unused.
constexpr std::array<TestPlace, kTestCount + 1> kPlaces{{
    {},
    {kCmosRow, kSetColumn, TestField(1)},
    {kBiosRow, kSetColumn, TestField(2)},
    {kDosRow, kSetColumn, TestField(3)},
    {kSetCmosRow, kSetColumn, TestField(4)},
    {kCmosRow, kRollColumn, TestField(5)},
    {kBiosRow, kRollColumn, TestField(6)},
    {kDosRow, kRollColumn, TestField(7)},
    {kCmosRow, kLeapColumn, TestField(8)},
    {kBiosRow, kLeapColumn, TestField(9)},
    {kDosRow, kLeapColumn, TestField(10)},
    {kRepairRow, kRollColumn, TestField(11)},
}};

// The empty entry at 0 lets a category number be used directly as the index.
constexpr std::array<std::string_view, 7> kCategoryNames = {"",     "One",  "Two", "Three",
                                                            "Four", "Five", "Six"};

// The category box of the final screen.
constexpr int kBoxTop = 11;
constexpr int kBoxLeft = 15;
constexpr int kBoxRight = 66;
constexpr int kBoxBottom = 19;
constexpr int kBoxHeadingRow = 13;
constexpr int kBoxCategoryRow = 15;
constexpr int kBoxAdviceRow = 17;
constexpr int kBoxAdviceRow2 = 18;
// Below the status and prompt boxes of the final screen.
constexpr int kFailureRow = 25;

bool IsEmpty(const std::optional<std::string>& value) {
    return !value || value->empty();
}

bool BeginsWith(const std::string& text, char first) {
    return !text.empty() && text.front() == first;
}

// Whether the machine must be restarted to bring it back to its own
// configuration, by the options, the run's flags and the restart marker.
bool RestartIsPending(Run& run) {
    const RunOptions& options = run.options;
    const std::optional<std::string> marker = run.pc.environment.Get(kRestartMarkerName);
    bool pending = false;
    if (options.networkReboot && options.noRebootTest) {
        pending = true;
    }
    if (run.status.savingLeftover) {
        pending = false;
    }
    if (marker && *marker == "TRUE") {
        pending = true;
    }
    if (IsEmpty(marker) && !options.restartRun && !run.status.savingLeftover) {
        pending = false;
    }
    if (options.restartRun) {
        pending = true;
    }
    // Results that could not be saved are what the operator must read last:
    // a restart would clear the screen that says so. The machine is left for
    // the operator to restart.
    if (run.status.resultsNotSaved) {
        pending = false;
    }
    return pending;
}

std::string WaitForKey(Run& run) {
    return ReadKey(run.pc, run.status, run.actualTime, run.options);
}

void ShowCategoryBox(Run& run) {
    UseColours(run.pc.screen, scheme::warning);
    DrawFrame(run.pc, kBoxTop, kBoxLeft, kBoxRight, kBoxBottom);
    CentreText(run.pc, kBoxHeadingRow, "This Computer Is");
    CentreText(run.pc, kBoxCategoryRow,
               ">>>>>  Category " + run.locations.categoryName + "  <<<<<");
    CentreText(run.pc, kBoxAdviceRow, "If you are labelling this computer you should");
    CentreText(run.pc, kBoxAdviceRow2, "write the date and the category on the label.");
}

std::string_view CompletionMessage(const RunStatus& status) {
    if (status.resultsNotSaved) {
        return "Test results were not saved";
    }
    return status.testsIncomplete ? "All tests were not completed" : "All tests were completed";
}

}  // namespace

TestPlace PlaceOfTest(int test) {
    // A number outside 1 to 11 gives a place of all zeros; without this check, 12 would make at()
    // throw.
    if (test < 1 || test > kTestCount) {
        return {};
    }
    return kPlaces.at(static_cast<std::size_t>(test));
}

void FillOutcomeTables(OutcomeLabels& labels, RolloverTable& rollovers) {
    labels.labels = {"", "Pass", "Fail", "Skip", "N/A"};
    // Each date is the day before the one of interest, so that the clock rolls over into 1 January
    // or 29 February 2000.
    rollovers.At(1) = {"Year 2000", "1999", "12", "31", kRollColumn};
    rollovers.At(2) = {"Y2K leap day", "2000", "02", "28", kLeapColumn};
}

void RecordOutcome(Run& run, int test, int row, int column, int code, int recordField,
                   std::string_view displayText) {
    // The work is done in stages with an early way out of each: displayOnly leaves after printing
    // the given text, a field of 0 leaves after the count and the label, and the rest goes on to
    // the tone and the record.
    platform::Screen& screen = run.pc.screen;
    UseColours(screen, scheme::prompt);
    screen.Locate(row, column);
    if (code == outcome::displayOnly) {
        // Shown only: nothing is counted, sounded or stored.
        screen.Print(displayText, true);
        return;
    }
    // N/A is not counted here, so the N/A count that ComputeCategory reads has to come from
    // elsewhere.
    if (code < outcome::notApplicable) {
        ++run.outcomeCounts[code];
    }
    const std::string& label = run.outcomeLabels.Label(code);
    screen.Print(label, true);
    if (recordField == 0) {
        return;
    }
    if (code < outcome::notApplicable) {
        // The tone numbers of Pass, Fail and Skip are their codes.
        PlayTone(run.pc, code, run.options);
        // Keeps the next ShowPromptBox silent, so that its sound does not follow right after the
        // outcome's tone.
        run.status.outcomeRecorded = true;
    }
    // Stored with the test number, as in "Fail #5", which is why ComputeCategory looks at the
    // first letter only.
    TraceValue(run, recordField, label + " #" + std::to_string(test));
}

int ComputeCategory(const OutcomeCounts& counts, const RunRecord& record) {
    // The order of the rules matters: one skip decides for 5 whatever else happened, and ten
    // passes with one N/A give 1 before the record is looked at.
    const int total = counts[outcome::pass] + counts[outcome::fail] + counts[outcome::skip] +
                      counts[outcome::notApplicable];
    if (counts[outcome::skip] > 0) {
        return 5;
    }
    if (counts[outcome::pass] == 10 && counts[outcome::notApplicable] == 1) {
        return 1;
    }
    if (BeginsWith(record.Value(TestField(5)), 'F') &&
        BeginsWith(record.Value(TestField(6)), 'F')) {
        if (BeginsWith(record.Value(TestField(11)), 'P')) {
            return 2;
        }
        // Reached when tests 5 and 6 failed and 11 did not pass. Eight passes and two failures
        // make 10 and give 6; eight and three make 11 and give 3.
        return total == 10 ? 6 : 3;
    }
    return 4;
}

std::string_view CategoryName(int category) {
    if (category < 1 || category >= static_cast<int>(kCategoryNames.size())) {
        return {};
    }
    return kCategoryNames.at(static_cast<std::size_t>(category));
}

int RunExitStatus(const Run& run) {
    const bool complete = run.record.Value(field::finishFlag) == kCompleteFinishFlag;
    return complete && !run.status.resultsNotSaved ? 0 : kIncompleteExitCode;
}

void ShowFinalScreen(Run& run) {
    platform::Pc& pc = run.pc;
    const RunOptions& options = run.options;
    run.status.testingFinished = true;

    const bool restartPending = RestartIsPending(run);
    const bool onDiskette = run.locations.runDrive == kDisketteRunDrive;

    if (restartPending && !onDiskette) {
        ShowStatusBox(pc, "Make sure no diskette is in drive A:");
        ShowPromptBox(pc, prompt::pressAnyKey, options, run.status);
        if (!options.zoomMode && !options.quickMode) {
            WaitForKey(run);
        }
    }

    ShowStatusBox(pc, CompletionMessage(run.status));
    if (run.status.resultsNotSaved && !run.resultsFailure.empty()) {
        // Below the boxes, what kept the results from being saved.
        UseColours(pc.screen, scheme::plain);
        pc.screen.Locate(kFailureRow, 1);
        pc.screen.Print("Error : " + run.resultsFailure, false);
    }
    if (!run.locations.categoryName.empty()) {
        ShowCategoryBox(run);
        // The box covers the grid's clock rows: the waits from here on must
        // not write the clock values into it.
        run.status.gridShown = false;
    }

    const bool underWindows =
        pc.environment.HasValue("WINDIR") || pc.environment.HasValue("windir");
    const bool bothWindowsNames =
        pc.environment.HasValue("WINDIR") && pc.environment.HasValue("windir");
    ShowPromptBox(
        pc, !underWindows && !restartPending ? prompt::pressAnyKeyToClose : prompt::pressAnyKey,
        options, run.status);
    if (!options.zoomMode) {
        WaitForKey(run);
    }

    if (restartPending && !onDiskette) {
        RestartMachine(run);
        return;
    }
    if (onDiskette && (bothWindowsNames || options.restartRun)) {
        // A diskette start is not restarted by the program: the diskette
        // would start it again.
        ShowStatusBox(pc, "Remove or replace diskette and reboot normally");
        ShowPromptBox(pc, prompt::done, options, run.status);
        if (!options.zoomMode) {
            while (WaitForKey(run) != keycode::escape) {
            }
        }
    }
    EndProgram(pc, options, run.log, RunExitStatus(run));
}

}  // namespace horvil
