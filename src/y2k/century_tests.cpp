#include "y2k/century_tests.h"

#include <array>
#include <string>
#include <string_view>

#include "clock/clock_access.h"
#include "clock/clock_text.h"
#include "run/announce_step.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr int kFirstTest = 1;
constexpr int kLastTest = 4;

struct CenturyTest {
    std::string_view passMessage;
    std::string_view failMessage;
};

// Tests 1 to 4, index 0 unused.
constexpr std::array<CenturyTest, kLastTest + 1> kCenturyTests{{
    {},
    {"The BIOS can set the CMOS to the year 2000",
     "The BIOS failed to set the CMOS to the year 2000"},
    {"The BIOS Properly reflects the year 2000", "The BIOS incorrectly reports the year 2000"},
    {"The OS correctly accepts the year 2000 value", "The OS does not accept the year 2000 value"},
    {"OS succeeded in setting the CMOS chip", "OS failed to set the CMOS chip"},
}};

std::string LastCharacters(const std::string& text, std::size_t count) {
    return text.size() <= count ? text : text.substr(text.size() - count);
}

bool CmosCenturyIs20(Run& run) {
    return ReadCmosRegister(run.pc, cmos::century) == "20";
}

// Records the outcome of test `test` in its cell and field and announces it.
void ReportCenturyTest(Run& run, int test, bool passed) {
    const TestPlace place = PlaceOfTest(test);
    RecordOutcome(run, test, place.gridRow, place.gridColumn,
                  passed ? outcome::pass : outcome::fail, place.recordField);
    const CenturyTest& texts = kCenturyTests.at(static_cast<std::size_t>(test));
    AnnounceStep(run, step::question, passed ? texts.passMessage : texts.failMessage);
}

void SkipCenturyTests(Run& run) {
    AnnounceStep(run, step::note, "Skipping century setting tests");
    run.status.testsIncomplete = true;
    for (int test = kFirstTest; test <= kLastTest; ++test) {
        const TestPlace place = PlaceOfTest(test);
        RecordOutcome(run, test, place.gridRow, place.gridColumn, outcome::skip, place.recordField);
    }
}

}  // namespace

void RunCenturyTests(Run& run) {
    platform::Pc& pc = run.pc;
    if (AnnounceStep(run, step::question, "Ready to reset all dates to the year 2000") ==
        keycode::escape) {
        SkipCenturyTests(run);
        return;
    }

    // Test 1: only the century is changed; year, month and day are kept.
    SetBiosDate(pc, "20" + LastCharacters(CmosDateText(pc), 8));
    ReportCenturyTest(run, 1, CmosCenturyIs20(run));

    // Test 2.
    ReportCenturyTest(run, 2, BiosDateText(pc).substr(0, 2) == "20");
    SetAllClocks(pc, run.actualTime);

    // Test 3: the year becomes 2000, month and day are kept.
    SetDosDate(pc, "2000" + LastCharacters(DosDateText(pc), 6));
    ReportCenturyTest(run, 3, DosDateText(pc).substr(0, 4) == "2000");

    // Test 4, with the operating system still in the year 2000.
    ReportCenturyTest(run, 4, CmosCenturyIs20(run));
    SetAllClocks(pc, run.actualTime);
}

}  // namespace horvil
