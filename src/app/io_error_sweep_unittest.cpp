// Whole runs whose K-th file operation fails with an I/O error, a full disk
// or a refused access leave nothing lost: after the run, and after each of
// the two next starts (the same run again, and a clean-up start), the
// machine's own AUTOEXEC.BAT is in place byte for byte (or there is none when
// the machine had none), the clocks read the actual time, every results
// database holds whole lines only, and a run that did not complete neither
// exits 0 nor ends without a message on its last screen.
//
// The runs: the restart test on a machine with and without an AUTOEXEC.BAT
// of its own, migration off a network drive (G), the extra restart (X) and
// the results stored on a mapped drive (M). Each faulted run goes in a child
// process of its own, side by side; the parent checks the machine directory
// the run left and gives each different state its two next starts. Faults
// that are known (another change mends them, or they are found and not
// mended yet) are listed with their reasons and counted apart.
//
// Beside the sweep, the restart test runs on a real small filesystem (a
// tmpfs, mounted when the test may) that is full as drive C: or as the
// machine directory, or read-only as drive C:.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_front_end.h"
#include "app/machine_command.h"
#include "app/machine_report.h"
#include "app/run_procedure.h"
#include "app/start_check.h"
#include "app/system_runner.h"
#include "platform/headless/key_script.h"
#include "platform/sim/machine/machine.h"
#include "platform/sim/machine/machine_file.h"
#include "screen/file_checks.h"
#include "testing/programs/child_pool.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using platform::FileError;
using test_support::ChildPool;
using test_support::LinesOf;
using test_support::Lower;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

constexpr std::string_view kProfile = "repairs-on-restart";
constexpr std::string_view kMadeDate = "1999-03-12";
constexpr std::string_view kMadeTime = "10:20:30";
constexpr std::string_view kCleanUpTail = "/CK";
constexpr std::string_view kHome = "C:\\Y2K";
constexpr int kMaxBoots = 8;
// The network drive, a folder inside the machine directory so that a copy
// of the directory is a machine of its own.
constexpr char kNetworkDrive = 'D';
constexpr std::string_view kNetworkFolder = "drives/D";

// One kind of whole run.
struct SweepRun {
    std::string_view name;
    bool noAutoexec = false;
    bool network = false;           // drive D: mapped
    bool installOnNetwork = false;  // the program files in D:\ too
    std::string_view commandFile;   // C:\Y2K\Y2Kmd.Dat (or D:\ with G), when not empty
    std::string_view tail;
    std::string_view cwd;
    std::string_view database;  // where its results database goes
};

constexpr SweepRun kRestart{"restart", false, false, false, "", "/C /Z", kHome, "C:\\Y2K"};
constexpr SweepRun kRestartNoAutoexec{
    "restart-no-autoexec", true, false, false, "", "/C /Z", kHome, "C:\\Y2K"};
constexpr SweepRun kMigrate{"migrate", false, true, true, "", "/CGZ", "D:\\", "C:\\"};
constexpr SweepRun kExtraRestart{"extra-restart", false, false, false,
                                 "/CXZ\r\n",      "",    kHome, "C:\\Y2K"};
constexpr SweepRun kMappedDrive{"mapped-drive", false, true, false, "", "/CZMD:\\", kHome, "D:\\"};

// The host folder of a drive of the machine.
fs::path DriveFolder(const fs::path& machine, char drive) {
    return machine / "drives" / std::string(1, drive);
}

// The host file or folder of a DOS path on the machine, names matched
// without regard to case (a rename may leave another spelling).
std::optional<fs::path> HostPathOf(const fs::path& machine, std::string_view dosPath) {
    fs::path here = DriveFolder(machine, dosPath[0]);
    std::stringstream rest{std::string(dosPath.substr(3))};
    for (std::string part; std::getline(rest, part, '\\');) {
        if (part.empty()) {
            continue;
        }
        std::optional<fs::path> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(here, error)) {
            if (Lower(entry.path().filename().string()) == Lower(part)) {
                found = entry.path();
            }
        }
        if (!found) {
            return std::nullopt;
        }
        here = *found;
    }
    return here;
}

// The files of a host folder whose names match `name` without regard to case.
std::vector<fs::path> FilesNamed(const fs::path& folder, std::string_view name) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (Lower(entry.path().filename().string()) == Lower(std::string(name))) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The machine of `run`, made as `horvil-pc create` and `install` make it;
// its own AUTOEXEC.BAT when it has one.
std::optional<std::string> MakeMachine(const fs::path& machine, const SweepRun& run) {
    PcCommand create;
    create.kind = PcCommand::Kind::create;
    create.machine = machine.string();
    create.profile = std::string(kProfile);
    create.date = std::string(kMadeDate);
    create.time = std::string(kMadeTime);
    create.noAutoexec = run.noAutoexec;
    EXPECT_EQ(CreateMachineCommand(create), exitcode::normal);
    if (run.network) {
        fs::create_directories(machine / kNetworkFolder);
        auto read = sim::ReadMachineFile(machine / "machine.toml");
        EXPECT_TRUE(read.ok());
        read.value().settings.drives[kNetworkDrive].folder = kNetworkFolder;
        EXPECT_TRUE(sim::WriteMachineFile(machine / "machine.toml", read.value()).ok());
    }
    if (run.installOnNetwork) {
        PcCommand install;
        install.kind = PcCommand::Kind::install;
        install.machine = machine.string();
        install.dosDirectory = std::string(1, kNetworkDrive) + ":\\";
        EXPECT_EQ(CarryOutPcCommand(install), exitcode::normal);
    }
    if (!run.commandFile.empty()) {
        const fs::path folder = run.installOnNetwork ? DriveFolder(machine, kNetworkDrive)
                                                     : *HostPathOf(machine, kHome);
        std::ofstream(folder / "Y2Kmd.Dat", std::ios::binary) << run.commandFile;
    }
    const auto autoexec = FilesNamed(DriveFolder(machine, 'C'), "AUTOEXEC.BAT");
    if (autoexec.empty()) {
        return std::nullopt;
    }
    return ReadWholeFile(autoexec.front());
}

