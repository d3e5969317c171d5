#include "app/fleet_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "app/fleet_progress.h"
#include "app/machine_command.h"
#include "app/summary_command.h"
#include "platform/sim/machine/machine_directory.h"

extern char** environ;

namespace horvil::app {

namespace {

namespace fs = std::filesystem;

constexpr auto kPollPause = std::chrono::milliseconds(50);
constexpr int kPollsPerRedraw = 5;
constexpr std::string_view kSettingsFile = "horvil.ini";
constexpr std::string_view kSiteKey = "Site=";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// What a machine's run exit status means, in words.
std::string EndingOf(int exitStatus) {
    switch (exitStatus) {
        case exitcode::normal:
            return "completed";
        case exitcode::incomplete:
            return "incomplete or terminated";
        case exitcode::commandLine:
            return "command line refused";
        case exitcode::scriptFailed:
            return "key script failed";
        case exitcode::machineUnusable:
            return "machine unusable";
        default:
            return "exit status " + std::to_string(exitStatus);
    }
}

// The program that runs each machine: this one.
std::optional<std::string> ThisProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return self.string();
}

// The paths of one machine of the fleet.
struct MachinePlace {
    fs::path directory;
    fs::path log;     // the child's standard output and error
    fs::path screen;  // its last screen
};

MachinePlace PlaceOf(const fs::path& machines, const std::string& name) {
    return {machines / name, machines / (name + ".log"), machines / (name + ".screen.txt")};
}

// Writes the Site line into the new machine's C:\Y2K settings file.
bool SetSite(const fs::path& machine, const std::string& site) {
    const fs::path folder = sim::MachineDirectory(machine).driveFolder('C') / "Y2K";
    fs::path settings = folder / "Horvil.Ini";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (Lower(entry.path().filename().string()) == kSettingsFile) {
            settings = entry.path();
        }
    }
    return static_cast<bool>(
        sim::ReplaceFileAtomically(settings, WithSiteLine(ReadText(settings), site)));
}

// Makes the machine when its directory does not exist; false (the reason on
// standard error) when it cannot be made.
bool EnsureMachine(const FleetMachine& machine, const fs::path& directory, const Fleet& fleet) {
    std::error_code error;
    if (fs::exists(directory, error)) {
        return true;
    }
    PcCommand create;
    create.kind = PcCommand::Kind::create;
    create.machine = directory.string();
    create.profile = machine.profile;
    create.date = machine.date;
    create.time = machine.time;
    if (machine.rom) {
        create.biosRom = fs::absolute(*machine.rom).string();
    }
    create.maps.push_back({fleet.resultsDrive, fs::absolute(fleet.resultsFolder).string()});
    if (CreateMachineCommand(create) != exitcode::normal) {
        return false;
    }
    if (machine.site && !SetSite(directory, *machine.site)) {
        std::cerr << "horvil-pc: " << machine.name << ": cannot write the site settings\n";
        return false;
    }
    return true;
}

std::vector<std::string> RunArguments(const std::string& program, const FleetMachine& machine,
                                      const MachinePlace& place) {
    std::vector<std::string> arguments = {
        program,          "run",      place.directory.string(), "--headless",
        "--virtual-time", "--screen", place.screen.string()};
    if (machine.keys) {
        arguments.push_back("--keys");
        arguments.push_back(machine.keys->string());
    }
    if (!machine.options.empty()) {
        arguments.push_back("--");
        arguments.push_back(machine.options);
    }
    return arguments;
}

// Starts `arguments` with standard input from /dev/null and standard output
// and error into `log`; the child's process id, or none.
std::optional<pid_t> Spawn(const std::vector<std::string>& arguments, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return std::nullopt;
    }
    return child;
}

}  // namespace

fs::path MachinesFolderOf(const fs::path& fleetFile, const std::string& machinesOption) {
    if (!machinesOption.empty()) {
        return machinesOption;
    }
    fs::path folder = fleetFile;
    folder.replace_extension(".d");
    return folder;
}

