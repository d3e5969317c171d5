// The simulated PC's x86 core: instructions a second on a tight loop over
// the machine's own memory, and the cost of one INT 1Ah 02h call from a
// program (the core's dispatch through the vector table, the machine's BIOS
// reading the chip, the return).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/interrupts.h"
#include "platform/sim/bios/bios_clock.h"
#include "platform/sim/bios/machine_memory.h"
#include "platform/sim/chip/cmos_ports.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/cpu/x86_core.h"

namespace horvil::sim {
namespace {

constexpr std::uint16_t kSegment = 0x1000;
constexpr std::uint16_t kEntry = 0x0100;

// INT 1Ah by the machine's BIOS, INT 20h ends the program.
class BenchServices final : public InterruptServices {
public:
    explicit BenchServices(BiosClock& bios) : bios_(bios) {}
    bool Serve(std::uint8_t vector, platform::FarAddress, X86Core& core) override {
        if (vector != platform::kBiosClockInterrupt) {
            return false;
        }
        CpuRegisters r = core.Registers();
        const platform::Registers out =
            bios_.Call({r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.flags});
        r.ax = out.ax;
        r.cx = out.cx;
        r.dx = out.dx;
        r.flags = out.flags;
        core.SetRegisters(r);
        return true;
    }

private:
    BiosClock& bios_;
};

// One machine's chip, BIOS, memory and ports on virtual time.
struct BenchMachine {
    BenchMachine() { InstallServiceVectors(memory); }

    CoreEnd Run(const std::string& program) {
        for (std::size_t i = 0; i < program.size(); ++i) {
            memory.WritePhysical(kSegment * 16 + kEntry + i, static_cast<std::uint8_t>(program[i]));
        }
        CpuRegisters r;
        r.cs = r.ds = r.es = r.ss = kSegment;
        r.ip = kEntry;
        r.sp = 0xFFFE;
        core.SetRegisters(r);
        return core.Run(services);
    }

    VirtualTimeBase clock{MachineTime{0}};
    ProgramTime programTime{clock};
    platform::TickDelivery ticks;
    platform::CallGate gate{programTime, ticks};
    RtcChip chip{CenturyAt99To00::untouched, FreshRtcChipState(MachineTime{0})};
    BiosDataArea biosData{BiosDataState{}};
    BiosClock bios{chip, biosData, BiosSettings{}, clock};
    MachineMemory memory{gate, biosData, clock, 0xFC};
    CmosPorts ports{gate, chip, clock};
    X86Core core{memory, ports, clock};
    BenchServices services{bios};
};

void BM_TightLoopInstructionsPerSecond(benchmark::State& state) {
    BenchMachine machine;
    // XOR CX,CX; LOOP $ (65536 times); INT 20h
    const std::string program("\x31\xC9\xE2\xFE\xCD\x20", 6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.Run(program));
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(machine.core.instructions()), benchmark::Counter::kIsRate);
}

void BM_Int1A02CallFromAProgram(benchmark::State& state) {
    BenchMachine machine;
    // MOV CX,1000; L: PUSH CX; MOV AH,02h; INT 1Ah; POP CX; LOOP L; INT 20h
    const std::string program("\xB9\xE8\x03\x51\xB4\x02\xCD\x1A\x59\xE2\xF8\xCD\x20", 13);
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.Run(program));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_TightLoopInstructionsPerSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Int1A02CallFromAProgram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horvil::sim
