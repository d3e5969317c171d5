// Test 11 and everything a restart of the machine needs: the autoexec file
// names, the generated Autoexec.bat, its repair, and the restart itself.
#pragma once

#include <string_view>

#include "platform/result.h"
#include "run/run.h"
#include "run_data/clock_stamp.h"
#include "run_data/run_record.h"

namespace horvil {

// The restart test's number among the tests.
inline constexpr int kRestartTest = 11;

inline constexpr std::string_view kTransferFileName = "~Y2KDat.Tmp";
inline constexpr std::string_view kRestartProgramName = "~Y2KBoot.Com";
// The environment variable the generated Autoexec.bat sets to "TRUE" for the
// start after a restart.
inline constexpr std::string_view kRestartMarkerName = "Y2KXORG";

// The three autoexec file names from `runDrive`.
void SetAutoexecNames(RunLocations& locations);
// The autoexec names, the outcome labels and the rollover table.
void InitRunTables(Run& run);

// The restart test; ends in a restart, or takes the skip path and returns.
void RunRestartTest(Run& run);
// "Skipping reboot test": marks the run incomplete and test 11 skipped.
void SkipRestartTest(Run& run);

// Writes the generated Autoexec.bat in variant 1 to 4; on a failure the
// file on the boot drive stays as it was.
platform::TextStatus WriteTempAutoexec(Run& run, int variant);
// Puts the machine's own Autoexec.bat back when a generated one is in place.
// On a failure the repair stops where it failed, and what is left is what
// the next repair finds and finishes.
platform::TextStatus RestoreAutoexec(Run& run);
// Tells the operator and restarts the machine (does not return then) or
// ends the program. A restart in the middle of the run whose program comes
// back is an unexpected failure that names the program; only the restart
// after the final screen returns then (the run is over and recorded).
void RestartMachine(Run& run);

// The actual date the record keeps in "Reboot date/time" (the chip's date
// when the restart test saved the record, right before it set the clocks to
// the last seconds of 1999) into the stamp; its time of day stays. False,
// and the stamp as it was, when the record holds no run's whole such date.
bool TakeBackRebootDate(const RunRecord& record, ClockStamp& stamp);
// A start that holds the record of a restart test whose start after the
// restart never evaluated it (the machine stopped on the way, the program
// could not start, or that start failed before it took the actual time)
// finds the clocks on the date the rollover left: it sets them back, the
// date from the record and the time of day from the chip, where the restart
// test left the actual time. The actual-time stamp, when taken, gets the
// same date. Nothing changes when the chip shows any other date or the
// record holds no run's whole reboot date.
void SetClocksBackAfterUnfinishedRestart(Run& run, const RunRecord& record);

}  // namespace horvil
