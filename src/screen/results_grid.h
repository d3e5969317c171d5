// The results grid: the table of clock values and test outcomes.
#pragma once

#include "run_data/run_options.h"
#include "platform/pc.h"

namespace horvil {

// Draws the empty table (rows 5 to 17 with option N, else 5 to 19).
void DrawResultsGrid(platform::Pc& pc, const RunOptions& options);

}  // namespace horvil
