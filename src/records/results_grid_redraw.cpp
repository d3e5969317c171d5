/*
 * Repaints the title banner and the empty results grid, then puts back the outcomes already held
 * in the run record; a test with no stored value keeps its blank cell.
 */
#include "records/transfer_file.h"

#include <string>

#include "screen/banners.h"
#include "screen/results_grid.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {
// A longer value is cut, so "Passed" is shown as "Pass"; a shorter one goes in whole.
constexpr std::size_t kCellWidth = 4;
}  // namespace

void RedrawResultsGrid(Run& run) {
    ShowTitleBanner(run.pc);
    DrawResultsGrid(run.pc, run.options);
    run.status.gridShown = true;
    for (int test = 1; test <= kTestCount; ++test) {
        const TestPlace place = PlaceOfTest(test);
        const std::string& stored = run.record.Value(TestField(test));
        if (stored.empty()) {
            continue;
        }
        // Display only: nothing is counted, stored or played.
        RecordOutcome(run, test, place.gridRow, place.gridColumn, outcome::displayOnly, 0,
                      std::string_view(stored).substr(0, kCellWidth));
    }
}

}  // namespace horvil
