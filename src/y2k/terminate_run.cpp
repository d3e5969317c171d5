// The premature end of a run: the clocks set back, the failure recorded,
// Autoexec.bat put back, and the operator asked to check the date and time
// with DOS's own commands; the last screen names the failure.
#include <string>
#include <utility>
#include <vector>

#include "clock/clock_text.h"
#include "options/product_name.h"
#include "records/results_database.h"
#include "run/announce_step.h"
#include "run/unexpected_failure.h"
#include "screen/boxes.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "y2k/finish.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {
// A clean-up start (option K) always ends here: its end is the normal end
// of that kind of start.
constexpr int kCleanUpFinishedExitCode = 0;
constexpr int kTextRow = 22;
}  // namespace

void TerminateRun(Run& run, std::string_view message) {
    platform::Pc& pc = run.pc;
    pc.keyboard.ClearBreakHandler();
    // Whatever a test left the clocks at, they go back to the actual time
    // before the operator is asked to check them.
    if (run.actualTimeTaken) {
        SetAllClocks(pc, run.actualTime);
    }
    ShowStatusBox(pc, message);
    pc.screen.SetColour(platform::colour::lightGrey, platform::colour::black);
    pc.screen.Locate(kTextRow, 1);
    if (!run.options.cleanUpMode) {
        TraceFinish(run, kIncompleteFinishFlag, message);
        WriteResultsDatabase(run);
        const std::string lines[] = {
            "",
            "",
            std::string(kProductName) + " has terminated prematurely",
            "",
            "Error : " + std::string(message),
            "",
            "There may have been an error that",
            "left the date and time incorrect",
            "",
            "Please check the date and time and",
            "fix them if necessary",
        };
        for (const std::string& line : lines) {
            pc.screen.Print(line, true);
        }
    }
    // The run ends here whatever the repair does: a failure is named, and
    // the next start's repair finds what is left.
    std::vector<std::string> repairFailures;
    const auto tellFailure = [&](std::string failure) {
        pc.screen.Print("Error : " + failure, true);
        TraceValue(run, 0, failure);
        repairFailures.push_back(std::move(failure));
    };
    if (const platform::TextStatus restored = RestoreAutoexec(run); !restored) {
        tellFailure("Unexpected failure: " + restored.error().text());
    }
    if (!run.restartTransferFile.empty() && FileExists(pc, run.restartTransferFile)) {
        const std::string path = std::exchange(run.restartTransferFile, {});
        if (const platform::FileStatus deleted = pc.files.Delete(path); !deleted) {
            tellFailure("Unexpected failure: " +
                        FileFailure("delete", path, deleted.error()).text());
        }
    }
    for (int i = 0; i < 3; ++i) {
        pc.screen.Print("", true);
    }
    pc.commands.Run("Date");
    pc.commands.Run("Time");
    ResetScreen(pc);
    // The last screen still says why the run ended and what the repair
    // could not do. A clean-up start whose repair failed did not finish.
    if (!run.options.cleanUpMode) {
        pc.screen.Print("Error : " + std::string(message), true);
    }
    for (const std::string& failure : repairFailures) {
        pc.screen.Print("Error : " + failure, true);
    }
    const bool cleanedUp = run.options.cleanUpMode && repairFailures.empty();
    EndProgram(pc, run.options, run.log,
               cleanedUp ? kCleanUpFinishedExitCode : kIncompleteExitCode);
}

}  // namespace horvil