// A person at the machine who answers every question with Enter: enough
// keys for the Date and Time commands and every "press any key" on the way.
std::string EnterKeys() {
    std::string script;
    for (int i = 0; i < 400; ++i) {
        script += "key Enter\n";
    }
    return script;
}

// A program start from the prompt and the restarts it makes.
struct Start {
    std::string_view tail;
    std::string_view cwd;
};

// What a program start with its restarts did, as its child tells it.
struct StartResult {
    bool cameThrough = false;  // opened, keys enough, state saved, back at the prompt
    int exitCode = -1;
    int boots = 0;
    std::int64_t fileOperations = 0;
    std::string failed;   // the operation the fault plan failed, if any
    std::string trouble;  // why it did not come through
    std::string screen;   // the last screen
};

// Carries out `start` on `machine`, headless on virtual time with Enter keys,
// `planFaults` planning faults in its files first; writes what it did to
// `resultFile`.
void StartProgram(const fs::path& machine, const Start& start,
                  const std::function<void(sim::FaultPlan&)>& planFaults,
                  const fs::path& resultFile) {
    StartResult result;
    headless::ScriptPlayer player(headless::ParseKeyScript(EnterKeys()));
    auto opened =
        sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime, 1.0,
                           [&](sim::Machine& pc) -> std::unique_ptr<sim::FrontEnd> {
                               return std::make_unique<HeadlessFrontEnd>(pc, player, std::nullopt);
                           });
    if (!opened) {
        result.trouble = "the machine did not open: " + opened.error().text();
    } else {
        sim::Machine& pc = *opened.value();
        // A run that never started the program is judged as `horvil-pc run`
        // judges it: by why it did not start.
        int programStarts = 0;
        pc.SetProgramRunner([&](platform::Pc& machinePc) {
            ++programStarts;
            return RunSystemProgramStart(machinePc);
        });
        if (planFaults) {
            planFaults(pc.files().faults());
        }
        try {
            const auto followed =
                pc.RunFromPrompt(start.cwd, ProgramCommandLine(start.tail), {}, kMaxBoots);
            if (!followed) {
                result.trouble = "the machine stopped: " + followed.error().text();
            } else if (followed.value().kind != sim::MachineOutcome::Kind::prompt) {
                result.trouble = "the machine never came back to its prompt";
            } else {
                result.cameThrough = true;
                result.exitCode = programStarts == 0 ? FindStartFault(pc, start.cwd).exitStatus
                                                     : followed.value().exitCode;
                result.boots = followed.value().boots;
            }
        } catch (const headless::ScriptFailure&) {
            // The run's termination ends in DOS's Date and Time commands,
            // for the person to check the clock: a run left standing there
            // ended as far as the program goes (the machine is saved, as
            // `horvil-pc run` saves it). Elsewhere the run waits for a key
            // where it should not.
            const std::string screen = pc.screen().ScreenText();
            if (screen.find("Enter new date") != std::string::npos ||
                screen.find("Enter new time") != std::string::npos) {
                result.cameThrough = pc.Save().ok();
                result.exitCode = exitcode::scriptFailed;
            } else {
                result.trouble = "the run waited for a key the person had no more of";
            }
        }
        result.fileOperations = pc.files().faults().count();
        result.failed = pc.files().faults().firstFailed();
        result.screen = pc.screen().ScreenText();
    }
    if (opened) {
        std::ofstream operations(resultFile.string() + ".operations", std::ios::binary);
        for (const std::string& operation : opened.value()->files().faults().operations()) {
            operations << operation << '\n';
        }
    }
    std::ofstream out(resultFile, std::ios::binary);
    out << result.cameThrough << ' ' << result.exitCode << ' ' << result.boots << ' '
        << result.fileOperations << '\n'
        << result.failed << '\n'
        << result.trouble << '\n'
        << result.screen;
}

StartResult ReadStartResult(const fs::path& resultFile) {
    StartResult result;
    std::ifstream in(resultFile, std::ios::binary);
    if (!(in >> result.cameThrough >> result.exitCode >> result.boots >> result.fileOperations)) {
        result.trouble = "the child ended before it told what the run did";
        return result;
    }
    in.ignore(1);
    std::getline(in, result.failed);
    std::getline(in, result.trouble);
    result.screen.assign(std::istreambuf_iterator<char>(in), {});
    return result;
}

sys_seconds MomentOf(const std::string& date, const std::string& time) {
    const year_month_day day{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    return sys_days(day) + hours(std::stoi(time.substr(0, 2))) +
           minutes(std::stoi(time.substr(3, 2))) + seconds(std::stoi(time.substr(6, 2)));
}

// The values of a results database line ("v1", "v2", ...; no value holds a
// double quote), or nothing when the line is not made of quoted values.
std::optional<std::vector<std::string>> DatabaseValues(std::string_view line) {
    std::vector<std::string> values;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] != '"') {
            return std::nullopt;
        }
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        values.emplace_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at < line.size() && line.substr(at, 2) != ", ") {
            return std::nullopt;
        }
        at += at < line.size() ? 2 : 0;
    }
    return values;
}

