// Filling the run record: its labels, and the values of a new test.
#pragma once

#include "run_data/run_record.h"
#include "run/run.h"

namespace horvil {

void SetRunRecordLabels(RunRecord& record);
void StartNewRunRecord(Run& run);

}  // namespace horvil
