// How long the simulated clock chip takes to catch up with machine time after
// a long pause: a year, and a century, in one access.
#include <benchmark/benchmark.h>

#include "platform/sim/chip/rtc_chip.h"

namespace horvil::sim {
namespace {

constexpr MachineTime kStart = std::chrono::seconds(1000);
constexpr std::int64_t kSecondsPerDay = 86400;

RtcChip ChipAtTheEndOf1999(CenturyAt99To00 century) {
    RtcChip chip(century, FreshRtcChipState(kStart));
    WriteChipClock(chip, {0x19, 0x99, 0x06, 0x15, 0x13, 0x14, 0x15, 3}, kStart);
    return chip;
}

void AdvanceChip(benchmark::State& state, std::int64_t days) {
    const RtcChipState start = ChipAtTheEndOf1999(CenturyAt99To00::load20).State();
    const MachineTime end = kStart + std::chrono::seconds(days * kSecondsPerDay + 12345);
    for (auto _ : state) {
        RtcChip chip(CenturyAt99To00::load20, start);
        chip.AdvanceTo(end);
        benchmark::DoNotOptimize(chip.Read(kYearRegister, end));
    }
}

void BM_AdvanceChipByAYear(benchmark::State& state) {
    AdvanceChip(state, 366);
}
void BM_AdvanceChipByACentury(benchmark::State& state) {
    AdvanceChip(state, 36525);
}

BENCHMARK(BM_AdvanceChipByAYear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceChipByACentury)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace horvil::sim
