// Storing a report under the next free name Y2Kataaa.Rpt ... in the data
// location, after making sure it can be written.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"

namespace horvil {

// True when `mappedPath` can be written; the operator may retry, give a new
// path, or give up (false).
bool MappedDriveReady(Run& run);
// Copies the report; returns the stored name (without the directory). Ends
// the run when it cannot store.
std::string StoreReport(Run& run, std::string_view sourceFile);

}  // namespace horvil
