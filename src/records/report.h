// The test report: written as the transient report "~KatRpt.Tmp" in the
// working location, a header about the run followed by the text of the
// machine's category, copied from the installation's Y2Kat1.Dat ... Y2Kat6.Dat.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/site_settings.h"
#include "run/run.h"

namespace horvil {

inline constexpr std::string_view kTransientReportName = "~KatRpt.Tmp";

// The report's lines before the category text, for the settings and the
// date given.
std::vector<std::string> ReportHeaderLines(const RunRecord& record, const OutcomeCounts& counts,
                                           const SiteSettings& settings, std::string_view dateText);

// The name of a category's text, "Y2Kat1.Dat" to "Y2Kat6.Dat".
std::string CategoryTextName(int category);
// The category file of a category number, in the home location.
std::string CategoryFileName(const RunLocations& locations, int category);

// Writes the report, sets `categoryName`, returns the report's full name. A
// report or category file that cannot be written or read ends the run
// (`TerminateRun`).
std::string GenerateReport(Run& run);

}  // namespace horvil
