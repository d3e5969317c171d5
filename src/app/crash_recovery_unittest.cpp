// A run of the restart test ended by a crash at any of its file operations
// leaves the machine recoverable: the next start, a normal one or a clean-up
// start, puts the machine's own AUTOEXEC.BAT back byte for byte and leaves no
// generated one behind; the clean-up start also leaves neither the backup nor
// the marker of a machine without one.
//
// Each crash runs in a child process that the fault plan ends with _exit, as
// a power cut or a kill would end the program; the parent copies the machine
// directory as the crash left it and runs each kind of next start on a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/headless_front_end.h"
#include "app/machine_command.h"
#include "app/system_runner.h"
#include "platform/headless/key_script.h"
#include "platform/sim/machine/machine.h"
#include "screen/file_checks.h"
#include "testing/programs/child_pool.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRestartingProfile = "repairs-on-restart";
constexpr std::string_view kRunTail = "/C /Z";
constexpr std::string_view kCleanUpTail = "/CK";
constexpr int kMaxBoots = 8;

using test_support::ChildPool;
using test_support::Lower;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// The host files of the root of drive C: whose names match `name` without
// regard to case (DOS names the same file in any spelling).
std::vector<fs::path> RootFilesNamed(const fs::path& machine, std::string_view name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(machine / "drives" / "C")) {
        if (Lower(entry.path().filename().string()) == Lower(std::string(name))) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A new machine of `profile`, with or without an AUTOEXEC.BAT of its own.
void MakeMachine(const fs::path& machine, std::string_view profile, bool noAutoexec) {
    PcCommand create;
    create.kind = PcCommand::Kind::create;
    create.machine = machine.string();
    create.profile = std::string(profile);
    create.date = "1999-03-12";
    create.time = "10:20:30";
    create.noAutoexec = noAutoexec;
    ASSERT_EQ(CreateMachineCommand(create), exitcode::normal);
}

// What a program start with its restarts left.
struct StartResult {
    bool opened = false;
    bool scriptFailed = false;
    bool saved = false;  // the machine's state was saved at every restart and the end
    sim::MachineOutcome outcome;
    std::int64_t fileOperations = 0;
};

// Starts Horvil.exe with `tail` from the prompt in C:\Y2K, headless on
// virtual time, the keys of `keys` coming as a person would press them;
// `planFaults` may plan faults in the machine's files first.
StartResult StartProgram(const fs::path& machine, std::string_view tail, std::string_view keys,
                         const std::function<void(sim::FaultPlan&)>& planFaults = {}) {
    StartResult result;
    headless::ScriptPlayer player(headless::ParseKeyScript(keys));
    auto opened =
        sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime, 1.0,
                           [&](sim::Machine& pc) -> std::unique_ptr<sim::FrontEnd> {
                               return std::make_unique<HeadlessFrontEnd>(pc, player, std::nullopt);
                           });
    if (!opened) {
        return result;
    }
    result.opened = true;
    sim::Machine& pc = *opened.value();
    pc.SetProgramRunner(RunSystemProgramStart);
    if (planFaults) {
        planFaults(pc.files().faults());
    }
    try {
        const auto followed = pc.RunFromPrompt("C:\\Y2K", ProgramCommandLine(tail), {}, kMaxBoots);
        result.saved = followed.ok();
        if (followed) {
            result.outcome = followed.value();
        }
    } catch (const headless::ScriptFailure&) {
        result.scriptFailed = true;
    }
    result.fileOperations = pc.files().faults().count();
    return result;
}

// A person at the machine who answers every question with Enter: enough
// keys for the Date and Time commands and every "press any key" on the way.
std::string EnterKeys() {
    std::string script;
    for (int i = 0; i < 60; ++i) {
        script += "key Enter\n";
    }
    return script;
}

// Exit status of a child whose run ended as the fault plan ends it, of one
// that came through, and of one whose start went wrong.
constexpr int kRunCameThrough = 0;
constexpr int kStartWentWrong = 3;

