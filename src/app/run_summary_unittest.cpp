// The summary of a headless run: the results database's data lines read
// back, the category a report states, and the line and JSON object written,
// with every value that needs it quoted or escaped.
#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

// A data line of 33 values, with `changed` put in place of the defaults.
std::string DataLine(const std::map<int, std::string>& changed) {
    // The 33 has to equal field::count, or DatabaseLineValues would refuse each line built here.
    // With {{1, ""}} the line starts "", "v2", "v3".
    std::string line;
    for (int number = 1; number <= 33; ++number) {
        const auto found = changed.find(number);
        line += (number > 1 ? ", \"" : "\"") +
                (found != changed.end() ? found->second : "v" + std::to_string(number)) + "\"";
    }
    return line + "\r\n";
}

TEST(DatabaseLineTest, DataLinesGiveTheirValuesAndOtherLinesNothing) {
    // The first value is empty and the last holds a comma and a space, so both ends of the split
    // and a near-separator are covered.
    const auto values = DatabaseLineValues(DataLine({{1, ""}, {33, "a, b"}}));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 33u);
    EXPECT_EQ((*values)[0], "");
    EXPECT_EQ((*values)[1], "v2");
    EXPECT_EQ((*values)[32], "a, b");

    // Each line fails a different test: the header has no opening quote, the next is well quoted
    // but has two values, and the empty one is too short.
    EXPECT_FALSE(DatabaseLineValues("Init. Field, Command line, Win. Dir.\r\n"));
    EXPECT_FALSE(DatabaseLineValues("\"one\", \"two\"\r\n"));
    EXPECT_FALSE(DatabaseLineValues(""));
}

TEST(DatabaseLineTest, ReportCategoryAndFlagComeFromTheLineAndTheStoredReport) {
    const test_support::TemporaryFolder folder{"horvil-summary"};
    const fs::path report = folder.path() / "Y2Kataaa.Rpt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // AddDatabaseLine reads it.
    std::ofstream(report) << "Header\r\n\r\n    Category Three:  The computer needs work.\r\n";
    // Knows a single DOS path, spelled in capitals unlike the host file's name, so the summary can
    // only get the host name through this function.
    const auto hostPathOf = [&](std::string_view path) -> std::optional<fs::path> {
        if (path == "C:\\Y2K\\Y2KATAAA.RPT") {
            return report;
        }
        return std::nullopt;
    };
    RunSummary summary;
    AddDatabaseLine(summary, folder.path() / "Horvil.Dat",
                    DataLine({{31, "C:\\Y2K\\Y2KATAAA.RPT"}, {32, "Complete"}, {33, "Done"}}),
                    hostPathOf);
    EXPECT_EQ(summary.report, report.string());
    EXPECT_EQ(summary.category, "Three");
    EXPECT_EQ(summary.flag, "Complete");
    EXPECT_EQ(summary.message, "Done");
    EXPECT_EQ(summary.database, (folder.path() / "Horvil.Dat").string());

    // A later line of the run without a stored report takes the report away.
    AddDatabaseLine(summary, folder.path() / "Horvil.Dat",
                    DataLine({{31, "None"}, {32, "Incomplete"}}), hostPathOf);
    // "None" returns before hostPathOf is asked, and the values of the first call are already
    // cleared by then.
    EXPECT_EQ(summary.report, "");
    EXPECT_EQ(summary.category, "");
    EXPECT_EQ(summary.flag, "Incomplete");

    // The header changes nothing.
    AddDatabaseLine(summary, folder.path() / "Other.Dat", "Init. Field, Test #1\r\n", hostPathOf);
    // The line is refused before the database path is stored, so Other.Dat does not replace
    // Horvil.Dat.
    EXPECT_EQ(summary.database, (folder.path() / "Horvil.Dat").string());
}

TEST(ReportCategoryTest, OnlyANamedCategoryCounts) {
    EXPECT_EQ(CategoryOfReport("x\n    Category Five:  The test is incomplete.\n"), "Five");
    // With two categories stated, the first in the text wins.
    EXPECT_EQ(CategoryOfReport("Category One: a\nCategory Two: b\n"), "One");
    EXPECT_EQ(CategoryOfReport("Category Seven: none such"), "");
    // The colon is part of the pattern, so a mention in running text does not count.
    EXPECT_EQ(CategoryOfReport("Category Five without its colon"), "");
    EXPECT_EQ(CategoryOfReport(""), "");
}

TEST(SummaryFormatTest, TextLineQuotesWhatNeedsItAndMarksEmptyValues) {
    RunSummary summary;
    summary.ended = "final";
    summary.category = "Five";
    summary.flag = "Complete";
    // Each of the next three values needs quotes for a reason of its own: a space, then a double
    // quote with a backslash, then a tab.
    summary.report = "/tmp/my results/Y2Kataaa.Rpt";
    summary.database = "/tmp/a\"b\\c/Horvil.Dat";
    summary.message = "line\tend";
    summary.status = 0;
    EXPECT_EQ(SummaryText(summary),
              "horvil: ended=final category=Five flag=Complete "
              "report=\"/tmp/my results/Y2Kataaa.Rpt\" database=\"/tmp/a\\\"b\\\\c/Horvil.Dat\" "
              "message=\"line\\tend\" status=0\n");

    // The strings left unset show as "-", while the status is printed as a number in every case.
    RunSummary bare;
    bare.ended = "prompt";
    bare.status = 4;
    EXPECT_EQ(SummaryText(bare),
              "horvil: ended=prompt category=- flag=- report=- database=- message=- status=4\n");
}

TEST(SummaryFormatTest, JsonEscapesControlsQuotesAndBytesThatAreNotUtf8) {
    RunSummary summary;
    summary.ended = "error";
    summary.report = "/r\xC3\xA9sultats/\x01\"\\";
    summary.database = "/bad\xFF/Horvil.Dat";
    summary.status = 2;
    EXPECT_EQ(SummaryJson(summary),
              "{\"ended\":\"error\",\"category\":null,\"flag\":null,"
              "\"report\":\"/r\xC3\xA9sultats/\\u0001\\\"\\\\\","
              "\"database\":\"/bad\\ufffd/Horvil.Dat\",\"message\":null,\"status\":2}\n");
}

}  // namespace
}  // namespace horvil::app
