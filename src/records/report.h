// The test report: written as the transient report "~KatRpt.Tmp" with the
// category text of the machine's category.
#pragma once

#include <string>

#include "run/run.h"

namespace horvil {

inline constexpr std::string_view kTransientReportName = "~KatRpt.Tmp";

// Writes the report, sets `categoryName`, returns the report's full name.
std::string GenerateReport(Run& run);

}  // namespace horvil