// The exit status of a child that starts Horvil.exe with `tail`: whether the
// machine came back to its prompt with the keys given.
int StartInChild(const fs::path& machine, std::string_view tail, std::string_view keys,
                 const std::function<void(sim::FaultPlan&)>& planFaults = {}) {
    const StartResult result = StartProgram(machine, tail, keys, planFaults);
    const bool wentWell = result.opened && !result.scriptFailed && result.saved &&
                          result.outcome.kind == sim::MachineOutcome::Kind::prompt;
    return wentWell ? kRunCameThrough : kStartWentWrong;
}

// What a next start finds of the run on disk, as far as it decides how the
// start deals with the autoexec files: every file of C:\ with its contents
// (the hidden temporary of a replacement included) and the names of the
// files in C:\Y2K (the transfer file, the transient report, the restart
// program). Crashes that leave the same state are given their next starts
// once.
std::string RunState(const fs::path& machine) {
    std::vector<std::string> parts;
    for (const auto& entry : fs::directory_iterator(machine / "drives" / "C")) {
        const std::string name = entry.path().filename().string();
        parts.push_back(entry.is_regular_file() ? name + "=" + ReadWholeFile(entry.path())
                                                : name + "/");
    }
    for (const auto& entry : fs::directory_iterator(machine / "drives" / "C" / "Y2K")) {
        parts.push_back("Y2K\\" + entry.path().filename().string());
    }
    std::sort(parts.begin(), parts.end());
    std::string state;
    for (const auto& part : parts) {
        state += part + "\n";
    }
    return state;
}

// What lies in C:\, for a failure message.
std::string RootListing(const fs::path& machine) {
    std::string listing;
    for (const auto& entry : fs::directory_iterator(machine / "drives" / "C")) {
        listing += " " + entry.path().filename().string();
        if (entry.is_regular_file()) {
            listing += "(" + std::to_string(entry.file_size()) + ")";
        }
    }
    return listing;
}

// The autoexec files a next start must have left: the machine's own
// AUTOEXEC.BAT byte for byte (or none when it had none), no generated one,
// and after a clean-up start neither the backup nor the marker. The faults
// found, one a line.
std::string AutoexecFaults(const fs::path& machine, const std::optional<std::string>& own,
                           bool cleanUp) {
    std::string faults;
    const auto autoexec = RootFilesNamed(machine, "AUTOEXEC.BAT");
    if (autoexec.size() > 1) {
        faults += "more than one AUTOEXEC.BAT\n";
    }
    if (!own && !autoexec.empty()) {
        const std::string text = ReadWholeFile(autoexec.front());
        faults += text.rfind(horvil::kOwnFileMarker, 0) == 0
                      ? "a generated AUTOEXEC.BAT is left\n"
                      : "an AUTOEXEC.BAT came from nowhere\n";
    }
    if (own && autoexec.empty()) {
        faults += "the machine's own AUTOEXEC.BAT is missing\n";
    }
    if (own && autoexec.size() == 1 && ReadWholeFile(autoexec.front()) != *own) {
        const std::string text = ReadWholeFile(autoexec.front());
        faults += text.rfind(horvil::kOwnFileMarker, 0) == 0
                      ? "a generated AUTOEXEC.BAT stands in place of the machine's own\n"
                      : "AUTOEXEC.BAT is not the machine's own byte for byte\n";
    }
    if (cleanUp) {
        for (std::string_view name : {"~Autoexe.Y2k", "~Y2KGone.Tmp"}) {
            if (!RootFilesNamed(machine, name).empty()) {
                faults += std::string(name) + " is left after the clean-up start\n";
            }
        }
    }
    return faults;
}

// One crash: the operation, and whether the process ended before or after it.
struct CrashPoint {
    std::int64_t k = 0;
    sim::FaultTiming timing = sim::FaultTiming::before;
    std::string Name() const {
        return std::to_string(k) + (timing == sim::FaultTiming::before ? " before" : " after");
    }
};

