// `horvil-pc fleet FLEET.toml [-j N] [--machines DIR]`: the machines of a
// fleet file, N at once on as many worker threads, each made where it does
// not exist yet and run in a process of its own (fleet_machine.h), with a
// progress display, and a result for each machine at the end. A failed
// machine does not stop the others.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/fleet_file.h"
#include "app/fleet_machine.h"
#include "app/pc_command_line.h"

namespace horvil::app {

// The machine directories of a fleet: --machines, or FLEET.d beside the file.
std::filesystem::path MachinesFolderOf(const std::filesystem::path& fleetFile,
                                       const std::string& machinesOption);

// The table of outcomes with its totals.
void PrintFleetOutcomes(const std::vector<FleetOutcome>& outcomes, std::ostream& out);

// Carries out `fleet`; exit 0 only when every machine's run exited 0, 1 when
// one did not, 2 for a fleet file or command line at fault.
int FleetCommand(const PcCommand& command);

}  // namespace horvil::app
