// The eleven tests: where each outcome is shown and stored; recording an
// outcome; the category rule; the final screen of every run.
#pragma once

#include <string_view>

#include "run/run.h"
#include "run_data/outcome_tables.h"
#include "run_data/run_record.h"

namespace horvil {

inline constexpr int kTestCount = 11;

struct TestPlace {
    int gridRow = 0;
    int gridColumn = 0;
    int recordField = 0;
};

// Where test `test` (1 to 11) is shown and stored.
TestPlace PlaceOfTest(int test);

// Fills the outcome labels and the rollover table.
void FillOutcomeTables(OutcomeLabels& labels, RolloverTable& rollovers);

// Marks the grid cell, counts, sounds and stores one outcome. A field of 0
// only displays; code 5 shows `displayText`.
void RecordOutcome(Run& run, int test, int row, int column, int code, int recordField,
                   std::string_view displayText = {});

// The category number 1 to 6.
int ComputeCategory(const OutcomeCounts& counts, const RunRecord& record);
// "One" to "Six".
std::string_view CategoryName(int category);

// The exit status of a run that ends now, by its own finish flag: 0 when the
// flag says "Complete" and the results were saved (or were not to be saved),
// 1 when it says "Incomplete" or the results database could not be written.
// A skipped test leaves the flag "Complete": the run exits 0, category Five.
int RunExitStatus(const Run& run);

// The last screen of a run: ends in `RestartMachine` or `EndProgram` with
// `RunExitStatus`; returns only when a restart did not take place.
void ShowFinalScreen(Run& run);

}  // namespace horvil