// What the clean run of one kind left, against which the faulted runs are held.
struct CleanRun {
    std::optional<std::string> ownAutoexec;
    std::string databaseHeader;  // the first line of a results database
    std::size_t fields = 0;      // values in each of its lines
    std::size_t finishFlag = 0;  // the index of the "Finish Flag" value
    sim::MachineTime madeAt{0};
    std::int64_t fileOperations = 0;
    std::vector<std::string> operations;  // the name of each, as the fault plan gives it
};

// The faults of one results database: whole lines only, the header first.
std::string DatabaseFaults(const fs::path& file, const CleanRun& clean) {
    const std::string text = ReadWholeFile(file);
    const std::string name = file.filename().string();
    if (text.empty()) {
        return name + " is empty\n";
    }
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") {
        return name + " ends in a torn line\n";
    }
    const auto lines = LinesOf(text);
    if (lines.front() != clean.databaseHeader) {
        return name + " does not begin with its header\n";
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto values = DatabaseValues(lines[i]);
        if (!values || values->size() != clean.fields) {
            return name + " line " + std::to_string(i + 1) + " is not a whole record\n";
        }
    }
    return {};
}

// The results databases of the machine: in C:\Y2K, C:\ and D:\.
std::vector<fs::path> Databases(const fs::path& machine) {
    std::vector<fs::path> found;
    for (std::string_view folder : {"C:\\Y2K", "C:\\", "D:\\"}) {
        if (const auto host = HostPathOf(machine, folder)) {
            for (const fs::path& file : FilesNamed(*host, "Horvil.Dat")) {
                found.push_back(file);
            }
        }
    }
    return found;
}

// The lines of the run's own results database; 0 when there is none.
std::size_t DatabaseLines(const fs::path& machine, const SweepRun& run) {
    const auto folder = HostPathOf(machine, run.database);
    if (!folder) {
        return 0;
    }
    const auto files = FilesNamed(*folder, "Horvil.Dat");
    return files.empty() ? 0 : LinesOf(ReadWholeFile(files.front())).size();
}

// The last record of the run's own results database says the run completed.
bool RecordedComplete(const fs::path& machine, const SweepRun& run, const CleanRun& clean) {
    const auto folder = HostPathOf(machine, run.database);
    const auto files = folder ? FilesNamed(*folder, "Horvil.Dat") : std::vector<fs::path>{};
    if (files.empty()) {
        return false;
    }
    const auto lines = LinesOf(ReadWholeFile(files.front()));
    if (lines.size() < 2) {
        return false;
    }
    const auto values = DatabaseValues(lines.back());
    return values && values->size() == clean.fields && (*values)[clean.finishFlag] == "Complete";
}

// CMOS, BIOS and OS within 5 s of the time the machine was made at, moved on
// by the machine time passed since; the faults, one a line.
std::string ClockFaults(const fs::path& machine, const CleanRun& clean) {
    auto opened = sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime);
    if (!opened) {
        return "the machine does not open: " + opened.error().text() + "\n";
    }
    sim::Machine& pc = *opened.value();
    const auto expected = MomentOf(std::string(kMadeDate), std::string(kMadeTime)) +
                          duration_cast<seconds>(pc.clock().Now() - clean.madeAt);
    std::string faults;
    for (const std::string& line : LinesOf(MachineReport(pc))) {
        const auto blank = line.find(' ');
        const std::string layer = line.substr(0, blank);
        if (layer != "CMOS" && layer != "BIOS" && layer != "OS") {
            continue;
        }
        const auto moment = MomentOf(line.substr(blank + 1, 10), line.substr(blank + 12, 8));
        if (abs(moment - expected) > seconds(5)) {
            faults += "the clocks are not at the actual time: " + line + "\n";
        }
    }
    return faults;
}

// The machine's own AUTOEXEC.BAT byte for byte (or none when it had none),
// no generated one, and after a clean-up start neither the backup nor the
// marker of a machine without one.
std::string AutoexecFaults(const fs::path& machine, const CleanRun& clean, bool cleanUp) {
    const fs::path root = DriveFolder(machine, 'C');
    const auto autoexec = FilesNamed(root, "AUTOEXEC.BAT");
    if (autoexec.size() > 1) {
        return "more than one AUTOEXEC.BAT\n";
    }
    std::string faults;
    const std::optional<std::string> text =
        autoexec.empty() ? std::nullopt : std::optional(ReadWholeFile(autoexec.front()));
    const bool generated = text && text->rfind(horvil::kOwnFileMarker, 0) == 0;
    if (!clean.ownAutoexec && text) {
        faults += generated ? "a generated AUTOEXEC.BAT is left\n"
                            : "an AUTOEXEC.BAT came from nowhere\n";
    }
    if (clean.ownAutoexec && !text) {
        faults += "the machine's own AUTOEXEC.BAT is missing\n";
    }
    if (clean.ownAutoexec && text && *text != *clean.ownAutoexec) {
        faults += generated ? "a generated AUTOEXEC.BAT stands in place of the machine's own\n"
                            : "AUTOEXEC.BAT is not the machine's own byte for byte\n";
    }
    if (cleanUp) {
        for (std::string_view name : {"~Autoexe.Y2k", "~Y2KGone.Tmp"}) {
            if (!FilesNamed(root, name).empty()) {
                faults += std::string(name) + " is left after the clean-up start\n";
            }
        }
    }
    return faults;
}

