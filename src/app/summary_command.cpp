/*
 * Reads a results folder into one summary, prints it as a table unless a form takes standard
 * output, then writes the CSV and HTML forms asked for. An unreadable folder ends the call before
 * any output.
 */
#include "app/summary_command.h"

#include <fstream>
#include <ostream>

#include "app/results_summary.h"
#include "app/summary_output.h"

namespace horvil::app {

namespace {

constexpr const char* kStandardOutput = "-";
constexpr int kSummaryFailed = 1;

// Writes `text` to the file, or to `out` for "-"; false when it failed.
bool WriteForm(const std::string& file, const std::string& text, std::ostream& out) {
    if (file == kStandardOutput) {
        out << text;
        return static_cast<bool>(out);
    }
    // Binary mode keeps the CSV's "\r\n" line ends as they are. Closing before the test flushes
    // the buffer, so a late write error still counts as a failure.
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.close();
    return static_cast<bool>(stream);
}

}  // namespace

int SummarizeResults(const SummaryRequest& request, std::ostream& out, std::ostream& errors) {
    const auto summary = ReadResultsFolder(request.folder, request.profiles);
    if (!summary) {
        errors << "horvil-pc summary: " << summary.error().text() << "\n";
        return kSummaryFailed;
    }
    const bool formToOutput =
        request.csvFile == kStandardOutput || request.htmlFile == kStandardOutput;
    if (!formToOutput) {
        out << SummaryTableText(summary.value());
    }
    const std::pair<const std::optional<std::string>*, std::string (*)(const ResultsSummary&)>
        forms[] = {{&request.csvFile, SummaryCsvText}, {&request.htmlFile, SummaryHtmlText}};
    int status = 0;
    for (const auto& [file, form] : forms) {
        // The form is built only when its file was asked for, and one failure does not keep the
        // next form from being written.
        if (*file && !WriteForm(**file, form(summary.value()), out)) {
            errors << "horvil-pc summary: cannot write " << **file << "\n";
            status = kSummaryFailed;
        }
    }
    return status;
}

}  // namespace horvil::app