// A sweep of crash points over the restart test's run on one new machine.
class CrashSweep {
public:
    CrashSweep(const fs::path& work, bool noAutoexec) : work_(work) {
        MakeMachine(Made(), kRestartingProfile, noAutoexec);
        const auto autoexec = RootFilesNamed(Made(), "AUTOEXEC.BAT");
        if (!autoexec.empty()) {
            own_ = ReadWholeFile(autoexec.front());
        }
    }

    fs::path Made() const { return work_ / "made"; }
    const std::optional<std::string>& own() const { return own_; }

    // The file operations of the whole run, counted on a copy of the machine.
    std::int64_t CountOperations() const {
        const fs::path machine = work_ / "count";
        fs::copy(Made(), machine, fs::copy_options::recursive);
        const StartResult run = StartProgram(machine, kRunTail, "");
        EXPECT_TRUE(run.opened && !run.scriptFailed && run.saved)
            << "the clean run did not come through";
        EXPECT_EQ(run.outcome.exitCode, exitcode::normal);
        EXPECT_GE(run.outcome.boots, 2) << "the run did not restart the machine";
        return run.fileOperations;
    }

    // Crashes a run at every point in a child of its own, side by side; the
    // state each crash left, by point. A point the run never reaches (the
    // child came through) has no state.
    std::map<std::int64_t, std::string> Crash(const std::vector<CrashPoint>& points) {
        ChildPool pool(ChildPool::Workers());
        std::vector<int> children;
        for (const CrashPoint& point : points) {
            const fs::path machine = CrashFolder(point);
            fs::remove_all(machine);
            fs::copy(Made(), machine, fs::copy_options::recursive);
            children.push_back(pool.Start([&] {
                return StartInChild(machine, kRunTail, "", [&](sim::FaultPlan& plan) {
                    plan.CrashAt(point.k, point.timing);
                });
            }));
        }
        pool.WaitAll();
        std::map<std::int64_t, std::string> states;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int status = pool.Status(children[i]);
            if (status == sim::FaultPlan::kCrashStatus) {
                states[points[i].k] = RunState(CrashFolder(points[i]));
            } else {
                EXPECT_EQ(status, kRunCameThrough) << "crash point " << points[i].Name();
            }
        }
        return states;
    }

    fs::path CrashFolder(const CrashPoint& point) const {
        return work_ / ("crash-" + std::to_string(point.k) +
                        (point.timing == sim::FaultTiming::before ? "b" : "a"));
    }

private:
    fs::path work_;
    std::optional<std::string> own_;
};

// Every operation up to here is a crash point: the run prepares its restart
// test early; after it, every kStride-th operation, and every operation
// where the state on disk changes between two points tried, found by halving.
constexpr std::int64_t kDense = 48;
constexpr std::int64_t kStride = 64;

std::vector<CrashPoint> PointsAt(const std::vector<std::int64_t>& ks, sim::FaultTiming timing) {
    std::vector<CrashPoint> points;
    for (const std::int64_t k : ks) {
        points.push_back({k, timing});
    }
    return points;
}

// Crash points of a run of `n` operations with the states they left, before
// each operation; the operations where a state differs from the one before.
struct BeforeCrashes {
    std::map<std::int64_t, std::string> states;
    std::vector<std::int64_t> changes;
};

BeforeCrashes CrashBeforeOperations(CrashSweep& sweep, std::int64_t n) {
    std::vector<std::int64_t> ks;
    for (std::int64_t k = 1; k <= n; k += (k < kDense ? 1 : kStride)) {
        ks.push_back(k);
    }
    ks.push_back(n);
    BeforeCrashes crashes;
    crashes.states = sweep.Crash(PointsAt(ks, sim::FaultTiming::before));
    EXPECT_EQ(crashes.states.size(), std::set<std::int64_t>(ks.begin(), ks.end()).size())
        << "a crash point within the run's operations was not reached";
    for (;;) {
        std::vector<std::int64_t> halves;
        for (auto at = crashes.states.begin(); std::next(at) != crashes.states.end(); ++at) {
            const auto next = std::next(at);
            if (next->first - at->first > 1 && next->second != at->second) {
                halves.push_back((at->first + next->first) / 2);
            }
        }
        if (halves.empty()) {
            break;
        }
        crashes.states.merge(sweep.Crash(PointsAt(halves, sim::FaultTiming::before)));
    }
    for (auto at = crashes.states.begin(); std::next(at) != crashes.states.end(); ++at) {
        if (std::next(at)->second != at->second) {
            crashes.changes.push_back(std::next(at)->first);
        }
    }
    return crashes;
}

