#include "run/timer_tick.h"

#include <string>

#include "clock/clock_access.h"
#include "clock/clock_text.h"
#include "records/migration.h"
#include "records/results_database.h"
#include "run/announce_step.h"
#include "run/unexpected_failure.h"
#include "screen/tones.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

// "Took too long to run program:  " and the limit with a sign place in
// front, so three blanks stand between the colon and the digits.
std::string TimeLimitMessage() {
    return "Took too long to run program:  " + (" " + std::to_string(kTimeLimitSeconds)) +
           " Seconds";
}

}  // namespace

void TimerTick(Run& run) {
    ++run.elapsedSeconds;
    if (run.elapsedSeconds > kTimeLimitSeconds) {
        // The run has taken too long: put the machine right and end it. The
        // stamp is not moved on by this tick.
        SetAllClocks(run.pc, run.actualTime);
        // The run ends here whatever the repair does: a failure is named,
        // and the next start's repair finds what is left.
        if (const platform::TextStatus restored = RestoreAutoexec(run); !restored) {
            AnnounceStep(run, step::progress, "Unexpected failure: " + restored.error().text());
        }
        DeleteOldTemporaryFiles(run);
        PlayTone(run.pc, tone::tooLong, run.options);
        EndRunIncomplete(run, TimeLimitMessage());
    }
    AdvanceStamp(run.actualTime);
}

void StartTimer(Run& run) {
    SnapshotCmosClock(run.pc, run.actualTime);
    run.actualTimeTaken = true;
    run.pc.StartTicks([&run] { TimerTick(run); });
}

}  // namespace horvil
