// Host time of one INT 1Ah 02h (read the time) through a BIOS ROM image's own
// handler on the x86 core, on a machine of each ROM profile, against the
// machine's own hand-modelled service; a profile whose ROM is not installed
// is skipped.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/dist_folder.h"
#include "platform/interrupts.h"
#include "platform/sim/bios/bios_clock_services.h"
#include "platform/sim/machine/machine.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

void CallReadTime(benchmark::State& state, std::string_view profileName) {
    const auto profile = sim::ProfileByName(profileName);
    if (!profile) {
        state.SkipWithError("no such profile");
        return;
    }
    if (!profile->biosRom.empty() && !fs::exists(profile->biosRom)) {
        state.SkipWithError("the profile's ROM is not installed");
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "horvil-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no scratch folder");
    }
    const fs::path folder = pattern;
    sim::NewMachine made;
    made.profile = std::string(profileName);
    made.clock = sim::ChipClock{.century = 0x19,
                                .year = 0x99,
                                .month = 0x03,
                                .day = 0x12,
                                .hours = 0x10,
                                .minutes = 0x20,
                                .seconds = 0x30,
                                .dayOfWeek = 6};
    made.distFolder = FindDistFolder();
    if (const auto created = sim::CreateMachine(folder / "pc", made); !created) {
        fs::remove_all(folder);
        throw std::runtime_error(created.error().text());
    }
    {
        auto opened = sim::Machine::Open(folder / "pc", sim::TimeBaseKind::virtualTime);
        if (!opened) {
            fs::remove_all(folder);
            throw std::runtime_error(opened.error().text());
        }
        platform::Pc& pc = opened.value()->pc();
        platform::Registers in;
        in.ax = platform::MakeWord(sim::kBiosReadRtcTime, 0);
        for (auto _ : state) {
            benchmark::DoNotOptimize(pc.interrupts.Call(platform::kBiosClockInterrupt, in));
        }
    }
    fs::remove_all(folder);
}

void BM_ReadTimeThroughSeabiosRom(benchmark::State& state) {
    CallReadTime(state, "seabios");
}
BENCHMARK(BM_ReadTimeThroughSeabiosRom)->Unit(benchmark::kMicrosecond);

void BM_ReadTimeThroughBochsBiosRom(benchmark::State& state) {
    CallReadTime(state, "bochs-bios");
}
BENCHMARK(BM_ReadTimeThroughBochsBiosRom)->Unit(benchmark::kMicrosecond);

void BM_ReadTimeHandModelled(benchmark::State& state) {
    CallReadTime(state, "carries-century");
}
BENCHMARK(BM_ReadTimeHandModelled)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horvil::app
