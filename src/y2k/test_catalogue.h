// The eleven tests: where each outcome is shown and stored; recording an
// outcome; the category rule; the final screen of every run.
#pragma once

#include <string_view>

#include "run_data/run_record.h"
#include "run/run.h"
#include "run_data/outcome_tables.h"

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

// The last screen of a run: ends in `RestartMachine` or `EndProgram`;
// returns only when a restart did not take place.
void ShowFinalScreen(Run& run);

}  // namespace horvil
