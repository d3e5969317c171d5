// The results database "Horvil.Dat": one line per run in the data location,
// shared by many machines; and the fatal end of a run that cannot go on.
#pragma once

#include <string_view>

#include "run/run.h"

namespace horvil {

void WriteResultsDatabase(Run& run);
[[noreturn]] void EndRunIncomplete(Run& run, std::string_view message);

}  // namespace horvil
