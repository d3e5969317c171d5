/*
 * Checks the report text that GenerateReport writes, its header lines and the reading of the site
 * settings, all on a fake PC. The fixture supplies what a report is made from: a settings file and
 * six category texts in the home directory, a fixed date and the outcome counts. The counts choose
 * the category, and its text follows the header in the transient report in the work directory.
 * Tests change one of these inputs, generate again and compare the file's content.
 */
#include "records/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/program_end.h"
#include "records/site_settings.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::FileOperation;
using testing::SetHomeLocation;
using testing::SetWorkLocation;

// Lies in the work location, C:\TEMP, while the settings and category texts are read from the home
// location, C:\Y2K; keeping the two apart shows a mix-up.
constexpr const char* kReport = "C:\\TEMP\\~KatRpt.Tmp";

// The expected report, kept with LF line ends; the report has CR LF.
std::string ExpectedReport(const char* name) {
    // Found relative to this source file's path as compiled in, so that path must still be valid
    // where the test runs.
    const auto path = std::filesystem::path(__FILE__).parent_path() / "testdata" / name;
    // Binary mode keeps the LF ends as stored, so the loop below adds exactly one CR to each. If
    // the file cannot be opened the result is empty and the comparison fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string crlf;
    for (char c : text.str()) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

// Removes the lines [first, first + count) of a CR LF text, counted from 1.
std::string WithoutLines(const std::string& text, int first, int count) {
    std::string out;
    int line = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start) + 2;
        if (line < first || line >= first + count) {
            out += text.substr(start, end - start);
        }
        start = end;
        ++line;
    }
    return out;
}

struct ReportFixture : ::testing::Test {
    ReportFixture() {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.AddDirectory("C:\\TEMP");
        SetHomeLocation(run.locations, "C:", "\\Y2K");
        SetWorkLocation(run.locations, "C:", "\\TEMP");
        fake.files.Put("C:\\Y2K\\Horvil.Ini",
                       "Site settings of the test installation.\r\n"
                       "Provider=Central Computing Services\r\n"
                       "Site=Main Office, Room 112\r\n");
        // The empty line and the indented one show that the category text is copied as it stands,
        // without trimming or skipping.
        fake.files.Put("C:\\Y2K\\Y2Kat1.Dat",
                       "Category One text, line 1\r\n\r\n  indented line 3\r\n");
        // Each text names its own number, so a report built from the wrong file can be told apart.
        for (int category = 2; category <= 6; ++category) {
            fake.files.Put("C:\\Y2K\\Y2Kat" + std::to_string(category) + ".Dat",
                           "Category text " + std::to_string(category) + "\r\n");
        }
        // The date comes from the operating system's answer, so it is fixed here; otherwise the
        // report could not match a stored file.
        fake.interrupts.dos.year = 1999;
        fake.interrupts.dos.month = 12;
        fake.interrupts.dos.day = 31;
        // Ten passes and test 11 unnecessary: category One.
        run.outcomeCounts[outcome::pass] = 10;
        run.outcomeCounts[outcome::notApplicable] = 1;
        run.record.ReplaceValue(field::finishFlag, "Complete");
    }
    // Fills the four values behind the operator lines. A test that does not call this gets a
    // report without those lines.
    void LogIn() {
        run.record.ReplaceValue(field::installationName, "Springfield Clinic, East Wing");
        run.record.ReplaceValue(field::contactName, "Ada Byron");
        run.record.ReplaceValue(field::phoneNumber, "555-0142 x12");
        run.record.ReplaceValue(field::machineIdentifier, "Front desk PC");
    }