// What a next start finds of a run on disk: every file of C:\ with its
// contents, and the names of the files in C:\Y2K and D:\. Runs that leave
// the same state are given their next starts once.
std::string RunState(const fs::path& machine) {
    std::vector<std::string> parts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DriveFolder(machine, 'C'), error)) {
        const std::string name = entry.path().filename().string();
        parts.push_back(entry.is_regular_file() ? name + "=" + ReadWholeFile(entry.path())
                                                : name + "/");
    }
    for (std::string_view folder : {"C:\\Y2K\\", "D:\\"}) {
        if (const auto host = HostPathOf(machine, folder)) {
            for (const auto& entry : fs::directory_iterator(*host, error)) {
                parts.push_back(std::string(folder) + entry.path().filename().string());
            }
        }
    }
    std::sort(parts.begin(), parts.end());
    std::string state;
    for (const auto& part : parts) {
        state += part + "\n";
    }
    return state;
}

// What lies in C:\ (and D:\), for a failure message.
std::string Listing(const fs::path& machine) {
    std::string listing;
    for (char drive : {'C', 'D'}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(DriveFolder(machine, drive), error)) {
            listing += std::string(" ") + drive + ":" + entry.path().filename().string();
            if (entry.is_regular_file()) {
                listing += "(" + std::to_string(entry.file_size()) + ")";
            }
        }
    }
    return listing;
}

// The three ways a file operation fails in the sweep: the host's EIO,
// ENOSPC and EACCES.
struct ErrorKind {
    FileError error;
    std::string_view name;
};
constexpr ErrorKind kErrors[] = {{FileError::ioError, "EIO"},
                                 {FileError::diskFull, "ENOSPC"},
                                 {FileError::accessDenied, "EACCES"}};

// A faulted run: its K-th file operation fails once with `error`.
struct FaultPoint {
    std::int64_t k = 0;
    ErrorKind error;
    std::string Name() const { return std::string(error.name) + " at " + std::to_string(k); }
};

// A run carried out in a child, with what it left.
struct Outcome {
    FaultPoint point;
    fs::path machine;
    StartResult result;
    std::string state;  // RunState
};

