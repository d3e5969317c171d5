// One program start of the system: the machine it runs on and every record
// of the run. A restart of the machine makes a new program start and a new
// `Run`; nothing of a run lives outside this object.
#pragma once

#include <string>

#include "platform/pc.h"
#include "run/run_log.h"
#include "run_data/clock_stamp.h"
#include "run_data/outcome_tables.h"
#include "run_data/report_file_names.h"
#include "run_data/run_locations.h"
#include "run_data/run_options.h"
#include "run_data/run_record.h"
#include "run_data/run_status.h"

namespace horvil {

// The operator's four login values, kept between repetitions of the form.
struct LoginValues {
    std::string installationName;
    std::string operatorName;
    std::string operatorPhone;
    std::string machineIdentifier;
};

struct Run {
    explicit Run(platform::Pc& machine) : pc(machine) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    platform::Pc& pc;

    RunOptions options;
    RunLocations locations;
    ReportFileNames reportNames;
    RunRecord record;
    RunStatus status;
    OutcomeLabels outcomeLabels;
    OutcomeCounts outcomeCounts;
    RolloverTable rollovers;
    RunLog log;

    // The actual date and time while the clocks hold test values: taken from
    // the chip at "Saving the initial date and time", advanced by the tick.
    ClockStamp actualTime;
    bool actualTimeTaken = false;
    int elapsedSeconds = 0;  // timer ticks since the timer started

    std::string restartMarker;  // the environment variable Y2KXORG
    int startMode = 0;    // 0 normal, 1 copied for an extra restart, 2 leftover, 3 named reports
    std::string lastKey;  // the last answer of a question step
    bool waitAborted = false;   // Escape in a wait loop of the rollover or restart test
    std::string resultMessage;  // the transient report's name, then the stored report's
    // What kept the results from being saved ("Could not write
    // C:\Y2K\Horvil.Dat to save the test results"), for the last screen.
    std::string resultsFailure;
    // The transfer file this start wrote for a restart it has not made yet:
    // a run that ends before the restart deletes it, or every later start
    // would take it for a restart's data and never test again.
    std::string restartTransferFile;
    LoginValues login;
};

}  // namespace horvil
