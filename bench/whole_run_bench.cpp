// Host time of whole runs of the system on a simulated PC, headless on
// virtual time: the century tests with both rollovers on a machine whose chip
// carries the century (no restart test), and the whole run with the restart
// test and its two restarts on a machine that repairs the century when it
// restarts; and the century run into a data folder that holds many stored
// reports already. Each iteration runs on a fresh copy of a new machine; the
// counters give the machine time the run covered and the machine starts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/headless_front_end.h"
#include "app/machine_command.h"
#include "app/system_runner.h"
#include "platform/headless/key_script.h"
#include "platform/sim/machine/machine.h"
#include "records/report_storage.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

// A scratch folder holding a new machine of `profile` and a copy to run on.
class BenchFolder {
public:
    explicit BenchFolder(std::string_view profile) {
        std::string pattern = (fs::temp_directory_path() / "horvil-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no scratch folder");
        }
        path_ = pattern;
        PcCommand create;
        create.kind = PcCommand::Kind::create;
        create.machine = (path_ / "made").string();
        create.profile = std::string(profile);
        create.date = "1999-03-12";
        create.time = "10:20:30";
        if (CreateMachineCommand(create) != exitcode::normal) {
            throw std::runtime_error("no machine");
        }
    }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // Puts `count` stored reports (the first names in order) into C:\Y2K of
    // the new machine, the run's data folder.
    void StoreReports(int count) const {
        for (int number = 0; number < count; ++number) {
            std::ofstream(path_ / "made" / "drives" / "C" / "Y2K" / StoredReportName(number))
                << "stored report\r\n";
        }
    }

    // A fresh copy of the new machine, on the disk: the run's own flushes
    // then write what the run changed, not the copy of a folder of
    // thousands of reports made just before it. The first is copied whole;
    // each later one is the last brought back to the new machine: what the
    // run added goes, and what it changed is copied again (copying a folder
    // of thousands of reports before each run would take longer than the
    // runs).
    fs::path FreshMachine() {
        const fs::path machine = path_ / "run";
        if (copied_) {
            Restore(path_ / "made", machine);
        } else {
            fs::remove_all(machine);
            fs::copy(path_ / "made", machine, fs::copy_options::recursive);
            copied_ = true;
        }
        const int folder = ::open(machine.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::syncfs(folder) != 0) {
            throw std::runtime_error("no fresh machine on the disk");
        }
        ::close(folder);
        // A change from now on gives a file a change time after this (the
        // kernel's clock for file times lags by a tick at most).
        ::clock_gettime(CLOCK_REALTIME, &unchangedBefore_);
        unchangedBefore_.tv_sec -= 1;
        return machine;
    }

private:
    // Whether the file `copy` may differ from `original`: one changed since
    // the copy was last ready is compared with it (a file copied again
    // would be changed again at the next look; one that is the same keeps
    // its change time and is trusted from then on).
    bool Differs(const fs::path& original, const fs::path& copy) const {
        struct stat status {};
        if (::lstat(copy.c_str(), &status) != 0) {
            return true;
        }
        if (status.st_ctim.tv_sec < unchangedBefore_.tv_sec ||
            (status.st_ctim.tv_sec == unchangedBefore_.tv_sec &&
             status.st_ctim.tv_nsec < unchangedBefore_.tv_nsec)) {
            return false;
        }
        struct stat kept {};
        if (::lstat(original.c_str(), &kept) != 0 || kept.st_mode != status.st_mode ||
            kept.st_size != status.st_size) {
            return true;
        }
        const auto bytes = [](const fs::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return bytes(original) != bytes(copy);
    }

    // Makes the folder `copy` hold again what the folder `original` holds.
    void Restore(const fs::path& original, const fs::path& copy) const {
        for (const fs::directory_entry& entry : fs::directory_iterator(copy)) {
            const fs::path from = original / entry.path().filename();
            const fs::file_status kept = fs::symlink_status(from);
            if (!fs::exists(kept) || kept.type() != entry.symlink_status().type()) {
                fs::remove_all(entry.path());
            } else if (fs::is_directory(kept)) {
                Restore(from, entry.path());
            } else if (Differs(from, entry.path())) {
                fs::remove(entry.path());
                fs::copy(from, entry.path());
            }
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(original)) {
            const fs::path to = copy / entry.path().filename();
            if (!fs::exists(fs::symlink_status(to))) {
                fs::copy(entry.path(), to, fs::copy_options::recursive);
            }
        }
    }

    fs::path path_;
    bool copied_ = false;
    timespec unchangedBefore_{};
};

