// The main menu: documentation, and the waiting report to view, delete or
// store.
#pragma once

#include "run/run.h"

namespace horvil {

// Loops until Escape (returns) or F10 (ends the run). `reportStatus` is the
// caller's start mode and is lowered as reports are used up.
void MainMenu(Run& run, int& reportStatus);

}  // namespace horvil