std::string CategoryOnScreen(const std::string& screen) {
    static constexpr std::string_view kMarker = ">>>>>  Category ";
    const auto at = screen.find(kMarker);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + kMarker.size();
    const auto end = screen.find(' ', start);
    return screen.substr(start, end == std::string::npos ? end : end - start);
}

std::string WithSiteLine(const std::string& settings, const std::string& site) {
    std::string result;
    bool replaced = false;
    std::size_t at = 0;
    while (at < settings.size()) {
        std::size_t end = settings.find('\n', at);
        end = end == std::string::npos ? settings.size() : end + 1;
        const std::string line = settings.substr(at, end - at);
        if (!replaced && line.rfind(kSiteKey, 0) == 0) {
            const bool crlf = line.size() >= 2 && line.substr(line.size() - 2) == "\r\n";
            const bool lf = !crlf && !line.empty() && line.back() == '\n';
            result += std::string(kSiteKey) + site + (crlf ? "\r\n" : lf ? "\n" : "");
            replaced = true;
        } else {
            result += line;
        }
        at = end;
    }
    if (!replaced) {
        if (!result.empty() && result.back() != '\n') {
            result += "\r\n";
        }
        result += std::string(kSiteKey) + site + "\r\n";
    }
    return result;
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
    const fs::path machines = MachinesFolderOf(command.fleetFile, command.machinesFolder);
    std::error_code error;
    fs::create_directories(fleet.resultsFolder, error);
    if (!fs::is_directory(fleet.resultsFolder, error)) {
        std::cerr << "horvil-pc: cannot make the results folder " << fleet.resultsFolder.string()
                  << "\n";
        return exitcode::machineUnusable;
    }
    fs::create_directories(machines, error);
    if (!fs::is_directory(machines, error)) {
        std::cerr << "horvil-pc: cannot make the machines folder " << machines.string() << "\n";
        return exitcode::machineUnusable;
    }

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs = command.jobs > 0 ? static_cast<std::size_t>(command.jobs) : cores;
    std::vector<FleetOutcome> outcomes;
    for (const auto& machine : fleet.machines) {
        outcomes.push_back({machine.name, machine.profile, -1, {}, {}});
    }
    FleetProgress progress(std::cout, ::isatty(STDOUT_FILENO) != 0, fleet.machines.size());
    std::deque<std::size_t> waiting;
    for (std::size_t i = 0; i < fleet.machines.size(); ++i) {
        waiting.push_back(i);
    }
    std::map<pid_t, std::size_t> running;
    int polls = 0;
    while (!waiting.empty() || !running.empty()) {
        while (!waiting.empty() && running.size() < jobs) {
            const std::size_t index = waiting.front();
            waiting.pop_front();
            const FleetMachine& machine = fleet.machines[index];
            const MachinePlace place = PlaceOf(machines, machine.name);
            progress.Started(machine.name);
            if (!EnsureMachine(machine, place.directory, fleet)) {
                outcomes[index].ending = "could not be made";
                progress.Ended(machine.name, false, outcomes[index].ending);
                continue;
            }
            fs::remove(place.screen, error);
            const auto child = Spawn(RunArguments(*program, machine, place), place.log);
            if (!child) {
                outcomes[index].ending = "could not be started";
                progress.Ended(machine.name, false, outcomes[index].ending);
                continue;
            }
            running[*child] = index;
        }
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended > 0 && running.count(ended)) {
            const std::size_t index = running[ended];
            running.erase(ended);
            FleetOutcome& outcome = outcomes[index];
            if (WIFEXITED(status)) {
                outcome.exitStatus = WEXITSTATUS(status);
                outcome.ending = EndingOf(outcome.exitStatus);
            } else {
                outcome.ending = "killed by signal " + std::to_string(WTERMSIG(status));
            }
            outcome.category = CategoryOnScreen(ReadText(PlaceOf(machines, outcome.name).screen));
            progress.Ended(outcome.name, outcome.exitStatus == exitcode::normal, outcome.ending);
            continue;
        }
        if (ended < 0 && running.empty()) {
            continue;
        }
        std::this_thread::sleep_for(kPollPause);
        if (++polls % kPollsPerRedraw == 0) {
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
