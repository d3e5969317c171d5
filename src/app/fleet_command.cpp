#include "app/fleet_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "app/fleet_progress.h"
#include "app/machine_command.h"
#include "app/summary_command.h"

namespace horvil::app {

namespace {

namespace fs = std::filesystem;

// How often the bar's elapsed time is redrawn while no machine starts or ends.
constexpr auto kRedrawPause = std::chrono::milliseconds(250);

// The program that runs each machine: this one.
std::optional<std::string> ThisProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return self.string();
}

// SIGCHLD held back for the time of the fleet, so that the end of a machine
// wakes the waiting loop (sigtimedwait) and none is missed between a look and
// the wait; ignoring it would let the kernel reap the machines unseen.
class ChildSignals {
public:
    ChildSignals() {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigemptyset(&standard.sa_mask);
        ::sigaction(SIGCHLD, &standard, &previous_);
        ::sigemptyset(&childEnded_);
        ::sigaddset(&childEnded_, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &childEnded_, &before_);
    }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;
    ~ChildSignals() {
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
        ::sigaction(SIGCHLD, &previous_, nullptr);
    }

    // The mask before the fleet: what each machine's run starts with.
    const sigset_t& before() const { return before_; }

    // True when a child ended (or a signal came) within `pause`.
    bool WaitForOne(std::chrono::milliseconds pause) const {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause);
        const timespec limit{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(pause - seconds).count())};
        return ::sigtimedwait(&childEnded_, nullptr, &limit) >= 0 || errno != EAGAIN;
    }

private:
    sigset_t childEnded_{};
    sigset_t before_{};
    struct sigaction previous_ {};
};

}  // namespace

fs::path MachinesFolderOf(const fs::path& fleetFile, const std::string& machinesOption) {
    if (!machinesOption.empty()) {
        return machinesOption;
    }
    fs::path folder = fleetFile;
    folder.replace_extension(".d");
    return folder;
}

void PrintFleetOutcomes(const std::vector<FleetOutcome>& outcomes, std::ostream& out) {
    std::size_t nameWidth = 7;
    std::size_t profileWidth = 7;
    for (const auto& outcome : outcomes) {
        nameWidth = std::max(nameWidth, outcome.name.size());
        profileWidth = std::max(profileWidth, outcome.profile.size());
    }
    out << std::left << std::setw(static_cast<int>(nameWidth) + 2) << "machine"
        << std::setw(static_cast<int>(profileWidth) + 2) << "profile" << std::setw(6) << "exit"
        << std::setw(10) << "category"
        << "result\n";
    std::size_t completed = 0;
    for (const auto& outcome : outcomes) {
        out << std::setw(static_cast<int>(nameWidth) + 2) << outcome.name
            << std::setw(static_cast<int>(profileWidth) + 2) << outcome.profile << std::setw(6)
            << (outcome.exitStatus < 0 ? std::string("-") : std::to_string(outcome.exitStatus))
            << std::setw(10) << (outcome.category.empty() ? std::string("-") : outcome.category)
            << outcome.ending << "\n";
        if (outcome.exitStatus == exitcode::normal) {
            ++completed;
        }
    }
    out << outcomes.size() << " machines: " << completed << " completed, "
        << outcomes.size() - completed << " failed\n";
}

