#include "app/fleet_machine.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "app/fleet_run_end.h"
#include "app/machine_command.h"
#include "app/pc_command_line.h"
#include "platform/sim/machine/directory_in_making.h"
#include "platform/sim/machine/machine_directory.h"

namespace horvil::app {

namespace {

namespace fs = std::filesystem;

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

// The paths of one machine of the fleet.
struct MachinePlace {
    fs::path directory;
    fs::path log;     // the child's standard output and error
    fs::path screen;  // its last screen
};

MachinePlace PlaceOf(const fs::path& machines, const std::string& name) {
    return {machines / name, machines / (name + ".log"), machines / (name + ".screen.txt")};
}

// Writes the Site line into the C:\Y2K settings file of the machine being
// made at `machine`.
platform::TextStatus SetSite(const fs::path& machine, const std::string& site) {
    const fs::path folder = sim::MachineDirectory(machine).driveFolder('C') / "Y2K";
    fs::path settings = folder / "Horvil.Ini";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (Lower(entry.path().filename().string()) == kSettingsFile) {
            settings = entry.path();
        }
    }
    if (const platform::TextStatus written =
            sim::WriteUnflushedFile(settings, WithSiteLine(ReadText(settings), site));
        !written) {
        return platform::ErrorText(written.error().text() + " (the site settings)");
    }
    return {};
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
    // The site goes into the directory before it is put in place: a machine
    // under its name has its site.
    std::function<platform::TextStatus(const fs::path&)> finishing;
    if (machine.site) {
        finishing = [&site = *machine.site](const fs::path& made) { return SetSite(made, site); };
    }
    return CreateMachineCommand(create, finishing) == exitcode::normal;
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

// The exit status of a run's process that stopped before the run: the
// parent goes by what the pipe says.
constexpr int kStoppedBeforeRun = 127;
// The exit status of a making process that made the machine, and of one
// that did not (its reason on the fleet's standard error).
constexpr int kMade = 0;
constexpr int kNotMade = 1;

// Points standard input at /dev/null and standard output and error into
// `log`; false (the reason on standard error) when it cannot.
bool RedirectInto(const fs::path& log) {
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        std::cerr << "horvil-pc: cannot open " << (input < 0 ? "/dev/null" : log.string()) << ": "
                  << std::strerror(errno) << "\n";
        return false;
    }
    // dup2 leaves the copies open across exec; the originals close there.
    return ::dup2(input, STDIN_FILENO) >= 0 && ::dup2(output, STDOUT_FILENO) >= 0 &&
           ::dup2(output, STDERR_FILENO) >= 0;
}

// In the making process: makes the machine; its exit status.
int MakeMachine(const FleetMachine& machine, const Fleet& fleet, const FleetPlaces& places) {
    const MachinePlace place = PlaceOf(places.machines, machine.name);
    try {
        return EnsureMachine(machine, place.directory, fleet) ? kMade : kNotMade;
    } catch (const std::exception& failure) {
        std::cerr << "horvil-pc: " << machine.name << ": " << failure.what() << "\n";
    }
    return kNotMade;
}

// In the run's process: becomes the machine's run. Returns only when that
// failed.
void BecomeRun(const FleetMachine& machine, const FleetPlaces& places, const sigset_t& runSignals) {
    const MachinePlace place = PlaceOf(places.machines, machine.name);
    std::error_code error;
    fs::remove(place.screen, error);
    const std::vector<std::string> arguments = RunArguments(places.program, machine, place);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (!RedirectInto(place.log)) {
        return;
    }
    ::sigprocmask(SIG_SETMASK, &runSignals, nullptr);
    ::execv(argv[0], argv.data());
    // Into the machine's log: standard error is that already.
    std::cerr << "horvil-pc: cannot start " << places.program << ": " << std::strerror(errno)
              << "\n";
}

}  // namespace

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

namespace {

// Forks a process that can say a word to the fleet on a pipe of its own:
// `child` runs in it with the pipe's write end and gives its exit status;
// the fleet keeps the read end. None when there is no pipe or no process.
template <typename Child>
std::optional<MachineProcess> ForkSayingToFleet(Child child) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    // Nothing of the fleet's own output waits in a buffer the copy would
    // inherit.
    std::cout.flush();
    std::cerr.flush();
    const pid_t process = ::fork();
    if (process < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (process == 0) {
        ::close(ends[0]);
        ::_exit(child(ends[1]));
    }
    ::close(ends[1]);
    return MachineProcess(process, ends[0]);
}

}  // namespace

std::optional<MachineProcess> StartMakingFleetMachine(const FleetMachine& machine,
                                                      const Fleet& fleet,
                                                      const FleetPlaces& places) {
    return ForkSayingToFleet([&](int fleetEnd) {
        const int status = MakeMachine(machine, fleet, places);
        std::cerr.flush();
        // A word the pipe cannot take leaves the exit status to go by.
        static_cast<void>(SayToFleet(fleetEnd, fleetword::making, status));
        return status;
    });
}

bool FleetMachineMade(const MachineProcess& making, std::optional<int> waitStatus) {
    if (const auto word = making.word(); word && word->what == fleetword::making) {
        return word->status == kMade;
    }
    return waitStatus && WIFEXITED(*waitStatus) && WEXITSTATUS(*waitStatus) == kMade;
}

std::optional<MachineProcess> StartFleetMachine(const FleetMachine& machine,
                                                const FleetPlaces& places,
                                                const sigset_t& runSignals) {
    return ForkSayingToFleet([&](int fleetEnd) {
        // A copy of the write end that the run keeps to say its end on.
        const int kept = ::fcntl(fleetEnd, F_DUPFD, STDERR_FILENO + 1);
        if (kept >= 0) {
            ::setenv(kRunEndVariable, std::to_string(kept).c_str(), 1);
        }
        BecomeRun(machine, places, runSignals);
        // A word the pipe cannot take leaves the fleet exit status 127 to go by.
        static_cast<void>(SayToFleet(fleetEnd, fleetword::notStarted, 0));
        return kStoppedBeforeRun;
    });
}

FleetOutcome FleetMachineNotRun(const FleetMachine& machine, const std::string& ending) {
    return {machine.name, machine.profile, -1, {}, ending};
}

std::optional<FleetOutcome> SaidEndOfFleetMachine(const FleetMachine& machine,
                                                  const FleetPlaces& places,
                                                  const MachineProcess& process) {
    const auto word = process.word();
    if (!word || word->what != fleetword::ranTo) {
        return std::nullopt;
    }
    FleetOutcome outcome = FleetMachineNotRun(machine, EndingOf(word->status));
    outcome.exitStatus = word->status;
    outcome.category = CategoryOnScreen(ReadText(PlaceOf(places.machines, machine.name).screen));
    return outcome;
}

FleetOutcome EndOfFleetMachine(const FleetMachine& machine, const FleetPlaces& places,
                               MachineProcess& process, int waitStatus) {
    FleetOutcome outcome = FleetMachineNotRun(machine, process.TakeStop());
    if (!outcome.ending.empty()) {
        return outcome;
    }
    if (WIFEXITED(waitStatus)) {
        outcome.exitStatus = WEXITSTATUS(waitStatus);
        outcome.ending = EndingOf(outcome.exitStatus);
    } else {
        outcome.ending = "killed by signal " + std::to_string(WTERMSIG(waitStatus));
    }
    outcome.category = CategoryOnScreen(ReadText(PlaceOf(places.machines, machine.name).screen));
    return outcome;
}

}  // namespace horvil::app