// What one run covered.
struct RunCovered {
    double machineSeconds = 0;
    int boots = 0;
    int exitCode = -1;
};

RunCovered RunFromPrompt(const fs::path& machine, const std::string& tail) {
    headless::ScriptPlayer player(headless::ParseKeyScript(""));
    auto opened =
        sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime, 1.0,
                           [&](sim::Machine& pc) -> std::unique_ptr<sim::FrontEnd> {
                               return std::make_unique<HeadlessFrontEnd>(pc, player, std::nullopt);
                           });
    if (!opened) {
        throw std::runtime_error(opened.error().text());
    }
    sim::Machine& pc = *opened.value();
    pc.SetProgramRunner(RunSystemProgramStart);
    const auto began = pc.clock().Now();
    const auto followed = pc.RunFromPrompt("C:\\Y2K", "Horvil.exe " + tail, {}, 8);
    if (!followed) {
        throw std::runtime_error(followed.error().text());
    }
    const sim::MachineOutcome& outcome = followed.value();
    RunCovered covered;
    covered.machineSeconds = std::chrono::duration<double>(pc.clock().Now() - began).count();
    covered.boots = outcome.boots;
    covered.exitCode = outcome.exitCode;
    return covered;
}

void RunWholly(benchmark::State& state, std::string_view profile, const std::string& tail,
               int storedReports = 0) {
    BenchFolder folder(profile);
    folder.StoreReports(storedReports);
    RunCovered covered;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path machine = folder.FreshMachine();
        state.ResumeTiming();
        covered = RunFromPrompt(machine, tail);
        benchmark::DoNotOptimize(covered);
    }
    if (covered.exitCode != exitcode::normal) {
        state.SkipWithError("the run did not end normally");
    }
    state.counters["machine_s"] = covered.machineSeconds;
    state.counters["boots"] = covered.boots;
}

// The century tests and both rollovers, no restart test.
void BM_CenturyAndRollovers(benchmark::State& state) {
    RunWholly(state, "carries-century", "/C /Z /N");
}
BENCHMARK(BM_CenturyAndRollovers)->Unit(benchmark::kMillisecond);

// The whole run with the restart test and both restarts.
void BM_RunWithRestart(benchmark::State& state) {
    RunWholly(state, "repairs-on-restart", "/C /Z");
}
BENCHMARK(BM_RunWithRestart)->Unit(benchmark::kMillisecond);

// The whole run with the restart test on each machine profile (a profile
// whose BIOS ROM image is not installed is skipped).
void BM_RunWithRestartOn(benchmark::State& state, std::string_view profile) {
    const auto found = sim::ProfileByName(profile);
    if (found && !found->biosRom.empty() && !fs::exists(found->biosRom)) {
        state.SkipWithError("the profile's BIOS ROM image is not installed");
        return;
    }
    RunWholly(state, profile, "/C /Z");
}
BENCHMARK_CAPTURE(BM_RunWithRestartOn, carries_century, "carries-century")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, repairs_on_restart, "repairs-on-restart")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, reports_2000, "reports-2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, no_century_logic, "no-century-logic")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, clamps_year, "clamps-year")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, cached_century, "cached-century")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, flag_thief, "flag-thief")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, dos_rejects_2000, "dos-rejects-2000")
    ->Unit(benchmark::kMillisecond);
// The machines whose INT 1Ah is a BIOS ROM image's own handler on the core
// (target: at most twice the time of carries_century, which they resemble).
BENCHMARK_CAPTURE(BM_RunWithRestartOn, seabios, "seabios")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunWithRestartOn, bochs_bios, "bochs-bios")->Unit(benchmark::kMillisecond);

// The whole run with the restart test and the three-minute rollover waits.
void BM_RunWithRestartThreeMinuteWaits(benchmark::State& state) {
    RunWholly(state, "repairs-on-restart", "/C /Z /3");
}
BENCHMARK(BM_RunWithRestartThreeMinuteWaits)->Unit(benchmark::kMillisecond);

// The century run into a data folder of N stored reports: its report takes
// the first free name, here the last but one of the 17,576 at most, so the
// cost of naming it must not grow with the folder.
void BM_RunIntoAFolderOfReports(benchmark::State& state) {
    RunWholly(state, "carries-century", "/C /Z /N", static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RunIntoAFolderOfReports)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(kReportNameCount - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horvil::app