int FleetCommand(const PcCommand& command) {
    auto read = ReadFleetFile(command.fleetFile);
    if (!read) {
        std::cerr << "horvil-pc: " << read.error().text() << "\n";
        return exitcode::commandLine;
    }
    const Fleet& fleet = read.value();
    const auto program = ThisProgram();
    if (!program) {
        std::cerr << "horvil-pc: cannot find this program's own file to run the machines\n";
        return exitcode::machineUnusable;
    }
    const FleetPlaces places{MachinesFolderOf(command.fleetFile, command.machinesFolder), *program};
    std::error_code error;
    fs::create_directories(fleet.resultsFolder, error);
    if (!fs::is_directory(fleet.resultsFolder, error)) {
        std::cerr << "horvil-pc: cannot make the results folder " << fleet.resultsFolder.string()
                  << "\n";
        return exitcode::machineUnusable;
    }
    fs::create_directories(places.machines, error);
    if (!fs::is_directory(places.machines, error)) {
        std::cerr << "horvil-pc: cannot make the machines folder " << places.machines.string()
                  << "\n";
        return exitcode::machineUnusable;
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = command.jobs > 0 ? static_cast<std::size_t>(command.jobs) : cores;
    const std::size_t count = fleet.machines.size();
    std::vector<FleetOutcome> outcomes(count);
    // Each machine is made, then run, in the fleet's order. The next
    // machines are made while others run (as many ahead as run at once), so
    // that a run never waits for its machine's making.
    enum class Stage { waiting, making, made, notMade, ran };
    std::vector<Stage> stages(count, Stage::waiting);
    FleetProgress progress(std::cout, ::isatty(STDOUT_FILENO) != 0, count);
    const ChildSignals signals;
    std::map<pid_t, std::size_t> making;
    std::map<pid_t, std::pair<std::size_t, MachineProcess>> running;
    std::size_t nextToMake = 0;
    std::size_t nextToRun = 0;
    while (nextToRun < count || !running.empty() || !making.empty()) {
        while (nextToMake < count && nextToMake < nextToRun + jobs) {
            const std::size_t index = nextToMake++;
            const FleetMachine& machine = fleet.machines[index];
            const auto maker = StartMakingFleetMachine(machine, fleet, places);
            if (!maker) {
                std::cerr << "horvil-pc: " << machine.name
                          << ": cannot start its making: " << std::strerror(errno) << "\n";
                stages[index] = Stage::notMade;
                outcomes[index] = FleetMachineNotRun(machine, "could not be made");
                continue;
            }
            stages[index] = Stage::making;
            making.emplace(*maker, index);
        }
        while (nextToRun < nextToMake && running.size() < jobs &&
               stages[nextToRun] != Stage::making) {
            const std::size_t index = nextToRun++;
            const FleetMachine& machine = fleet.machines[index];
            progress.Started(machine.name);
            if (stages[index] == Stage::notMade) {
                progress.Ended(machine.name, false, outcomes[index].ending);
                continue;
            }
            stages[index] = Stage::ran;
            auto process = StartFleetMachine(machine, places, signals.before());
            if (!process) {
                std::cerr << "horvil-pc: " << machine.name
                          << ": cannot start its process: " << std::strerror(errno) << "\n";
                outcomes[index] = FleetMachineNotRun(machine, "could not be started");
                progress.Ended(machine.name, false, outcomes[index].ending);
                continue;
            }
            const pid_t id = process->id();
            running.emplace(id, std::make_pair(index, std::move(*process)));
        }
        bool ended = false;
        for (;;) {
            int status = 0;
            const pid_t child = ::waitpid(-1, &status, WNOHANG);
            if (child < 0 && errno == ECHILD) {
                // Nothing left to wait for: what still counts as making or
                // running was taken away unseen.
                for (auto& [id, index] : making) {
                    stages[index] = Stage::notMade;
                    outcomes[index] = FleetMachineNotRun(fleet.machines[index], "lost its process");
                }
                making.clear();
                for (auto& [id, entry] : running) {
                    const FleetMachine& machine = fleet.machines[entry.first];
                    outcomes[entry.first] = FleetMachineNotRun(machine, "lost its process");
                    progress.Ended(machine.name, false, outcomes[entry.first].ending);
                }
                running.clear();
            }
            if (child <= 0) {
                break;
            }
            ended = true;
            if (const auto maker = making.find(child); maker != making.end()) {
                const std::size_t index = maker->second;
                making.erase(maker);
                if (FleetMachineMade(status)) {
                    stages[index] = Stage::made;
                } else {
                    stages[index] = Stage::notMade;
                    outcomes[index] =
                        FleetMachineNotRun(fleet.machines[index], "could not be made");
                }
                continue;
            }
            const auto found = running.find(child);
            if (found == running.end()) {
                continue;
            }
            const std::size_t index = found->second.first;
            FleetOutcome& outcome = outcomes[index];
            outcome =
                EndOfFleetMachine(fleet.machines[index], places, found->second.second, status);
            running.erase(found);
            progress.Ended(outcome.name, outcome.exitStatus == exitcode::normal, outcome.ending);
        }
        if (!ended && (!running.empty() || !making.empty()) && !signals.WaitForOne(kRedrawPause)) {
            progress.Tick();
        }
    }
    progress.Finish();
    PrintFleetOutcomes(outcomes, std::cout);
    // The shared folder as a summary: what every machine left there. A
    // summary that cannot be made says why on standard error; the fleet's
    // status stays its machines'.
    SummarizeResults({fleet.resultsFolder, {}, {}, {}}, std::cout, std::cerr);
    for (const auto& outcome : outcomes) {
        if (outcome.exitStatus != exitcode::normal) {
            return exitcode::incomplete;
        }
    }
    return exitcode::normal;
}

}  // namespace horvil::app
