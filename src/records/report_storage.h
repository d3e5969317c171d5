// Storing a report under the next free name Y2Kataaa.Rpt ... Y2Katzzz.Rpt in
// the data location, after making sure it can be written: the operator may
// retry, name another drive and path, or give up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace horvil {

// How many names the three letters give: 26 * 26 * 26.
inline constexpr int kReportNameCount = 17576;
// Creations of a stored report tried before the run is ended.
inline constexpr int kReportCreateAttempts = 101;

// The stored report name of number 0 (Y2Kataaa.Rpt) to kReportNameCount - 1
// (Y2Katzzz.Rpt).
std::string StoredReportName(int number);
// The number of a stored report name spelt in any case ("Y2KATAAB.RPT" is
// 1); none for another name.
std::optional<int> StoredReportNumber(std::string_view name);

// True when `mappedPath` can be written; the operator may retry, give a new
// path (kept in `mappedPath` for the rest of the run), or give up (false).
bool MappedDriveReady(Run& run);

// Copies the report line by line under the first free name; returns the
// stored name (without the directory). A name is taken in one step with the
// file's creation, so two machines storing at the same moment never write
// into one file. Ends the run when it cannot store.
std::string StoreReport(Run& run, std::string_view sourceFile);

}  // namespace horvil
