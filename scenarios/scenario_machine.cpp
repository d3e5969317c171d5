/*
 * Builds the simulated PC a scenario asks for, starts runs on it and finds the host file behind a
 * DOS path. MakeScenarioMachine comes first; the ScenarioMachine it returns carries the host
 * folders and the screen file that RunScenario and HostPathOf work with. Creating, installing and
 * running go through the same command functions as horvil-pc, while the diskette and the
 * scenario's files are put in directly. Building stops at the first step that reports a failure
 * and returns its text.
 */
#include "scenario_machine.h"

#include <cctype>
#include <fstream>

#include "app/machine_command.h"
#include "platform/sim/machine/machine_file.h"
#include "testing/programs/host_folders.h"

namespace horvil::scenarios {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A diskette in A:, as the machine file says it.
platform::TextStatus InsertDiskette(const fs::path& machine) {
    // The machine file is read, changed in one setting and written back, so the rest of what was
    // read goes back with it.
    auto read = sim::ReadMachineFile(machine / "machine.toml");
    if (!read) {
        return read.error();
    }
    sim::MachineFile& file = read.value();
    file.settings.drives.at('A').inserted = true;
    return sim::WriteMachineFile(machine / "machine.toml", file);
}

platform::ErrorText Failure(std::string text) {
    return platform::ErrorText(std::move(text));
}

platform::TextStatus PutFile(const ScenarioMachine& machine, const ScenarioFile& file) {
    const auto slash = file.dosPath.rfind('\\');
    if (slash == std::string::npos) {
        return Failure("no folder in " + file.dosPath);
    }
    const std::string folder = file.dosPath.substr(0, slash + 1);
    // HostPathOf wants at least three characters, so a root keeps its backslash: "C:\A.TXT" gives
    // "C:\", while "C:\DOS\A.TXT" gives "C:\DOS". The folder has to exist already, as none is
    // created here.
    auto host = HostPathOf(machine, folder.size() == 3 ? folder : folder.substr(0, slash));
    if (!host) {
        return Failure("no folder for " + file.dosPath);
    }
    std::ofstream out(*host / file.dosPath.substr(slash + 1), std::ios::binary);
    // A stream that failed to open also fails this write, so one test covers both.
    if (!(out << file.text)) {
        return Failure("cannot write " + file.dosPath);
    }
    return {};
}

}  // namespace

// The order of the steps matters: the machine must exist before a diskette, program files or
// scenario files can be put on it.
platform::TextResult<ScenarioMachine> MakeScenarioMachine(const Scenario& s,
                                                          const fs::path& folder) {
    ScenarioMachine made;
    made.machine = folder / "pc";
    made.network = folder / "net";
    made.screen = folder / "screen.txt";
    // This also creates `folder` itself when it is missing, and gives the drive mapping below a
    // folder to point to.
    fs::create_directories(made.network);

    app::PcCommand create;
    create.kind = app::PcCommand::Kind::create;
    create.machine = made.machine.string();
    create.profile = s.profile;
    create.date = s.date;
    create.time = s.time;
    create.noAutoexec = s.noAutoexec;
    if (s.networkDrive) {
        create.maps.push_back({*s.networkDrive, made.network.string()});
    }
    if (const int status = app::CreateMachineCommand(create); status != app::exitcode::normal) {
        return Failure("horvil-pc create ended with " + std::to_string(status));
    }
    // Taken before the installs and the scenario's files, so ownAutoexec is the text that creation
    // left. It stays as it was initialised when the machine has no such file.
    const fs::path autoexec = made.machine / "drives" / "C" / "AUTOEXEC.BAT";
    if (fs::exists(autoexec)) {
        made.ownAutoexec = test_support::ReadWholeFile(autoexec);
    }
    if (s.diskette) {
        if (const platform::TextStatus inserted = InsertDiskette(made.machine); !inserted) {
            return Failure("no diskette in A: " + inserted.error().text());
        }
    }
    for (const std::string& dosFolder : s.install) {
        app::PcCommand install;
        install.kind = app::PcCommand::Kind::install;
        install.machine = made.machine.string();
        install.dosDirectory = dosFolder;
        if (const int status = app::CarryOutPcCommand(install); status != app::exitcode::normal) {
            return Failure("horvil-pc install " + dosFolder + " ended with " +
                           std::to_string(status));
        }
    }
    // The scenario's files come after the installs, so where both write the same file the
    // scenario's text stands.
    for (const ScenarioFile& file : s.files) {
        if (const platform::TextStatus put = PutFile(made, file); !put) {
            return put.error();
        }
    }
    // Read at the end, so that madeAt is the machine time on record after all the steps above.
    auto read = sim::ReadMachineFile(made.machine / "machine.toml");
    if (!read) {
        return read.error();
    }
    made.madeAt = read.value().state.machineTime;
    return made;
}

// The run is a parameter of its own because earlier runs and the main run share a machine; `s`
// supplies just the folder that the keys file is relative to. The screen file has the same path
// for all runs on a machine.
app::MachineRun RunScenario(const ScenarioMachine& machine, const Scenario& s,
                            const ScenarioRun& r) {
    app::PcCommand run;
    run.kind = r.boot ? app::PcCommand::Kind::boot : app::PcCommand::Kind::run;
    run.machine = machine.machine.string();
    run.run.headless = true;
    run.run.time = app::TimeChoice::virtualTime;
    if (r.keys) {
        run.run.keysFile = (s.folder / *r.keys).string();
    }
    run.run.screenFile = machine.screen.string();
    run.run.commandTail = r.tail;
    run.run.startDirectory = r.cwd;
    run.run.environment = r.environment;
    run.run.maxBoots = r.maxBoots;
    return app::RunOnMachine(run);
}

// Walks the path one part at a time and compares names in capitals, because host names may be
// case-sensitive and DOS names are not. The result has the host's own spelling, or is empty when a
// part does not exist.
std::optional<fs::path> HostPathOf(const ScenarioMachine& machine, std::string_view dosPath) {
    if (dosPath.size() < 3 || dosPath[1] != ':') {
        return std::nullopt;
    }
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    // Letters other than A and C all lead to the network folder, whichever letter the scenario
    // mapped.
    fs::path here = (drive == 'A' || drive == 'C')
                        ? machine.machine / "drives" / std::string(1, drive)
                        : machine.network;
    std::string rest(dosPath.substr(3));
    std::size_t start = 0;
    // For "C:\dos\app.ini" the rest is 11 characters long: the parts are 0 to 3 and 4 to 11, then
    // start is 12 and the loop ends. A bare root has an empty rest, makes one pass and returns the
    // drive's folder.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('\\', start), rest.size());
        const std::string part = Upper(rest.substr(start, end - start));
        // Empty parts come from doubled or trailing backslashes and leave the position unchanged.
        if (!part.empty()) {
            std::optional<fs::path> found;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(here, error)) {
                if (Upper(entry.path().filename().string()) == part) {
                    found = entry.path();
                }
            }
            if (!found) {
                return std::nullopt;
            }
            here = *found;
        }
        start = end + 1;
    }
    return here;
}

}  // namespace horvil::scenarios
