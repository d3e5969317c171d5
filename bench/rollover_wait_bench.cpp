// Host time that one simulated minute of the rollover wait loop costs on
// virtual time. Each pass reads the clocks as the system's wait loop does:
// the CMOS date and time through ports 70h/71h (with the update wait before
// every register), the BIOS date and time (INT 1Ah 04h, 02h), the DOS date
// and time, a key poll and the CMOS minutes.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "platform/call_gate.h"
#include "platform/interrupts.h"
#include "platform/sim/bios_clock.h"
#include "platform/sim/cmos_ports.h"
#include "platform/sim/time_base.h"

namespace horvil::sim {
namespace {

using platform::kCmosDataPort;
using platform::kCmosIndexPort;
using platform::Registers;

constexpr MachineTime kStart = std::chrono::seconds(1000);
constexpr MachineTime kSimulatedMinute = std::chrono::minutes(1);

// INT 1Ah to the BIOS. INT 21h reaches no DOS yet: its calls cost their
// interrupt time only until the DOS services are wired in here.
class BenchInterrupts final : public platform::Interrupts {
public:
    BenchInterrupts(platform::CallGate& gate, BiosClock& bios) : Interrupts(gate), bios_(bios) {}

protected:
    Registers DoCall(std::uint8_t vector, const Registers& in) override {
        if (vector == platform::kBiosClockInterrupt) {
            return bios_.Call(in);
        }
        return in;
    }

private:
    BiosClock& bios_;
};

struct Machine {
    Machine()
        : time(kStart),
          programTime(time),
          gate(programTime, ticks),
          chip(CenturyAt99To00::untouched, FreshRtcChipState(kStart)),
          data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart}),
          bios(chip, data, DefaultProfile(), time),
          ports(gate, chip, time),
          interrupts(gate, bios) {
        WriteChipClock(chip, {0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x55, 6}, kStart);
        ticks.Register([this] { ++timerTicks; }, programTime.Elapsed());
    }

    // The system's register read: wait while the update is in progress, then
    // select and read the register.
    std::uint8_t ReadCmosRegister(std::uint8_t index) {
        do {
            ports.Out(kCmosIndexPort, kStatusA);
        } while ((ports.In(kCmosDataPort) & kUpdateInProgressBit) != 0);
        ports.Out(kCmosIndexPort, index);
        return ports.In(kCmosDataPort);
    }
    Registers CallInterrupt(std::uint8_t vector, std::uint16_t ax) {
        Registers in;
        in.ax = ax;
        return interrupts.Call(vector, in);
    }

    void Pass(bool pollKeyboard) {
        for (const std::uint8_t index :
             {kCenturyRegister, kYearRegister, kMonthRegister, kDayOfMonthRegister, kHoursRegister,
              kMinutesRegister, kSecondsRegister}) {
            benchmark::DoNotOptimize(ReadCmosRegister(index));
        }
        benchmark::DoNotOptimize(CallInterrupt(platform::kBiosClockInterrupt, 0x0400));
        benchmark::DoNotOptimize(CallInterrupt(platform::kBiosClockInterrupt, 0x0200));
        // The DOS date and time (INT 21h 2Ah, 2Ch); the DOS time is also what
        // the wait compares.
        benchmark::DoNotOptimize(CallInterrupt(platform::kDosInterrupt, 0x2A00));
        benchmark::DoNotOptimize(CallInterrupt(platform::kDosInterrupt, 0x2C00));
        if (pollKeyboard) {
            gate.Enter(platform::CallKind::keyboardPoll);
        }
        benchmark::DoNotOptimize(ReadCmosRegister(kMinutesRegister));
    }

    VirtualTimeBase time;
    ProgramTime programTime;
    platform::TickDelivery ticks;
    platform::CallGate gate;
    RtcChip chip;
    BiosDataArea data;
    BiosClock bios;
    CmosPorts ports;
    BenchInterrupts interrupts;
    int timerTicks = 0;
};

void RunSimulatedMinute(benchmark::State& state, bool pollKeyboard) {
    std::int64_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto machine = std::make_unique<Machine>();
        const MachineTime end = machine->time.Now() + kSimulatedMinute;
        state.ResumeTiming();
        while (machine->time.Now() < end) {
            machine->Pass(pollKeyboard);
            ++passes;
        }
        benchmark::DoNotOptimize(machine->timerTicks);
    }
    state.counters["passesPerMinute"] =
        benchmark::Counter(static_cast<double>(passes) / static_cast<double>(state.iterations()));
}

// The wait loop as the system runs it: a key poll (1 ms) on every pass.
void BM_RolloverWaitMinute(benchmark::State& state) {
    RunSimulatedMinute(state, true);
}
// The clock reads alone, without the key poll: about 25 times as many passes.
void BM_RolloverWaitMinuteWithoutKeyPoll(benchmark::State& state) {
    RunSimulatedMinute(state, false);
}

BENCHMARK(BM_RolloverWaitMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolloverWaitMinuteWithoutKeyPoll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horvil::sim
