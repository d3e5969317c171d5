// The three forms of a results folder's summary: the text table horvil-pc
// prints, the joined table as CSV (RFC 4180), and one self-contained HTML
// page (inline style and SVG, nothing fetched) with a bar chart of the
// categories.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/results_summary.h"

namespace horvil::app {

// The fill colour of the chart's bars, "#RRGGBB".
inline constexpr const char* kChartBarColour = "#1f6fd0";

// Machines of each category (by their latest run), "One" to "Six" then
// "none", zeros included.
std::vector<std::pair<std::string, int>> CategoryCounts(const ResultsSummary& summary);
// Machines of each site, by name, the machines of no known site last.
std::vector<std::pair<std::string, int>> SiteCounts(const ResultsSummary& summary);

// The table, the note of skipped lines, the counts and the machines whose
// clock must be set by hand.
std::string SummaryTableText(const ResultsSummary& summary);
std::string SummaryCsvText(const ResultsSummary& summary);
std::string SummaryHtmlText(const ResultsSummary& summary);

}  // namespace horvil::app
