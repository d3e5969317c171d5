/*
 * Turns a results summary into three texts: a plain table, CSV and an HTML page with an SVG bar
 * chart. The table and the page share their rows, counts and set-by-hand lines, so both show the
 * same placeholders for missing values, while the CSV takes the machine's fields as they are.
 * Helpers hand on raw text, and escaping or quoting happens where a cell or element is written.
 * Nothing is kept between calls except the fixed headings, and no function writes to a file or
 * stream itself.
 */
#include "app/summary_output.h"

#include <algorithm>
#include <array>
#include <map>

namespace horvil::app {

namespace {

// CategoryCounts starts from these names, so their order is that of the rows in the table and of
// the bars in the chart. They are compared with a machine's category letter for letter.
constexpr std::array<const char*, 7> kCategoryOrder = {"One",  "Two", "Three",    "Four",
                                                       "Five", "Six", kNoCategory};
constexpr const char* kNoValue = "-";
constexpr const char* kNoIdentifier = "(no identifier)";
constexpr std::size_t kColumnGap = 2;

// The chart's geometry, in pixels.
constexpr int kChartWidth = 560;
constexpr int kChartHeight = 240;
constexpr int kChartTop = 20;
constexpr int kChartBottom = 200;
constexpr int kBarWidth = 56;
// Pitch less width leaves 20 pixels between bars. Seven bars from x 30 end at 30 + 6 * 76 + 56 =
// 542, inside the chart's width of 560, so a wider pitch or more names needs a wider chart.
constexpr int kBarPitch = 76;
constexpr int kChartLeft = 30;

std::string ShownIdentifier(const MachineSummary& machine) {
    return machine.identifier.empty() ? kNoIdentifier : machine.identifier;
}

std::string ShownSite(const MachineSummary& machine) {
    return machine.site.empty() ? kUnknownValue : machine.site;
}

// Joins the failed tests in their stored order, with the separator before each name but the first.
// No failures give an empty text, which ShownRow replaces and the CSV keeps as an empty field.
std::string Failures(const MachineSummary& machine, const char* separator) {
    std::string text;
    for (const std::string& name : machine.failures) {
        text += (text.empty() ? "" : separator) + name;
    }
    return text;
}

// The columns of a row as the table and the page show them.
std::vector<std::string> ShownRow(const MachineSummary& machine) {
    const std::string failures = Failures(machine, ", ");
    // The order must match ShownHeadings, since cells and headings are paired by position alone.
    return {ShownIdentifier(machine),
            machine.institution.empty() ? kNoValue : machine.institution,
            ShownSite(machine),
            machine.profile,
            machine.category,
            machine.finishFlag,
            std::to_string(machine.runs),
            failures.empty() ? kNoValue : failures};
}

const std::vector<std::string>& ShownHeadings() {
    static const std::vector<std::string> headings = {
        "Machine", "Institution", "Site", "Profile", "Category", "Finish", "Runs", "Failed tests"};
    return headings;
}

// Characters of UTF-8 text, for the columns' widths.
std::size_t TextWidth(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte
        // letter such as C3 A9 has width 1. Padding by size() instead would pull the following
        // columns to the left.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, std::size_t width) {
    // The min keeps the unsigned subtraction from wrapping round: a text wider than the column
    // gets no padding instead of a huge count.
    return text + std::string(width - std::min(width, TextWidth(text)), ' ');
}

// Rows as columns of even width; no blanks at the ends of the lines.
std::string Columns(const std::vector<std::vector<std::string>>& rows) {
    // Widths need a full pass before any line is made, as the last row may hold the widest cell.
    // The list grows to the longest row, so rows may differ in length.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], TextWidth(row[column]));
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += column + 1 == row.size() ? row[column]
                                             : Padded(row[column], widths[column] + kColumnGap);
        }
        // An empty last cell leaves the padding of the one before it, which is cut here. For a
        // line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves
        // an empty line.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

// The pointers lead into summary.machines, so they hold only while the summary lives and its list
// is unchanged.
std::vector<const MachineSummary*> SetByHand(const ResultsSummary& summary) {
    std::vector<const MachineSummary*> machines;
    for (const MachineSummary& machine : summary.machines) {
        if (MustBeSetByHand(machine.category)) {
            machines.push_back(&machine);
        }
    }
    return machines;
}

std::string DamagedNote(const ResultsSummary& summary) {
    if (summary.damagedLines == 0) {
        return {};
    }
    // The leading line end sets the note apart from the table above it. SummaryHtmlText drops that
    // first character, so the two must change together.
    return "\n" + std::to_string(summary.damagedLines) +
           (summary.damagedLines == 1 ? " damaged line" : " damaged lines") +
           " skipped (not a whole line of 33 quoted values)\n";
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (char c : value) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += (i ? "," : "") + CsvField(fields[i]);
    }
    return line + "\r\n";
}

// Text for HTML content and attribute values.
std::string Escaped(const std::string& text) {
    std::string escaped;
    // Each character is replaced once in a single pass, so the ampersand of an entity just written
    // is not escaped again.
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string ChartSvg(const ResultsSummary& summary) {
    const auto counts = CategoryCounts(summary);
    // Starting at 1 keeps the division for the bar height valid when every count is zero.
    int largest = 1;
    for (const auto& [name, count] : counts) {
        largest = std::max(largest, count);
    }
    const int span = kChartBottom - kChartTop;
    std::string svg = "<svg width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                      std::to_string(kChartHeight) +
                      "\" role=\"img\" aria-label=\"Machines per category\">\n";
    svg += "<line x1=\"" + std::to_string(kChartLeft - 6) + "\" y1=\"" +
           std::to_string(kChartBottom) + "\" x2=\"" + std::to_string(kChartWidth) + "\" y2=\"" +
           std::to_string(kChartBottom) + "\" stroke=\"#444\"/>\n";
    int x = kChartLeft;
    for (const auto& [name, count] : counts) {
        // The largest count fills the whole span of 180 pixels and the others scale to it. With a
        // largest of 4, a count of 3 gives 3 * 180 / 4 = 135. Multiplying first matters, since 3 /
        // 4 in integers would be 0.
        const int height = count * span / largest;
        const std::string centre = std::to_string(x + kBarWidth / 2);
        // SVG measures y downwards, so a bar of height 135 starts at 200 - 135 = 65 to stand on
        // the base line.
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(kChartBottom - height) + "\" width=\"" + std::to_string(kBarWidth) +
               "\" height=\"" + std::to_string(height) + "\" fill=\"" + kChartBarColour +
               "\"><title>" + Escaped(name) + ": " + std::to_string(count) + "</title></rect>\n";
        svg += "<text x=\"" + centre + "\" y=\"" + std::to_string(kChartBottom - height - 4) +
               "\" text-anchor=\"middle\">" + std::to_string(count) + "</text>\n";
        svg += "<text x=\"" + centre + "\" y=\"" + std::to_string(kChartBottom + 18) +
               "\" text-anchor=\"middle\">" + Escaped(name) + "</text>\n";
        x += kBarPitch;
    }
    return svg + "</svg>\n";
}

// Headings and cells are escaped here, so callers pass raw text; text escaped beforehand would
// show its entities.
std::string HtmlTable(const std::vector<std::string>& headings,
                      const std::vector<std::vector<std::string>>& rows) {
    std::string html = "<table>\n<tr>";
    for (const std::string& heading : headings) {
        html += "<th>" + Escaped(heading) + "</th>";
    }
    html += "</tr>\n";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const std::string& cell : row) {
            html += "<td>" + Escaped(cell) + "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

std::vector<std::vector<std::string>> CountRows(
    const std::vector<std::pair<std::string, int>>& counts) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, count] : counts) {
        rows.push_back({name, std::to_string(count)});
    }
    return rows;
}