    // Declared before run, whose initializer calls fake.pc().
    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(ReportFixture, ReportWithTheOperatorLinesMatchesLineForLine) {
    LogIn();
    EXPECT_EQ(GenerateReport(run), kReport);
    EXPECT_EQ(fake.files.Content(kReport), ExpectedReport("report_category_one.txt"));
    EXPECT_EQ(run.locations.categoryName, "One");
}

TEST_F(ReportFixture, ReportWithoutLoginLeavesOutTheFourOperatorLinesAndTheirEmptyLine) {
    GenerateReport(run);
    EXPECT_EQ(fake.files.Content(kReport),
              WithoutLines(ExpectedReport("report_category_one.txt"), 8, 5));
}

TEST_F(ReportFixture, CountColumnLinesUpAfterTheSixLabels) {
    // 7 passed, 2 failed and 1 skipped make 10 available; the skipped one is not applied, which
    // leaves 9.
    run.outcomeCounts = {};
    run.outcomeCounts[outcome::pass] = 7;
    run.outcomeCounts[outcome::fail] = 2;
    run.outcomeCounts[outcome::skip] = 1;
    const auto lines =
        ReportHeaderLines(run.record, run.outcomeCounts, SiteSettings{}, "2000-01-01");
    // Lines 9 to 14 without login: available, applied, passed, failed,
    // unnecessary, skipped.
    const std::vector<std::string> counts = {" 10", " 9", " 7", " 2", " 0", " 1"};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(lines.at(8 + i).substr(63), counts[i]) << i;
        EXPECT_EQ(lines.at(8 + i)[62], ' ') << i;
    }
}

TEST_F(ReportFixture, CategoryChoosesItsTextFile) {
    struct CategoryCase {
        int passes, fails, skips, unnecessary;
        const char* name;
        const char* text;
    };
    // One skip in place of a pass turns category One into Five; the same ten passes without the
    // unnecessary test give Four.
    for (const CategoryCase& c : {CategoryCase{10, 0, 0, 1, "One", "Category One text, line 1"},
                                  CategoryCase{9, 0, 1, 1, "Five", "Category text 5"},
                                  CategoryCase{10, 0, 0, 0, "Four", "Category text 4"}}) {
        run.outcomeCounts = {};
        run.outcomeCounts[outcome::pass] = c.passes;
        run.outcomeCounts[outcome::fail] = c.fails;
        run.outcomeCounts[outcome::skip] = c.skips;
        run.outcomeCounts[outcome::notApplicable] = c.unnecessary;
        GenerateReport(run);
        EXPECT_EQ(run.locations.categoryName, c.name);
        const std::string report = fake.files.Content(kReport);
        // The category text follows the empty line after the counts.
        const std::string marker = "operator:   " + std::to_string(c.skips) + "\r\n\r\n";
        // Must hold before the next check: find's result is used there as a position, and npos
        // would not be one.
        ASSERT_NE(report.find(marker), std::string::npos) << c.name;
        EXPECT_EQ(report.substr(report.find(marker) + marker.size()).substr(0, strlen(c.text)),
                  c.text)
            << c.name;
    }
}

TEST_F(ReportFixture, EarlierTransientReportIsReplacedNotAppendedTo) {
    fake.files.Put(kReport, "an earlier run's report\r\nwith two lines\r\n");
    LogIn();
    GenerateReport(run);
    // Comparing the whole content also catches bytes of the earlier report left at the end.
    EXPECT_EQ(fake.files.Content(kReport), ExpectedReport("report_category_one.txt"));
}

TEST_F(ReportFixture, DateStartsInColumn59AndIsTheOperatingSystemsDateWhenWritten) {
    fake.interrupts.dos.year = 2000;
    fake.interrupts.dos.month = 2;
    fake.interrupts.dos.day = 29;
    GenerateReport(run);
    const std::string report = fake.files.Content(kReport);
    // The date follows 58 blanks and ends its line. Month 2 is written as 02, and the leap day
    // 2000-02-29 is passed through unchanged.
    EXPECT_EQ(report.substr(0, report.find("\r\n")), std::string(58, ' ') + "2000-02-29");
}

TEST_F(ReportFixture, MissingSettingsFileLeavesBothNamesEmpty) {
    ASSERT_TRUE(fake.files.Delete("C:\\Y2K\\Horvil.Ini").ok());
    GenerateReport(run);
    const std::string report = fake.files.Content(kReport);
    // A missing settings file does not end the run: both labels stay, each followed by its two
    // blanks and nothing else.
    EXPECT_NE(report.find("\r\n        Test provider:  \r\n        Testing Site:  \r\n"),
              std::string::npos);
}

