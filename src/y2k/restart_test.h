// Test 11 and everything a restart of the machine needs: the autoexec file
// names, the generated Autoexec.bat, its repair, and the restart itself.
#pragma once

#include <string_view>

#include "platform/result.h"
#include "run/run.h"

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
// ends the program; returns only when the restart program came back.
void RestartMachine(Run& run);

}  // namespace horvil
