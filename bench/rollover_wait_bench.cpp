// Host time that one simulated minute of the rollover wait loop costs on
// virtual time, on a whole simulated PC (a machine directory made as
// `horvil-pc create` makes one, opened on virtual time). Each pass reads the
// clocks as the system's wait loop does, through the machine's own services:
// the CMOS date and time through ports 70h/71h (with the update wait before
// every register), the BIOS date and time (INT 1Ah 04h, 02h), the DOS date
// and time (INT 21h 2Ah, 2Ch), a key poll and the CMOS minutes. The program's
// once-a-second tick runs throughout.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/sim/dos/dos_services.h"
#include "platform/sim/machine/machine.h"
#include "platform/sim/chip/rtc_registers.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using platform::kCmosDataPort;
using platform::kCmosIndexPort;
using platform::MakeWord;
using platform::Registers;

constexpr MachineTime kSimulatedMinute = std::chrono::minutes(1);
// Half a minute before the rollover: the minute measured holds the midnight.
constexpr ChipClock kBeforeMidnight{0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x30, 6};

// A new machine in a scratch folder, open on virtual time; the folder goes
// when the bench machine does.
class BenchMachine {
public:
    BenchMachine() {
        char pattern[] = "/tmp/horvil-bench-XXXXXX";
        scratch_ = ::mkdtemp(pattern);
        fs::create_directories(scratch_ / "dist");
        NewMachine made;
        made.clock = kBeforeMidnight;
        made.distFolder = scratch_ / "dist";
        if (const auto created = CreateMachine(scratch_ / "pc", made); !created) {
            throw std::runtime_error(created.error().text());
        }
        auto opened = Machine::Open(scratch_ / "pc", TimeBaseKind::virtualTime);
        if (!opened) {
            throw std::runtime_error(opened.error().text());
        }
        machine_ = std::move(opened).value();
        machine_->pc().StartTicks([this] { ++timerTicks_; });
    }
    ~BenchMachine() {
        machine_.reset();
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

    MachineTime Now() { return machine_->clock().Now(); }
    int timerTicks() const { return timerTicks_; }

    // The system's register read: wait while the update is in progress, then
    // select and read the register.
    std::uint8_t ReadCmosRegister(std::uint8_t index) {
        platform::Ports& ports = machine_->pc().ports;
        do {
            ports.Out(kCmosIndexPort, kStatusA);
        } while ((ports.In(kCmosDataPort) & kUpdateInProgressBit) != 0);
        ports.Out(kCmosIndexPort, index);
        return ports.In(kCmosDataPort);
    }
    Registers CallInterrupt(std::uint8_t vector, std::uint8_t function) {
        Registers in;
        in.ax = MakeWord(function, 0);
        return machine_->pc().interrupts.Call(vector, in);
    }

    void Pass(bool pollKeyboard) {
        for (const std::uint8_t index :
             {kCenturyRegister, kYearRegister, kMonthRegister, kDayOfMonthRegister, kHoursRegister,
              kMinutesRegister, kSecondsRegister}) {
            benchmark::DoNotOptimize(ReadCmosRegister(index));
        }
        benchmark::DoNotOptimize(CallInterrupt(platform::kBiosClockInterrupt, kBiosReadRtcDate));
        benchmark::DoNotOptimize(CallInterrupt(platform::kBiosClockInterrupt, kBiosReadRtcTime));
        // The DOS date and time; the DOS time is also what the wait compares.
        benchmark::DoNotOptimize(CallInterrupt(platform::kDosInterrupt, kDosGetDate));
        benchmark::DoNotOptimize(CallInterrupt(platform::kDosInterrupt, kDosGetTime));
        if (pollKeyboard) {
            benchmark::DoNotOptimize(machine_->pc().keyboard.Poll());
        }
        benchmark::DoNotOptimize(ReadCmosRegister(kMinutesRegister));
    }

private:
    fs::path scratch_;
    std::unique_ptr<Machine> machine_;
    int timerTicks_ = 0;
};

void RunSimulatedMinute(benchmark::State& state, bool pollKeyboard) {
    std::int64_t passes = 0;
    std::int64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<BenchMachine>();
        const MachineTime end = machine->Now() + kSimulatedMinute;
        state.ResumeTiming();
        while (machine->Now() < end) {
            machine->Pass(pollKeyboard);
            ++passes;
        }
        state.PauseTiming();
        ticks += machine->timerTicks();
        machine.reset();  // saves the machine file: not part of the wait
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["passesPerMinute"] =
        benchmark::Counter(static_cast<double>(passes) / iterations);
    state.counters["ticksPerMinute"] = benchmark::Counter(static_cast<double>(ticks) / iterations);
}

// The wait loop as the system runs it: a key poll (1 ms) on every pass.
void BM_RolloverWaitMinute(benchmark::State& state) {
    RunSimulatedMinute(state, true);
}
// The clock reads alone, without the key poll: many more passes a minute.
void BM_RolloverWaitMinuteWithoutKeyPoll(benchmark::State& state) {
    RunSimulatedMinute(state, false);
}

BENCHMARK(BM_RolloverWaitMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolloverWaitMinuteWithoutKeyPoll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horvil::sim