// The last screen tells of a failure: the system's termination screen, its
// error lines, or a message of the machine's.
bool ShowsAMessage(const std::string& screen) {
    for (std::string_view words :
         {"terminated", "Error", "error", "not saved", "Can't", "cannot", "failure", "Failure",
          "fault", "Invalid directory", "Bad command or file name", "Program too big",
          "Batch file missing"}) {
        if (screen.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The faults every run is held to: it came through, the clocks are at the
// actual time, the databases hold whole lines.
std::string CommonFaults(const Outcome& run, const CleanRun& clean) {
    std::string faults;
    if (!run.result.cameThrough) {
        faults += run.result.trouble + "\n";
    }
    faults += ClockFaults(run.machine, clean);
    for (const fs::path& database : Databases(run.machine)) {
        faults += DatabaseFaults(database, clean);
    }
    return faults;
}

// The sweep of one kind of run over its file operations.
class IoErrorSweep {
public:
    IoErrorSweep(const fs::path& work, const SweepRun& run) : work_(work), run_(run) {
        clean_.ownAutoexec = MakeMachine(Made(), run);
        auto read = sim::ReadMachineFile(Made() / "machine.toml");
        EXPECT_TRUE(read.ok());
        clean_.madeAt = read.value().state.machineTime;
    }

    fs::path Made() const { return work_ / "made"; }
    const CleanRun& clean() const { return clean_; }
    const SweepRun& run() const { return run_; }
    Start RunStart() const { return {run_.tail, run_.cwd}; }

    // The clean run: it completes, and tells the operations' count and the
    // database's form.
    ::testing::AssertionResult RunClean() {
        const fs::path machine = work_ / "clean";
        fs::copy(Made(), machine, fs::copy_options::recursive);
        const auto runs = Carry({machine}, RunStart(),
                                {[](sim::FaultPlan& plan) { plan.RecordOperations(); }}, "clean");
        std::ifstream operations(machine.string() + ".clean.operations", std::ios::binary);
        for (std::string operation; std::getline(operations, operation);) {
            clean_.operations.push_back(operation);
        }
        const Outcome& run = runs.front();
        if (!run.result.cameThrough || run.result.exitCode != exitcode::normal ||
            run.result.boots < 2) {
            return ::testing::AssertionFailure()
                   << "the clean " << run_.name
                   << " run did not come through: " << run.result.trouble << " exit "
                   << run.result.exitCode << "\n"
                   << run.result.screen;
        }
        const auto folder = HostPathOf(run.machine, run_.database);
        const auto files = folder ? FilesNamed(*folder, "Horvil.Dat") : std::vector<fs::path>{};
        if (files.empty()) {
            return ::testing::AssertionFailure() << "the clean run stored no results database";
        }
        const auto lines = LinesOf(ReadWholeFile(files.front()));
        clean_.databaseHeader = lines.front();
        clean_.fields = DatabaseValues(lines.back()).value_or(std::vector<std::string>{}).size();
        // The labels, separated by ", ".
        std::size_t index = 0;
        for (std::size_t start = 0; start <= lines.front().size(); ++index) {
            const std::size_t end = std::min(lines.front().find(", ", start), lines.front().size());
            if (lines.front().substr(start, end - start) == "Finish Flag") {
                clean_.finishFlag = index;
            }
            start = end + 2;
        }
        clean_.fileOperations = run.result.fileOperations;
        if (index != clean_.fields || !RecordedComplete(run.machine, run_, clean_)) {
            return ::testing::AssertionFailure() << "the clean run's database is not as expected";
        }
        const std::string faults =
            CommonFaults(run, clean_) + AutoexecFaults(run.machine, clean_, false);
        if (!faults.empty()) {
            return ::testing::AssertionFailure() << "the clean run: " << faults;
        }
        return ::testing::AssertionSuccess();
    }

    // Faulted runs at every point, each on a copy of the made machine.
    std::vector<Outcome> Fail(const std::vector<FaultPoint>& points) {
        std::vector<fs::path> machines;
        std::vector<std::function<void(sim::FaultPlan&)>> plans;
        for (const FaultPoint& point : points) {
            const fs::path machine =
                work_ / (std::string(point.error.name) + "-" + std::to_string(point.k));
            fs::remove_all(machine);
            fs::copy(Made(), machine, fs::copy_options::recursive);
            machines.push_back(machine);
            plans.push_back(
                [point](sim::FaultPlan& plan) { plan.FailAt(point.k, point.error.error); });
        }
        auto outcomes = Carry(machines, RunStart(), plans, "run");
        for (std::size_t i = 0; i < points.size(); ++i) {
            outcomes[i].point = points[i];
        }
        return outcomes;
    }

    // `start` on each machine (a copy each), in children side by side.
    std::vector<Outcome> Carry(const std::vector<fs::path>& machines, const Start& start,
                               const std::vector<std::function<void(sim::FaultPlan&)>>& plans,
                               std::string_view what) {
        ChildPool pool(ChildPool::Workers());
        std::vector<Outcome> outcomes;
        for (std::size_t i = 0; i < machines.size(); ++i) {
            const fs::path resultFile = machines[i].string() + "." + std::string(what);
            const auto plan = plans.size() > i ? plans[i] : nullptr;
            pool.Start([&, plan] {
                StartProgram(machines[i], start, plan, resultFile);
                return 0;
            });
        }
        pool.WaitAll();
        for (const fs::path& machine : machines) {
            Outcome outcome;
            outcome.machine = machine;
            outcome.result = ReadStartResult(machine.string() + "." + std::string(what));
            outcome.state = RunState(machine);
            outcomes.push_back(std::move(outcome));
        }
        return outcomes;
    }

private:
    fs::path work_;
    SweepRun run_;
    CleanRun clean_;
};

// The kinds of case the sweep judges.
enum class CaseKind { faultedRun, sameRunAgain, cleanUpStart };

// Faults the sweep finds that are not this sweep's to mend. A fault line is
// known when the failed operation begins with `operation` and the line with
// `fault`, in a case of `where` (any when not given) of the kind of run
// `run` (any when empty); a case whose faults are all known counts as known,
// not failed. Each entry names its reason and goes once the mend is merged;
// an entry that no case matched is printed, so that it is seen to be stale.
struct KnownFault {
    std::string_view operation;
    std::string_view fault;
    std::string_view reason;
    std::optional<CaseKind> where = std::nullopt;
    std::string_view run = {};
};
constexpr std::string_view kClocksFault = "the clocks are not at the actual time";
constexpr std::string_view kNoProgramAfterTheRestart =
    "the program cannot start after the restart test's restart (the generated AUTOEXEC.BAT "
    "or the program unreadable): nothing that knows the actual date runs to set the clocks "
    "back until the next start does";
const KnownFault kKnownFaults[] = {
    // What stays: a failure nothing of the program sees. The faulted run
    // itself ends with the clocks in 2000; each next start from the run's
    // own location sets them back (the sweep checks that).
    {"Read C:\\AUTOEXEC.BAT", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"Open C:\\AUTOEXEC.BAT", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"ChangeDirectory \\Y2K", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"Open C:\\Y2K\\Horvil.exe", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"ReadLine C:\\Y2K\\Horvil.exe", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"Read D:\\Horvil.exe", kClocksFault, kNoProgramAfterTheRestart, CaseKind::faultedRun},
    {"ReadLine C:\\~Y2KDat.Tmp", kClocksFault,
     "the start after the restart cannot read its transfer file, the one record of the actual "
     "date; the next start from the run's location reads it and sets the clocks back",
     CaseKind::faultedRun},
    // A migrating run works in C:\, where its restart leaves the transfer
    // file; the sweep's clean-up start runs in C:\Y2K and never looks there,
    // so it cannot know the actual date (the same run again does).
    {"", kClocksFault,
     "a clean-up start from C:\\Y2K does not see a migrating run's transfer file in C:\\",
     CaseKind::cleanUpStart, "migrate"},
};

// The fault lines of a case that no entry knows; `matched` marks the entries
// that knew one.
std::string UnknownFaults(std::string_view run, CaseKind where, const std::string& failed,
                          const std::string& faults, std::vector<bool>& matched) {
    std::string unknown;
    std::stringstream lines(faults);
    for (std::string line; std::getline(lines, line);) {
        bool known = false;
        for (std::size_t i = 0; i < std::size(kKnownFaults); ++i) {
            const KnownFault& entry = kKnownFaults[i];
            if ((!entry.where || *entry.where == where) &&
                (entry.run.empty() || entry.run == run) && failed.rfind(entry.operation, 0) == 0 &&
                line.rfind(entry.fault, 0) == 0) {
                matched[i] = true;
                known = true;
            }
        }
        if (!known) {
            unknown += line + "\n";
        }
    }
    return unknown;
}

// The faults of a faulted run, one a line.
std::string FaultedRunFaults(const Outcome& run, const SweepRun& kind, const CleanRun& clean) {
    std::string faults = CommonFaults(run, clean);
    if (!run.result.cameThrough) {
        return faults;
    }
    const bool completed =
        RecordedComplete(run.machine, kind, clean) && DatabaseLines(run.machine, kind) == 2;
    const std::string autoexec = AutoexecFaults(run.machine, clean, false);
    if (run.result.exitCode == exitcode::normal && !completed) {
        faults += "exit 0 for a run that did not complete\n";
    }
    if (run.result.exitCode == exitcode::normal && !autoexec.empty()) {
        faults += "exit 0 with " + autoexec;
    }
    if ((run.result.exitCode != exitcode::normal || !completed) &&
        !ShowsAMessage(run.result.screen)) {
        faults += "the run did not complete and its last screen says nothing of it\n";
    }
    return faults;
}

// The faults of a next start after a faulted run, one a line; `before`
// lines were in the run's own database before it.
std::string NextStartFaults(const Outcome& start, const SweepRun& kind, const CleanRun& clean,
                            bool cleanUp, std::size_t before) {
    std::string faults = CommonFaults(start, clean) + AutoexecFaults(start.machine, clean, cleanUp);
    if (!cleanUp && start.result.cameThrough && start.result.exitCode == exitcode::normal &&
        !(RecordedComplete(start.machine, kind, clean) &&
          DatabaseLines(start.machine, kind) == std::max<std::size_t>(before, 1) + 1)) {
        faults += "exit 0 for a run that did not complete\n";
    }
    return faults;
}

// The operations a sweep fails, from the names of the clean run's: every
// one that changes the disk (a write, an appended record, a flush, a rename,
// a deletion, a directory change, the close after a write), and every other
// whose name did not come in the kWindow operations before (the first read
// of a file, not each of the reads that go through it; the same file again
// after a restart). Each with EIO, and with ENOSPC and EACCES where the host
// gives them.
// The faulted runs of one kind of run are at most kMostRuns, taken evenly
// from these (the whole sweep's time stays a few minutes).
constexpr std::int64_t kWindow = 96;
constexpr std::size_t kMostRuns = 64;

bool ChangesTheDisk(std::string_view operation) {
    for (std::string_view kind :
         {"Write ", "AppendRecord ", "Commit ", "Rename ", "Delete ", "ChangeDirectory "}) {
        if (operation.rfind(kind, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Where the host gives each error: EIO anywhere; ENOSPC where a file takes
// room (a write, a flush, a close, an open or a rename that creates);
// EACCES where a name is opened, renamed, deleted or entered.
bool ErrorFits(FileError error, std::string_view operation) {
    const auto is = [&](std::initializer_list<std::string_view> kinds) {
        return std::any_of(kinds.begin(), kinds.end(),
                           [&](std::string_view kind) { return operation.rfind(kind, 0) == 0; });
    };
    switch (error) {
        case FileError::diskFull:
            return is({"Write ", "AppendRecord ", "Commit ", "Close ", "Open ", "Rename "});
        case FileError::accessDenied:
            return is({"Open ", "Rename ", "Delete ", "ChangeDirectory "});
        default:
            return true;
    }
}

std::vector<std::int64_t> SweptOperations(const std::vector<std::string>& operations) {
    std::vector<std::int64_t> points;
    std::map<std::string, std::int64_t> lastSeen;
    std::set<std::string> written;  // files written since they were opened
    for (std::int64_t k = 1; k <= static_cast<std::int64_t>(operations.size()); ++k) {
        const std::string& operation = operations[static_cast<std::size_t>(k - 1)];
        const auto seen = lastSeen.find(operation);
        const bool fresh = seen == lastSeen.end() || k - seen->second > kWindow;
        const std::string file = operation.substr(operation.find(' ') + 1);
        const bool closesAWrite = operation.rfind("Close ", 0) == 0 && written.erase(file) > 0;
        if (operation.rfind("Write ", 0) == 0) {
            written.insert(file);
        }
        if (fresh || ChangesTheDisk(operation) || closesAWrite) {
            points.push_back(k);
        }
        lastSeen[operation] = k;
    }
    return points;
}

// The counts the sweep reports.
struct SweepCounts {
    std::map<std::string_view, int> points;  // faulted runs by error
    int nextStarts = 0;
    int passed = 0;
    int known = 0;
    int failed = 0;
};

// One case's result: passed, known or failed (an expectation that fails).
void Judge(const std::string& what, std::string_view run, CaseKind where, const std::string& failed,
           const std::string& faults, const std::string& detail, std::vector<bool>& matched,
           SweepCounts& counts) {
    if (faults.empty()) {
        ++counts.passed;
        return;
    }
    const std::string unknown = UnknownFaults(run, where, failed, faults, matched);
    if (unknown.empty()) {
        ++counts.known;
        return;
    }
    ++counts.failed;
    ADD_FAILURE() << what << " (failed operation: " << failed << ")\n" << unknown << detail;
}

void SweepIoErrors(const SweepRun& kind) {
    TemporaryFolder folder("horvil-io-sweep");
    IoErrorSweep sweep(folder.path(), kind);
    ASSERT_TRUE(sweep.RunClean());
    const CleanRun& clean = sweep.clean();
    const std::int64_t n = clean.fileOperations;

    std::vector<FaultPoint> points;
    for (const std::int64_t k : SweptOperations(clean.operations)) {
        for (const ErrorKind& error : kErrors) {
            if (ErrorFits(error.error, clean.operations[static_cast<std::size_t>(k - 1)])) {
                points.push_back({k, error});
            }
        }
    }
    // Evenly spread over the points when there are more than kMostRuns.
    std::vector<FaultPoint> sampled;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (sampled.size() * points.size() <= i * kMostRuns) {
            sampled.push_back(points[i]);
        }
    }
    const std::vector<Outcome> outcomes = sweep.Fail(sampled);

    SweepCounts counts;
    std::vector<bool> matched(std::size(kKnownFaults), false);
    // Each faulted run, and the next starts once for every different state.
    std::map<std::string, const Outcome*> distinct;
    for (const Outcome& run : outcomes) {
        ++counts.points[run.point.error.name];
        Judge(std::string(kind.name) + " run, " + run.point.Name() + " of " + std::to_string(n),
              kind.name, CaseKind::faultedRun, run.result.failed,
              FaultedRunFaults(run, kind, clean),
              "exit " + std::to_string(run.result.exitCode) + ", C:\\ and D:\\ after it:" +
                  Listing(run.machine) + "\nthe last screen:\n" + run.result.screen,
              matched, counts);
        distinct.emplace(run.state, &run);
    }
    struct NextStart {
        const Outcome* after;
        bool cleanUp;
        std::size_t before;
    };
    std::vector<NextStart> starts;
    std::vector<fs::path> normal;
    std::vector<fs::path> cleanUp;
    for (const auto& [state, run] : distinct) {
        for (const bool isCleanUp : {false, true}) {
            const fs::path machine = run->machine.string() + (isCleanUp ? "-clean-up" : "-again");
            fs::copy(run->machine, machine, fs::copy_options::recursive);
            (isCleanUp ? cleanUp : normal).push_back(machine);
        }
        starts.push_back({run, false, DatabaseLines(run->machine, kind)});
    }
    const auto again = sweep.Carry(normal, sweep.RunStart(), {}, "again");
    const auto cleaned = sweep.Carry(cleanUp, {kCleanUpTail, kHome}, {}, "clean-up");
    for (std::size_t i = 0; i < starts.size(); ++i) {
        for (const Outcome* next : {&again[i], &cleaned[i]}) {
            const bool isCleanUp = next == &cleaned[i];
            ++counts.nextStarts;
            Judge(std::string(kind.name) + " run, " + starts[i].after->point.Name() + " of " +
                      std::to_string(n) + ", then " +
                      (isCleanUp ? "a clean-up start" : "the same run again"),
                  kind.name, isCleanUp ? CaseKind::cleanUpStart : CaseKind::sameRunAgain,
                  starts[i].after->result.failed,
                  NextStartFaults(*next, kind, clean, isCleanUp, starts[i].before),
                  "exit " + std::to_string(next->result.exitCode) + ", C:\\ and D:\\ after it:" +
                      Listing(next->machine) + "\nthe last screen:\n" + next->result.screen,
                  matched, counts);
        }
    }

    std::cout << kind.name << ": " << n << " file operations; faulted runs:";
    for (const auto& [error, count] : counts.points) {
        std::cout << " " << error << " " << count;
    }
    std::cout << "; " << distinct.size() << " different states, each given both next starts ("
              << counts.nextStarts << "); cases passed " << counts.passed << ", known "
              << counts.known << ", failed " << counts.failed << "\n";
    // A reason no case of this kind of run matched, once; an entry of
    // another kind of run cannot match here.
    std::set<std::string_view> reasonsMatched;
    for (std::size_t i = 0; i < std::size(kKnownFaults); ++i) {
        if (matched[i]) {
            reasonsMatched.insert(kKnownFaults[i].reason);
        }
    }
    std::set<std::string_view> reasonsTold;
    for (const KnownFault& entry : kKnownFaults) {
        if ((entry.run.empty() || entry.run == kind.name) &&
            reasonsMatched.count(entry.reason) == 0 && reasonsTold.insert(entry.reason).second) {
            std::cout << "  no case of the known fault: " << entry.reason << "\n";
        }
    }
}

// A small filesystem of the host's own, mounted over a folder for one test
// (mounting needs root: without it the test is skipped) and unmounted after.
class SmallFilesystem {
public:
    // Mounts a tmpfs of `kilobytes` over `folder`, keeping what was in it.
    SmallFilesystem(const fs::path& folder, int kilobytes) : folder_(folder) {
        const fs::path kept = folder.string() + "-kept";
        fs::rename(folder, kept);
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (mounted_) {
            fs::copy(kept, folder, fs::copy_options::recursive);
        } else {
            fs::remove(folder);
            fs::rename(kept, folder);
        }
        fs::remove_all(kept);
    }
    ~SmallFilesystem() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool mounted() const { return mounted_; }

    // Takes every free byte with a file of its own; FreeAll gives them back.
    void Fill() {
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            filler.flush();
        }
        // Whatever the last block left.
        for (std::ofstream byte(folder_ / "filler-tail", std::ios::binary); byte.put('x');) {
            byte.flush();
        }
    }
    void FreeAll() {
        fs::remove(folder_ / "filler");
        fs::remove(folder_ / "filler-tail");
    }
    // Makes the filesystem read-only.
    bool MakeReadOnly() {
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path folder_;
    bool mounted_ = false;
};

// `start` of `kind` on `machine` as `horvil-pc run` carries it out, headless
// on virtual time with Enter keys; the run's result as the sweep holds it.
Outcome RunAsCommand(const fs::path& machine, const Start& start, const fs::path& work) {
    const fs::path keys = work / "keys.txt";
    std::ofstream(keys, std::ios::binary) << EnterKeys();
    PcCommand run;
    run.kind = PcCommand::Kind::run;
    run.machine = machine.string();
    run.run.headless = true;
    run.run.time = TimeChoice::virtualTime;
    run.run.keysFile = keys.string();
    run.run.screenFile = (work / "screen.txt").string();
    run.run.commandTail = std::string(start.tail);
    run.run.startDirectory = std::string(start.cwd);
    const MachineRun ran = RunOnMachine(run);
    Outcome outcome;
    outcome.machine = machine;
    outcome.result.cameThrough = true;
    outcome.result.exitCode = ran.exitStatus;
    outcome.result.screen = ReadWholeFile(work / "screen.txt") + ran.errors;
    outcome.state = RunState(machine);
    return outcome;
}

// Where a small filesystem stands in a case of the real-disk tests.
enum class FullPlace { driveC, machineDirectory, readOnlyDriveC };

void RunOnARealFullDisk(FullPlace place) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small filesystem needs root";
    }
    TemporaryFolder folder("horvil-full-disk");
    IoErrorSweep sweep(folder.path(), kRestart);
    ASSERT_TRUE(sweep.RunClean());
    const CleanRun& clean = sweep.clean();
    const fs::path machine = folder.path() / "pc";
    fs::copy(sweep.Made(), machine, fs::copy_options::recursive);
    const fs::path small =
        place == FullPlace::machineDirectory ? machine : DriveFolder(machine, 'C');
    SmallFilesystem disk(small, 512);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no small filesystem could be mounted here";
    }
    if (place == FullPlace::readOnlyDriveC) {
        ASSERT_TRUE(disk.MakeReadOnly());
    } else {
        disk.Fill();
    }
    SweepCounts counts;
    std::vector<bool> matched(std::size(kKnownFaults), false);
    const Outcome run = RunAsCommand(machine, sweep.RunStart(), folder.path());
    std::string faults = FaultedRunFaults(run, kRestart, clean);
    if (place == FullPlace::machineDirectory && run.result.exitCode == exitcode::normal) {
        faults += "exit 0 with a machine state that could not be saved\n";
    }
    Judge("the restart test on a full or read-only disk", kRestart.name, CaseKind::faultedRun, "",
          faults,
          "exit " + std::to_string(run.result.exitCode) + ", C:\\ after it:" + Listing(machine) +
              "\nthe last screen:\n" + run.result.screen,
          matched, counts);
    // Room again: both next starts leave the machine as it was.
    if (place == FullPlace::readOnlyDriveC) {
        ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", MS_REMOUNT, nullptr), 0);
    } else {
        disk.FreeAll();
    }
    const std::size_t before = DatabaseLines(machine, kRestart);
    const Outcome again = RunAsCommand(machine, sweep.RunStart(), folder.path());
    Judge("the same run again with room on the disk", kRestart.name, CaseKind::sameRunAgain, "",
          NextStartFaults(again, kRestart, clean, false, before),
          "C:\\ after it:" + Listing(machine) + "\nthe last screen:\n" + again.result.screen,
          matched, counts);
    const Outcome cleaned = RunAsCommand(machine, {kCleanUpTail, kHome}, folder.path());
    Judge("a clean-up start with room on the disk", kRestart.name, CaseKind::cleanUpStart, "",
          NextStartFaults(cleaned, kRestart, clean, true, 0),
          "C:\\ after it:" + Listing(machine) + "\nthe last screen:\n" + cleaned.result.screen,
          matched, counts);
    std::cout << "real disk: passed " << counts.passed << ", known " << counts.known << ", failed "
              << counts.failed << "\n";
}

TEST(IoErrorSweepTest, TheRestartTestOnAFullDriveLosesNothing) {
    RunOnARealFullDisk(FullPlace::driveC);
}

TEST(IoErrorSweepTest, TheRestartTestWithAFullMachineDirectoryLosesNothing) {
    RunOnARealFullDisk(FullPlace::machineDirectory);
}

TEST(IoErrorSweepTest, TheRestartTestOnAReadOnlyDriveLosesNothing) {
    RunOnARealFullDisk(FullPlace::readOnlyDriveC);
}

TEST(IoErrorSweepTest, TheRestartTestLosesNothingOnAFailedFileOperation) {
    SweepIoErrors(kRestart);
}

TEST(IoErrorSweepTest, TheRestartTestOnAMachineWithoutAutoexecLeavesNoneBehind) {
    SweepIoErrors(kRestartNoAutoexec);
}

TEST(IoErrorSweepTest, MigrationOffTheNetworkLosesNothingOnAFailedFileOperation) {
    SweepIoErrors(kMigrate);
}

TEST(IoErrorSweepTest, TheExtraRestartLosesNothingOnAFailedFileOperation) {
    SweepIoErrors(kExtraRestart);
}

TEST(IoErrorSweepTest, ResultsOnAMappedDriveLoseNothingOnAFailedFileOperation) {
    SweepIoErrors(kMappedDrive);
}

}  // namespace
}  // namespace horvil::app