struct Recovery {
    std::string_view tail;
    bool cleanUp = false;
};
constexpr Recovery kRecoveries[] = {{kRunTail, false}, {kCleanUpTail, true}};

void SweepCrashes(bool noAutoexec) {
    TemporaryFolder folder("horvil-crash");
    CrashSweep sweep(folder.path(), noAutoexec);
    ASSERT_EQ(sweep.own().has_value(), !noAutoexec);
    const std::int64_t n = sweep.CountOperations();
    ASSERT_GT(n, kDense);

    const BeforeCrashes before = CrashBeforeOperations(sweep, n);
    // Right after each operation that changed the disk, and the one before.
    std::set<std::int64_t> afterKs;
    for (const std::int64_t k : before.changes) {
        afterKs.insert(k - 1);
        afterKs.insert(k);
    }
    afterKs.erase(0);
    const auto after = sweep.Crash(PointsAt(
        std::vector<std::int64_t>(afterKs.begin(), afterKs.end()), sim::FaultTiming::after));
    EXPECT_EQ(after.size(), afterKs.size()) << "an operation that changed the disk was not reached";

    // The next starts, once for every different state the crashes left.
    std::map<std::string, CrashPoint> distinct;
    for (const auto& [k, state] : before.states) {
        distinct.emplace(state, CrashPoint{k, sim::FaultTiming::before});
    }
    for (const auto& [k, state] : after) {
        distinct.emplace(state, CrashPoint{k, sim::FaultTiming::after});
    }
    struct NextStart {
        CrashPoint point;
        Recovery recovery;
        fs::path machine;
        int child = 0;
    };
    std::vector<NextStart> starts;
    ChildPool pool(ChildPool::Workers());
    const std::string keys = EnterKeys();
    for (const auto& [state, point] : distinct) {
        for (const Recovery& recovery : kRecoveries) {
            NextStart start{point, recovery,
                            folder.path() / ("next-" + std::to_string(starts.size()))};
            fs::copy(sweep.CrashFolder(point), start.machine, fs::copy_options::recursive);
            start.child =
                pool.Start([&] { return StartInChild(start.machine, recovery.tail, keys); });
            starts.push_back(start);
        }
    }
    pool.WaitAll();
    for (const NextStart& start : starts) {
        const std::string faults =
            AutoexecFaults(start.machine, sweep.own(), start.recovery.cleanUp);
        const int status = pool.Status(start.child);
        EXPECT_TRUE(faults.empty() && status == kRunCameThrough)
            << "crash at operation " << start.point.Name() << " of " << n << ", next start "
            << start.recovery.tail << (status == kRunCameThrough ? "" : ": the start went wrong")
            << "\n"
            << faults << "C:\\ after the crash:" << RootListing(sweep.CrashFolder(start.point))
            << "\nC:\\ after the next start:" << RootListing(start.machine);
    }
    std::cout << "crash points tried: " << before.states.size() << " before and " << after.size()
              << " after an operation, of " << n << " operations; " << before.changes.size()
              << " operations changed the disk; " << distinct.size()
              << " different states, each given both next starts\n";
}

TEST(CrashRecoveryTest, ACrashAtAnyOperationOfTheRestartTestLeavesTheOwnAutoexecRecoverable) {
    SweepCrashes(false);
}

TEST(CrashRecoveryTest, ACrashOnAMachineWithoutAutoexecLeavesNoneBehind) {
    SweepCrashes(true);
}

}  // namespace
}  // namespace horvil::app