std::string SetByHandLine(const MachineSummary& machine) {
    return ShownIdentifier(machine) + " (" +
           (machine.institution.empty() ? kNoValue : machine.institution) + ", " +
           ShownSite(machine) + "): category " + machine.category;
}

}  // namespace

std::vector<std::pair<std::string, int>> CategoryCounts(const ResultsSummary& summary) {
    std::vector<std::pair<std::string, int>> counts;
    for (const char* name : kCategoryOrder) {
        counts.emplace_back(name, 0);
    }
    for (const MachineSummary& machine : summary.machines) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == machine.category; });
        if (it == counts.end()) {
            // A category outside the fixed order gets its own entry after the others, in the order
            // first met, so the counts still add up to the number of machines. The iterator is
            // taken anew because emplace_back may move the entries.
            counts.emplace_back(machine.category, 0);
            it = counts.end() - 1;
        }
        ++it->second;
    }
    return counts;
}

std::vector<std::pair<std::string, int>> SiteCounts(const ResultsSummary& summary) {
    // The map sorts the sites by name. Machines without a site are counted apart, because their
    // placeholder would otherwise be sorted in among the names.
    std::map<std::string, int> known;
    int unknown = 0;
    for (const MachineSummary& machine : summary.machines) {
        if (machine.site.empty()) {
            ++unknown;
        } else {
            ++known[machine.site];
        }
    }
    std::vector<std::pair<std::string, int>> counts(known.begin(), known.end());
    if (unknown > 0) {
        counts.emplace_back(kUnknownValue, unknown);
    }
    return counts;
}

