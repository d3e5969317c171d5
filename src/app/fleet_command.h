// `horvil-pc fleet FLEET.toml [-j N] [--machines DIR]`: the machines of a
// fleet file made where they do not exist yet, each run headless on virtual
// time in a child process of its own (this same program, `run --headless`),
// N at once, with a progress display, and a result for each machine at the
// end. A failed machine does not stop the others.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/fleet_file.h"
#include "app/pc_command_line.h"

namespace horvil::app {

// How one machine of the fleet ended.
struct FleetOutcome {
    std::string name;
    std::string profile;
    int exitStatus = 0;    // of its `run`; -1 when it never ran or was killed
    std::string category;  // "Two" and so on, when the machine showed one
    std::string ending;    // what ended it, in words
};

// The machine directories of a fleet: --machines, or FLEET.d beside the file.
std::filesystem::path MachinesFolderOf(const std::filesystem::path& fleetFile,
                                       const std::string& machinesOption);

// The category a machine's last screen names ("Category Two" in its final
// box), or empty.
std::string CategoryOnScreen(const std::string& screen);

// Replaces (or adds) the Site line of a Horvil.Ini text, keeping its line ends.
std::string WithSiteLine(const std::string& settings, const std::string& site);

// The table of outcomes with its totals.
void PrintFleetOutcomes(const std::vector<FleetOutcome>& outcomes, std::ostream& out);

// Carries out `fleet`; exit 0 only when every machine's run exited 0, 1 when
// one did not, 2 for a fleet file or command line at fault.
int FleetCommand(const PcCommand& command);

}  // namespace horvil::app
