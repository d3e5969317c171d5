// The transfer file "~Y2KDat.Tmp": the run record across a restart.
#pragma once

#include <string_view>

#include "run/run.h"

namespace horvil {

void WriteTransferFile(Run& run, std::string_view path);
// True when all 33 values were read (the file is then deleted).
bool ReadTransferFile(Run& run, std::string_view path);
// The title banner, the grid and every recorded outcome, from the record.
void RedrawResultsGrid(Run& run);

}  // namespace horvil
