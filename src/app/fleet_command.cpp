#include "app/fleet_command.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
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
#include <vector>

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

// SIGCHLD held back for the time of the fleet and read from a descriptor
// (signalfd), so that the end of a process wakes the waiting loop (poll)
// along with the words on the processes' pipes, and none is missed between
// a look and the wait; ignoring it would let the kernel reap the machines
// unseen.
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
        fd_ = ::signalfd(-1, &childEnded_, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;
    ~ChildSignals() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
        ::sigaction(SIGCHLD, &previous_, nullptr);
    }

    // The mask before the fleet: what each machine's run starts with.
    const sigset_t& before() const { return before_; }

    // Waits up to `pause` for a child's end or a word on one of `reports`;
    // false when nothing came.
    bool Wait(std::vector<pollfd>& reports, std::chrono::milliseconds pause) const {
        reports.push_back({fd_, POLLIN, 0});
        const int ready = ::poll(reports.data(), reports.size(), static_cast<int>(pause.count()));
        // What has come is read by the loop (waitpid); the signals are only
        // the wake-up.
        signalfd_siginfo drained[8];
        while (fd_ >= 0 && ::read(fd_, drained, sizeof drained) > 0) {
        }
        return ready != 0;
    }

private:
    sigset_t childEnded_{};
    sigset_t before_{};
    struct sigaction previous_ {};
    int fd_ = -1;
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
    // The processes not yet reaped. One whose word came is done (its
    // machine made, or its run's outcome known): it no longer counts
    // against -j, and is only waited for.
    struct Child {
        std::size_t index;
        bool run;  // a run, else a making
        MachineProcess process;
        bool done = false;
    };
    std::map<pid_t, Child> children;
    std::size_t runs = 0;
    // What the word or the end of a child tells; `waitStatus` when it ended.
    auto settle = [&](Child& child, std::optional<int> waitStatus) {
        if (child.done) {
            return;
        }
        const FleetMachine& machine = fleet.machines[child.index];
        FleetOutcome& outcome = outcomes[child.index];
        if (!child.run) {
            if (!waitStatus && !child.process.word()) {
                return;
            }
            child.done = true;
            if (FleetMachineMade(child.process, waitStatus)) {
                stages[child.index] = Stage::made;
            } else {
                stages[child.index] = Stage::notMade;
                outcome = FleetMachineNotRun(machine, "could not be made");
            }
            return;
        }
        if (waitStatus) {
            outcome = EndOfFleetMachine(machine, places, child.process, *waitStatus);
        } else if (auto said = SaidEndOfFleetMachine(machine, places, child.process)) {
            outcome = std::move(*said);
        } else {
            return;
        }
        child.done = true;
        --runs;
        progress.Ended(outcome.name, outcome.exitStatus == exitcode::normal, outcome.ending);
    };
    std::size_t nextToMake = 0;
    std::size_t nextToRun = 0;
    while (nextToRun < count || !children.empty()) {
        while (nextToMake < count && nextToMake < nextToRun + jobs) {
            const std::size_t index = nextToMake++;
            const FleetMachine& machine = fleet.machines[index];
            auto maker = StartMakingFleetMachine(machine, fleet, places);
            if (!maker) {
                std::cerr << "horvil-pc: " << machine.name
                          << ": cannot start its making: " << std::strerror(errno) << "\n";
                stages[index] = Stage::notMade;
                outcomes[index] = FleetMachineNotRun(machine, "could not be made");
                continue;
            }
            stages[index] = Stage::making;
            const pid_t id = maker->id();
            children.emplace(id, Child{index, false, std::move(*maker)});
        }
        while (nextToRun < nextToMake && runs < jobs && stages[nextToRun] != Stage::making) {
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
            ++runs;
            const pid_t id = process->id();
            children.emplace(id, Child{index, true, std::move(*process)});
        }
        bool changed = false;
        for (auto& [id, child] : children) {
            if (!child.done && child.process.report() >= 0 && child.process.Listen()) {
                settle(child, std::nullopt);
                changed = changed || child.done;
            }
        }
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(-1, &status, WNOHANG);
            if (ended < 0 && errno == ECHILD) {
                // Nothing left to wait for: what is not done yet was taken
                // away unseen.
                for (auto& [id, child] : children) {
                    if (child.done) {
                        continue;
                    }
                    const FleetMachine& machine = fleet.machines[child.index];
                    if (child.run) {
                        outcomes[child.index] = FleetMachineNotRun(machine, "lost its process");
                        progress.Ended(machine.name, false, outcomes[child.index].ending);
                        --runs;
                    } else {
                        stages[child.index] = Stage::notMade;
                        outcomes[child.index] = FleetMachineNotRun(machine, "lost its process");
                    }
                }
                children.clear();
                changed = true;
            }
            if (ended <= 0) {
                break;
            }
            const auto found = children.find(ended);
            if (found == children.end()) {
                continue;
            }
            settle(found->second, status);
            children.erase(found);
            changed = true;
        }
        if (changed || children.empty()) {
            continue;
        }
        std::vector<pollfd> reports;
        for (const auto& [id, child] : children) {
            if (!child.done && child.process.report() >= 0) {
                reports.push_back({child.process.report(), POLLIN, 0});
            }
        }
        if (!signals.Wait(reports, kRedrawPause)) {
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