std::string SummaryTableText(const ResultsSummary& summary) {
    std::vector<std::vector<std::string>> rows = {ShownHeadings()};
    for (const MachineSummary& machine : summary.machines) {
        rows.push_back(ShownRow(machine));
    }
    std::string text = Columns(rows) + DamagedNote(summary);
    text += "\nMachines per category\n";
    std::vector<std::vector<std::string>> indented;
    for (auto row : CountRows(CategoryCounts(summary))) {
        // The empty first cell has width 0 and is padded by the column gap, which indents the row
        // by two blanks.
        row.insert(row.begin(), "");
        indented.push_back(row);
    }
    text += Columns(indented);
    text += "\nMachines per site\n";
    indented.clear();
    for (auto row : CountRows(SiteCounts(summary))) {
        row.insert(row.begin(), "");
        indented.push_back(row);
    }
    text += Columns(indented);
    const auto byHand = SetByHand(summary);
    text += "\nClock to be set by hand: " +
            (byHand.empty() ? std::string("no machine") : std::to_string(byHand.size())) + "\n";
    for (const MachineSummary* machine : byHand) {
        text += "  " + SetByHandLine(*machine) + "\n";
    }
    return text;
}

std::string SummaryCsvText(const ResultsSummary& summary) {
    std::string text = CsvLine({"Machine", "Institution", "Site", "Provider", "Profile", "Category",
                                "Finish Flag", "Finish Message", "Finished", "Runs", "Failed Tests",
                                "Set By Hand", "Database", "Report"});
    for (const MachineSummary& machine : summary.machines) {
        // Fields follow the heading line above by position. Missing values stay empty here,
        // without the placeholders of the table, and failures are joined with "; " so that the
        // separator alone does not force quoting.
        text += CsvLine({machine.identifier, machine.institution, machine.site, machine.provider,
                         machine.profile, machine.category, machine.finishFlag,
                         machine.finishMessage, machine.finished, std::to_string(machine.runs),
                         Failures(machine, "; "), MustBeSetByHand(machine.category) ? "yes" : "no",
                         machine.database.string(), machine.report.string()});
    }
    return text;
}

std::string SummaryHtmlText(const ResultsSummary& summary) {
    std::vector<std::vector<std::string>> rows;
    for (const MachineSummary& machine : summary.machines) {
        rows.push_back(ShownRow(machine));
    }
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Year 2000 clock test results</title>\n<style>\n"
        "body { font-family: sans-serif; margin: 16px; color: #111; background: #fff; }\n"
        "table { border-collapse: collapse; margin-bottom: 16px; }\n"
        "th, td { border: 1px solid #999; padding: 2px 8px; text-align: left; }\n"
        "th { background: #eee; }\n"
        "svg text { font-size: 13px; fill: #111; }\n"
        "</style>\n</head>\n<body>\n<h1>Year 2000 clock test results</h1>\n"
        "<h2>Machines per category</h2>\n";
    html += ChartSvg(summary);
    html += "<h2>Machines</h2>\n" + HtmlTable(ShownHeadings(), rows);
    const std::string note = DamagedNote(summary);
    if (!note.empty()) {
        // The note's first character is its leading line end, which the paragraph does not need.
        html += "<p>" + Escaped(note.substr(1)) + "</p>\n";
    }
    html += "<h2>Machines per site</h2>\n" +
            HtmlTable({"Site", "Machines"}, CountRows(SiteCounts(summary)));
    html += "<h2>Clock to be set by hand</h2>\n";
    const auto byHand = SetByHand(summary);
    if (byHand.empty()) {
        html += "<p>No machine.</p>\n";
    } else {
        html += "<ul>\n";
        for (const MachineSummary* machine : byHand) {
            // The whole line is escaped after it is put together, as identifier, institution and
            // site come from the results.
            html += "<li>" + Escaped(SetByHandLine(*machine)) + "</li>\n";
        }
        html += "</ul>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace horvil::app
