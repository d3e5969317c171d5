// The machine of a scenario: made and given the program files with
// horvil-pc's own commands, the scenario's files and diskette put on it, and
// its runs carried out by the run procedure of `horvil-pc run` and `boot`;
// and the host file of a DOS path on it, for the checks afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include "app/run_procedure.h"
#include "platform/result.h"
#include "platform/sim/time/time_base.h"
#include "scenario.h"

namespace horvil::scenarios {

struct ScenarioMachine {
    std::filesystem::path machine;  // the machine directory
    std::filesystem::path network;  // the host folder of the network drive
    std::filesystem::path screen;   // the screen file every run writes
    // C:\AUTOEXEC.BAT as the machine was made with it; nothing without one.
    std::optional<std::string> ownAutoexec;
    sim::MachineTime madeAt{0};  // the machine's time when it was made ready
};

// Makes the machine of `scenario` in `folder` (empty, the test's own) and
// puts on it what the scenario names; the machine, or why it is not made.
platform::TextResult<ScenarioMachine> MakeScenarioMachine(const Scenario& scenario,
                                                          const std::filesystem::path& folder);

// `run` of `scenario` on its machine, as `horvil-pc run` (or `boot`) carries
// it out with --headless --virtual-time, the run's key script and the
// machine's screen file.
app::MachineRun RunScenario(const ScenarioMachine& machine, const Scenario& scenario,
                            const ScenarioRun& run);

// The host file of a DOS path on the machine, names matched without regard
// to case (a rename may leave another spelling); nothing when there is none.
std::optional<std::filesystem::path> HostPathOf(const ScenarioMachine& machine,
                                                std::string_view dosPath);

}  // namespace horvil::scenarios