// A report that cannot be written whole, or whose category text cannot be
// read whole, ends the run and is never put in place: the earlier report
// stays as it was.
TEST_F(ReportFixture, AReportNotWrittenWholeEndsTheRunAndLeavesTheEarlierOne) {
    struct Case {
        FileOperation operation;
        int failingCall;  // of that operation, counted from 1
        const char* message;
    };
    for (const Case c :
         {Case{FileOperation::write, 1, "Can't write the test report C:\\TEMP\\~KatRpt.Tmp"},
          Case{FileOperation::write, 17, "Can't write the test report C:\\TEMP\\~KatRpt.Tmp"},
          // The settings file and the category text are closed first.
          Case{FileOperation::close, 3, "Can't write the test report C:\\TEMP\\~KatRpt.Tmp"},
          // Four reads take the settings file; the sixth is the category's second line.
          Case{FileOperation::readLine, 6, "Can't read the category text C:\\Y2K\\Y2Kat1.Dat"}}) {
        SCOPED_TRACE(c.message);
        fake.files.Put(kReport, "an earlier run's report\r\n");
        int calls = 0;
        fake.files.faultHook = [&](FileOperation operation,
                                   std::string_view path) -> std::optional<platform::FileError> {
            // A close counts only when the hook receives it without a path; the other operations
            // count whatever their path.
            const bool counted =
                operation == c.operation && (operation != FileOperation::close || path.empty());
            // Just one call fails and later ones succeed, so a single error must be enough to keep
            // the new report from being put in place.
            if (counted && ++calls == c.failingCall) {
                return platform::FileError::ioError;
            }
            return std::nullopt;
        };
        std::string screen;
        // The message is caught when the ending run issues a command, while it is still on the
        // screen. If no command were issued, screen would stay empty and the search below would
        // fail.
        fake.commands.handler = [&](std::string_view) {
            screen = fake.screen.ScreenText();
            return 0;
        };
        EXPECT_THROW(GenerateReport(run), platform::ProgramEnd);
        // The hook refers to calls and c, which belong to this round of the loop, so it is removed
        // before they go.
        fake.files.faultHook = nullptr;
        EXPECT_NE(screen.find(std::string("Error : ") + c.message), std::string::npos) << screen;
        EXPECT_EQ(fake.files.Content(kReport), "an earlier run's report\r\n");
    }
}

TEST(SiteSettings, ProviderAndSiteLinesOthersIgnoredFirstCounts) {
    struct SettingsCase {
        const char* content;
        const char* provider;
        const char* site;
    };
    for (const SettingsCase& c : {
             // A value runs from the first = to the line end, with blanks and further = signs
             // kept. Keys are case-sensitive, so "provider=" is ignored, and of two Provider lines
             // the first counts.
             SettingsCase{"Provider=A Ltd\r\nSite=Hall 2\r\n", "A Ltd", "Hall 2"},
             SettingsCase{"note\r\nSite=Only the site\r\nprovider=lower case key\r\n", "",
                          "Only the site"},
             SettingsCase{"Provider=First\r\nProvider=Second\r\n", "First", ""},
             SettingsCase{"Provider= spaced = kept \r\n", " spaced = kept ", ""},
             SettingsCase{"", "", ""},
         }) {
        FakePc fake;
        fake.files.Put("C:\\Y2K\\Horvil.Ini", c.content);
        const SiteSettings settings = ReadSiteSettings(fake.pc(), "C:\\Y2K\\");
        EXPECT_EQ(settings.providerName, c.provider) << c.content;
        EXPECT_EQ(settings.siteName, c.site) << c.content;
    }
    // No file at all gives the same two empty names as an empty file.
    FakePc none;
    const SiteSettings missing = ReadSiteSettings(none.pc(), "C:\\Y2K\\");
    EXPECT_EQ(missing.providerName, "");
    EXPECT_EQ(missing.siteName, "");
}

}  // namespace
}  // namespace horvil
