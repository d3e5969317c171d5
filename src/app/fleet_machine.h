// One machine of a fleet, from its making to its outcome, in two processes
// forked from the fleet's. The first makes the machine where the directory
// does not exist yet (whole or not at all: directory_in_making.h) and ends;
// the fleet makes the next machines so while others run, and their waits
// for the disk leave the processor to the runs. The second becomes the
// machine's run (this same program, `run --headless` on virtual time), its
// output in a log beside the directory. The fleet's own process only starts,
// waits and reads the ends. It must have no other threads when it starts a
// process.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/fleet_file.h"
#include "app/fleet_process.h"

namespace horvil::app {

// How one machine of the fleet ended.
struct FleetOutcome {
    std::string name;
    std::string profile;
    int exitStatus = 0;    // of its `run`; -1 when it never ran or was killed
    std::string category;  // "Two" and so on, when the machine showed one
    std::string ending;    // what ended it, in words
};

// Where the fleet's machines are and what runs them.
struct FleetPlaces {
    std::filesystem::path machines;  // the folder of the machine directories
    std::string program;             // the program that runs each machine: this one
};

// The category a machine's last screen names ("Category Two" in its final
// box), or empty.
std::string CategoryOnScreen(const std::string& screen);

// Replaces (or adds) the Site line of a Horvil.Ini text, keeping its line ends.
std::string WithSiteLine(const std::string& settings, const std::string& site);

// Starts the process that makes the machine where it is missing; none when
// no process could be started.
std::optional<MachineProcess> StartMakingFleetMachine(const FleetMachine& machine,
                                                      const Fleet& fleet,
                                                      const FleetPlaces& places);

// True when the making process left the machine made: by its word, or
// without one by its end (`waitStatus`, when it ended).
bool FleetMachineMade(const MachineProcess& making, std::optional<int> waitStatus);

// Starts the run of the machine made; `runSignals` is the signal mask it
// starts with. None when no process could be started.
std::optional<MachineProcess> StartFleetMachine(const FleetMachine& machine,
                                                const FleetPlaces& places,
                                                const sigset_t& runSignals);

// The outcome of the machine whose process ended with `waitStatus`.
FleetOutcome EndOfFleetMachine(const FleetMachine& machine, const FleetPlaces& places,
                               MachineProcess& process, int waitStatus);

// The outcome of the machine whose run said it ended, before its process
// did; none while it has not said so.
std::optional<FleetOutcome> SaidEndOfFleetMachine(const FleetMachine& machine,
                                                  const FleetPlaces& places,
                                                  const MachineProcess& process);

// The outcome of a machine whose process could not be started, or was lost.
FleetOutcome FleetMachineNotRun(const FleetMachine& machine, const std::string& ending);

}  // namespace horvil::app
