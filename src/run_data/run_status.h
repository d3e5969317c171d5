// The run's shared flags, read and set by the tests, the screen toolkit, the
// results writers and the finish.
#pragma once

#include "run_data/shown_clock_values.h"

namespace horvil {

struct RunStatus {
    bool testsIncomplete = false;  // a test was skipped or the run stopped early
    bool outcomeRecorded = false;  // an outcome tone just sounded: the next prompt stays silent
    bool resultsNotSaved = false;  // the results database could not be written
    bool gridShown = false;        // the results grid is on screen: key waits refresh the clocks
    bool savingLeftover = false;   // storing the report of an earlier, unfinished run
    bool testingFinished = false;  // every test has been applied
    ShownClockValues shownClocks;  // what the grid's clock cells show, to skip reprinting it

    friend bool operator==(const RunStatus&, const RunStatus&) = default;
};

}  // namespace horvil
