// Host time of one INT 1Ah 02h (read the time) through a BIOS ROM image's own
// handler on the x86 core, on a machine of each ROM profile, against the
// machine's own hand-modelled service; and of one 00h (read the tick count)
// that finds a new count, which the core cannot make from its record. A
// profile whose ROM is not installed is skipped.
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

constexpr platform::FarAddress kTickCountLow{0x0040, 0x006C};

// How each call is made: the same call again and again, or a read of the
// tick count after the count was set to a new value (the ROM's handler
// reads another count than its last run read: the run goes back to the
// emulator at its first read).
enum class Calls { readTime, readNewTicks };

void CallReadTime(benchmark::State& state, std::string_view profileName,
                  Calls calls = Calls::readTime) {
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
        if (calls == Calls::readTime) {
            in.ax = platform::MakeWord(sim::kBiosReadRtcTime, 0);
            for (auto _ : state) {
                benchmark::DoNotOptimize(pc.interrupts.Call(platform::kBiosClockInterrupt, in));
            }
        } else {
            in.ax = platform::MakeWord(sim::kBiosReadTicks, 0);
            std::uint8_t ticks = 0;
            for (auto _ : state) {
                pc.memory.WriteByte(kTickCountLow, ++ticks);
                benchmark::DoNotOptimize(pc.interrupts.Call(platform::kBiosClockInterrupt, in));
            }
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

// A ROM call made on the emulator (from its first read on) and recorded.
void BM_ReadNewTicksThroughSeabiosRom(benchmark::State& state) {
    CallReadTime(state, "seabios", Calls::readNewTicks);
}
BENCHMARK(BM_ReadNewTicksThroughSeabiosRom)->Unit(benchmark::kMicrosecond);

void BM_ReadNewTicksHandModelled(benchmark::State& state) {
    CallReadTime(state, "carries-century", Calls::readNewTicks);
}
BENCHMARK(BM_ReadNewTicksHandModelled)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horvil::app
