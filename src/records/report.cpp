/*
 * Builds the test report by writing a header about the run and then copying the text of the
 * machine's category line by line. GenerateReport first works out the category, since that decides
 * which file is read, and opens this source before the report. Write failures and read failures
 * are tracked separately through the whole copy and judged at the end, so the run ends with a
 * message about the right file. The report is opened for replacement and takes its place only
 * through a successful close.
 */
#include "records/report.h"

#include "clock/clock_access.h"
#include "platform/result.h"
#include "y2k/finish.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kDateIndent = 58;
constexpr std::size_t kTitleIndent = 22;
constexpr std::string_view kTitle = "Year 2000 Hardware Test Report";

// A count as signed decimal text, with a leading blank when not negative.
std::string SignedText(int value) {
    // 3 becomes " 3" and -3 becomes "-3", so single digits line up whatever the sign.
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// Writes one line and its line end; false when the write failed.
bool WriteLine(platform::Files& files, platform::FileHandle handle, std::string_view line) {
    // Text and line end are joined first and go out in one write, so one result covers both.
    std::string bytes(line);
    bytes += kLineEnd;
    return files.Write(handle, bytes).ok();
}

}  // namespace

// Builds the lines without touching a file. The counts are tied together: with 5 passed, 2 failed,
// 1 skipped and 3 unnecessary, 11 tests are available and 7 applied.
std::vector<std::string> ReportHeaderLines(const RunRecord& record, const OutcomeCounts& counts,
                                           const SiteSettings& settings,
                                           std::string_view dateText) {
    const int passed = counts[outcome::pass];
    const int failed = counts[outcome::fail];
    const int skipped = counts[outcome::skip];
    const int unnecessary = counts[outcome::notApplicable];
    std::vector<std::string> lines = {
        std::string(kDateIndent, ' ') + std::string(dateText),
        "",
        std::string(kTitleIndent, ' ') + std::string(kTitle),
        "",
        "        Test provider:  " + settings.providerName,
        "        Testing Site:  " + settings.siteName,
        "",
    };
    // The installation name alone decides about the whole block; once it is filled in, the other
    // three lines appear even when their values are empty.
    if (!record.Value(field::installationName).empty()) {
        lines.push_back("    Institution:  " + record.Value(field::installationName));
        lines.push_back("    Test Operator:  " + record.Value(field::contactName));
        lines.push_back("    Operator Phone:  " + record.Value(field::phoneNumber));
        lines.push_back("    Computer Description:  " + record.Value(field::machineIdentifier));
        lines.push_back("");
    }
    lines.push_back("    Test Status:  " + record.Value(field::finishFlag));
    lines.push_back("    Test Score Summary:  Number of tests available:            " +
                    SignedText(passed + failed + skipped + unnecessary));
    lines.push_back("                         Number of tests applied:              " +
                    SignedText(passed + failed));
    lines.push_back("                         Number of tests passed:               " +
                    SignedText(passed));
    lines.push_back("                         Number of tests failed:               " +
                    SignedText(failed));
    lines.push_back("                         Number of tests unnecessary:          " +
                    SignedText(unnecessary));
    lines.push_back("                         Number of tests skipped by operator:  " +
                    SignedText(skipped));
    lines.push_back("");
    return lines;
}

std::string CategoryTextName(int category) {
    // The number is not checked here, so a caller must pass a category for which a text exists.
    return "Y2Kat" + std::to_string(category) + ".Dat";
}

std::string CategoryFileName(const RunLocations& locations, int category) {
    return locations.HomeLocation() + CategoryTextName(category);
}

std::string GenerateReport(Run& run) {
    platform::Files& files = run.pc.files;
    // Comes before any file is opened, as the category number picks the source file; categoryName
    // is set even if the report then fails.
    const int category = ComputeCategory(run.outcomeCounts, run.record);
    run.locations.categoryName = std::string(CategoryName(category));
    const std::string categoryFile = CategoryFileName(run.locations, category);
    const std::string reportName = run.locations.WorkLocation() + std::string(kTransientReportName);

    // Opened before the report, so a missing category text ends the run without the report having
    // been started.
    auto source = files.Open(categoryFile, platform::OpenMode::input);
    if (!source) {
        // The code relies on TerminateRun not returning: source.value() is used below without
        // another check.
        TerminateRun(run, "Can't read the category text " + categoryFile);
    }
    // The new report replaces an earlier one whole when it is closed.
    auto report = files.Open(reportName, platform::OpenMode::replace);
    if (!report) {
        // Only read: the close cannot lose anything.
        platform::IgnoreResult(files.Close(source.value()));
        TerminateRun(run, "Can't write the test report " + reportName);
    }
    bool written = true;
    const SiteSettings settings = ReadSiteSettings(run.pc, run.locations.HomeLocation());
    for (const std::string& line :
         ReportHeaderLines(run.record, run.outcomeCounts, settings, DosDateText(run.pc))) {
        // After the first failed write the && skips all further writes, and the failure is kept
        // until the end.
        written = written && WriteLine(files, report.value(), line);
    }
    int categoryLines = 0;
    bool readWhole = true;
    for (;;) {
        auto line = files.ReadLine(source.value());
        // Two ways out of the loop: an error leaves readWhole false, while a result without a line
        // is the normal end of the file and leaves it true.
        if (!line || !line.value()) {
            readWhole = line.ok();
            break;
        }
        ++categoryLines;
        // Reading goes on after a failed write, so readWhole and categoryLines still tell the
        // truth about the source.
        written = written && WriteLine(files, report.value(), *line.value());
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(files.Close(source.value()));
    // A report that is not whole is never closed: the close would put it in
    // place, and the end of the program start drops it instead.
    written = written && readWhole && files.Close(report.value()).ok();
    // A read error makes `written` false as well, so it is excluded here and reported below as the
    // category text's failure, not the report's.
    if (!written && readWhole) {
        TerminateRun(run, "Can't write the test report " + reportName);
    }
    // A category text without a single line counts as unreadable, since the report would consist
    // of its header alone.
    if (!readWhole || categoryLines == 0) {
        TerminateRun(run, "Can't read the category text " + categoryFile);
    }
    return reportName;
}

}  // namespace horvil
