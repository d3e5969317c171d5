// The simulated PC's x86 processor: a real-mode core (on the packaged x86
// emulation library the build installs) over the machine's own memory and
// ports, with the machine's BIOS and DOS services reached through the
// interrupt vector table.
//
// Memory: every instruction fetch, read and write goes to a `CoreMemory`, by
// linear address (segment x 16 + offset, wrapping at 1 MB as on a processor
// whose address line 20 is off). Ports: every IN and OUT goes to the
// machine's `platform::Ports`, a byte at a time, so the core reaches whatever
// the machine's port dispatch answers. A port the machine does not answer
// reads what the dispatch gives (FFh on this machine) and is logged once.
//
// Interrupts: an INT instruction goes through the vector table at 0000:0000
// as on the processor (flags, CS and IP pushed, IF and TF cleared, CS:IP from
// the vector). The machine's own services live at fixed addresses in the ROM
// segment: service entry F000:F100 + n serves interrupt n. A vector that
// points there (the machine sets all 256 so, see `InstallServiceVectors`) is
// served in C++ by the `InterruptServices` given to `Run`; a program that has
// hooked a vector gets its own handler, which may chain to the old vector by
// a far jump or PUSHF + far call and so reach the service entry too. When a
// service has run, the core returns as IRET does, except that the carry and
// zero flags are the ones the service left (as a BIOS returns with RETF 2).
//
// Machine time: each instruction takes a fixed 128 ns (the rate of an
// emulator counting instructions with shift 7), spent on the machine clock
// as the instructions run (`MachineClock::Compute`: virtual time moves by
// it, host time runs by itself), so a program that polls a clock sees it
// move and a run on virtual time is repeatable. Port accesses and services
// cost what a platform call costs on top.
//
// A run the core remembers (`RunRemembered`, for a handler called again and
// again, as the BIOS ROM's clock services are) is recorded as it runs: the
// registers it began with, the plain memory it read, every port and live
// memory access in order at its instruction, the plain memory it wrote, and
// the registers at the service entry it reached. A later run from the same
// registers over the same plain memory is made from the record: the port and
// live memory accesses are made again, in order, at the same instruction
// counts (so at the same machine time, with the same time charged before and
// between them), the plain bytes written, the instructions counted, and the
// service entry served with the recorded registers. Where a read answers
// otherwise than in the record, the run goes on on the emulator from the
// registers its instruction began with, that instruction's accesses already
// made given back to it, and the record is corrected from there on. A run
// that reads the processor's time stamp counter or model registers, writes
// fixed memory, or does not reach a service entry is not recorded.
//
// The run ends when a service stops the program, at a jump to the reset
// entry FFFF:0000, at HLT, at a processor fault (divide error, invalid
// opcode, ...) or at the instruction limit (a program that runs away).
// An exception thrown from inside a service or port access (the end of a
// program start) passes through the emulator's C frames only as a stored
// exception: the core stops and rethrows it from `Run`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/sim/time/time_base.h"

struct x86emu_s;

namespace horvil::sim {

class CoreTraceCache;
enum class TraceAccess : std::uint8_t;
struct TraceEvent;
struct TraceRecording;
struct CoreTrace;

// The first linear address past the memory the core reaches.
inline constexpr std::uint32_t kMegabyte = 0x100000;

// What a byte of memory is to a run the core remembers (`RunRemembered`):
//   fixed  it never changes and a write there is not memory (ROM);
//   plain  it changes only when written, and reading it does nothing (RAM);
//   live   reading or writing it may depend on the moment (the BIOS data
//          area's tick count): each access is made in order at its moment.
enum class MemoryKind { fixed, plain, live };

// The machine's physical memory as the core reads and writes it: by linear
// address, without a call gate (an access is part of its instruction).
class CoreMemory {
public:
    virtual ~CoreMemory() = default;
    virtual std::uint8_t ReadPhysical(std::uint32_t linear) = 0;
    virtual void WritePhysical(std::uint32_t linear, std::uint8_t value) = 0;
    // Every byte is live unless the memory says otherwise.
    virtual MemoryKind KindAt(std::uint32_t /*linear*/) const { return MemoryKind::live; }
    // The kind of the byte at `linear` and, unless it is live (a live byte
    // is not read here), its value: what a recording asks at every access.
    virtual std::uint8_t ReadUnlessLive(std::uint32_t linear, MemoryKind& kind) {
        kind = KindAt(linear);
        return kind == MemoryKind::live ? 0 : ReadPhysical(linear);
    }
    // Where plain bytes can be read without a call: every plain byte below
    // `lowEnd` reads as `low[linear]`, every one from `highStart` up to 1 MB
    // as `high[linear - highStart]`. None unless the memory says otherwise.
    // With `kinds`, their kinds too: every byte below `lowEnd` is plain but
    // those from `liveStart` to `liveEnd` (live); every byte from `highStart`
    // is plain where `highPlain[linear - highStart]` is nonzero and fixed
    // elsewhere, and reads as `high[linear - highStart]` either way.
    struct DirectBytes {
        const std::uint8_t* low = nullptr;
        std::uint32_t lowEnd = 0;
        const std::uint8_t* high = nullptr;
        std::uint32_t highStart = kMegabyte;
        bool kinds = false;
        std::uint32_t liveStart = 0;
        std::uint32_t liveEnd = 0;
        const std::uint8_t* highPlain = nullptr;
    };
    virtual DirectBytes Direct() const { return {}; }
    // Writes plain bytes at consecutive addresses, as that many writes do.
    virtual void WriteBytes(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            WritePhysical(linear + static_cast<std::uint32_t>(i), bytes[i]);
        }
    }
};

// A `platform::Memory` seen as physical memory (each byte passes its gate).
class PlatformMemoryBus final : public CoreMemory {
public:
    explicit PlatformMemoryBus(platform::Memory& memory) : memory_(memory) {}
    std::uint8_t ReadPhysical(std::uint32_t linear) override;
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override;

private:
    platform::Memory& memory_;
};

// The registers of a real-mode program.
struct CpuRegisters {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ds = 0, es = 0, ss = 0;
    std::uint16_t ip = 0;
    std::uint16_t flags = 0x0002;
    friend bool operator==(const CpuRegisters&, const CpuRegisters&) = default;
};

inline constexpr std::uint16_t kCpuCarryFlag = 0x0001;
inline constexpr std::uint16_t kCpuZeroFlag = 0x0040;

// Where the machine's own services stand: F000:F100 + the interrupt number.
// Linear addresses wrap at 1 MB: address line 20 is off.
inline constexpr std::uint32_t kLinearAddressMask = 0xFFFFF;
inline constexpr std::uint16_t kRomSegment = 0xF000;
inline constexpr std::uint16_t kServiceEntryBase = 0xF100;
constexpr platform::FarAddress ServiceEntry(std::uint8_t vector) {
    return {kRomSegment, static_cast<std::uint16_t>(kServiceEntryBase + vector)};
}
// The processor's reset entry.
inline constexpr platform::FarAddress kResetEntry{0xFFFF, 0x0000};

// Points all 256 vectors of the table at the machine's service entries.
void InstallServiceVectors(CoreMemory& memory);
// The vector `vector` of the table, and setting it.
platform::FarAddress ReadVector(CoreMemory& memory, std::uint8_t vector);
void WriteVector(CoreMemory& memory, std::uint8_t vector, platform::FarAddress target);

// "1000:0100".
std::string AddressText(platform::FarAddress address);

class X86Core;

// The machine's services for the interrupts a program calls.
class InterruptServices {
public:
    virtual ~InterruptServices() = default;
    // Serves interrupt `vector`, called at `caller` (the address after the
    // INT instruction, or the return address of a chained call), with the
    // core's registers to read and change. False stops the program (the
    // service said why to its owner); the core then returns from `Run`.
    virtual bool Serve(std::uint8_t vector, platform::FarAddress caller, X86Core& core) = 0;
};

struct CoreSettings {
    // A program that runs this many instructions (64 s of machine time) is
    // stopped: one that polls a clock across a midnight needs a few seconds.
    std::uint64_t instructionLimit = 500'000'000;
    // The ports the machine answers; every other one is logged once.
    std::function<bool(std::uint16_t port)> portAnswered;
    // Where the core's log lines go (none: dropped).
    std::function<void(const std::string& line)> log;
};

// How many remembered runs were made from their record: wholly, or up to a
// read that answered otherwise (then on the emulator); and of the first, how
// many were found as the successor of the record before (RunRememberedFrom).
struct RememberedRuns {
    std::uint64_t replayed = 0;
    std::uint64_t corrected = 0;
    std::uint64_t followed = 0;
};

// Why `Run` returned.
struct CoreEnd {
    enum class Kind { stopped, reset, halted, fault, instructionLimit };
    Kind kind = Kind::stopped;
    platform::FarAddress where;  // the instruction at which it ended
    std::string message;         // for halted, fault and instructionLimit
};

class X86Core {
public:
    X86Core(CoreMemory& memory, platform::Ports& ports, MachineClock& clock,
            CoreSettings settings = {});
    ~X86Core();
    X86Core(const X86Core&) = delete;
    X86Core& operator=(const X86Core&) = delete;

    CpuRegisters Registers() const;
    void SetRegisters(const CpuRegisters& registers);

    // Runs from the registers as they stand until the program ends; the
    // exceptions of a program start's end pass through.
    CoreEnd Run(InterruptServices& services);
    // Runs as `Run` does, from the record of an earlier run from the same
    // registers where it holds (see above).
    CoreEnd RunRemembered(InterruptServices& services);
    // SetRegisters(registers), then RunRemembered: a caller that starts its
    // runs so lets the core skip both where it made the same run from the
    // same registers right after the record it ended with last.
    CoreEnd RunRememberedFrom(const CpuRegisters& registers, InterruptServices& services);

    // Instructions run since the core was made.
    std::uint64_t instructions() const { return instructions_; }
    RememberedRuns remembered() const { return remembered_; }
    CoreMemory& memory() { return memory_; }

    // Memory by segment and offset, as the program sees it.
    std::uint8_t ReadByte(platform::FarAddress address);
    void WriteByte(platform::FarAddress address, std::uint8_t value);
    std::uint16_t ReadWord(platform::FarAddress address);
    void WriteWord(platform::FarAddress address, std::uint16_t value);

private:
    static unsigned MemoryAccess(x86emu_s* emu, std::uint32_t address, std::uint32_t* value,
                                 unsigned type);
    static int Interrupt(x86emu_s* emu, std::uint8_t number, unsigned type);
    static int BeforeInstruction(x86emu_s* emu);
    static X86Core& Owner(x86emu_s* emu);

    std::uint8_t PortIn(std::uint16_t port);
    void PortOut(std::uint16_t port, std::uint8_t value);
    void LogUnanswered(std::uint16_t port, std::uint8_t value, bool write);
    std::uint8_t MemoryRead(std::uint32_t linear);
    // The byte at `linear` and its kind as `memory_.ReadUnlessLive` gives
    // them, read in place where the memory's direct bytes say what it is.
    std::uint8_t ReadUnlessLive(std::uint32_t linear, MemoryKind& kind) {
        const CoreMemory::DirectBytes& d = direct_;
        if (d.kinds) {
            if (linear < d.lowEnd && (linear < d.liveStart || linear >= d.liveEnd)) {
                kind = MemoryKind::plain;
                return d.low[linear];
            }
            if (linear >= d.highStart && linear < kMegabyte) {
                const std::uint32_t at = linear - d.highStart;
                kind = d.highPlain[at] != 0 ? MemoryKind::plain : MemoryKind::fixed;
                return d.high[at];
            }
        }
        return memory_.ReadUnlessLive(linear, kind);
    }
    void MemoryWrite(std::uint32_t linear, std::uint8_t value);
    bool Step();
    void CountInstruction();
    void ServeAt(std::uint8_t vector);
    void Stop(CoreEnd end);
    // The instruction time not yet spent on the machine clock, spent in
    // whole microseconds.
    void SpendInstructionTime() {
        if (pendingNanoseconds_ >= kNanosecondsPerMicrosecond) {
            SpendPendingTime();
        }
    }
    void SpendPendingTime();
    // The instructions up to `instructions` since the run began, counted as
    // Step counts them; their time is spent by the next SpendInstructionTime
    // at once (the machine clock's computing time adds up, and nothing looks
    // at the clock before it).
    void AdvanceTo(std::uint64_t instructions) {
        const std::uint64_t count = instructions - (instructions_ - runStart_);
        instructions_ += count;
        const std::uint64_t pending = pendingNanoseconds_ + count * kInstructionNanoseconds;
        if (pending > kMostPendingNanoseconds) {
            SpendLongAdvance(pending);
            return;
        }
        pendingNanoseconds_ = static_cast<std::uint32_t>(pending);
    }
    void SpendLongAdvance(std::uint64_t pending);

    static constexpr std::uint32_t kInstructionNanoseconds = 128;
    static constexpr std::uint32_t kNanosecondsPerMicrosecond = 1000;
    static constexpr std::uint64_t kMostPendingNanoseconds = 0xFFFFFFFF;
    void BeginRun(InterruptServices& services);
    CoreEnd EndRun();

    // Remembered runs (x86_core_replay.cpp).
    bool Tracing() const;
    void BeginInstructionRecord();
    void CompleteRecord(std::uint8_t vector);
    void Record(TraceEvent event);
    std::optional<std::uint8_t> TakeRedo(TraceAccess kind, std::uint32_t where);
    bool InputsHold(const CoreTrace& trace, const CoreMemory::DirectBytes& direct);
    // RunRemembered from registers that hold `known`'s start (when given);
    // a record found after `previous` ended, from `given`, is kept as its
    // successor.
    CoreEnd RunFromRecords(InterruptServices& services, CoreTrace* known, CoreTrace* previous,
                           const CpuRegisters* given);
    void Replay(CoreTrace& trace);
    void Diverge(CoreTrace& trace, std::size_t index, std::uint8_t value, std::uint64_t stamp);
    void KeepRecord();

    CoreMemory& memory_;
    platform::Ports& ports_;
    MachineClock& clock_;
    CoreSettings settings_;
    x86emu_s* emu_;
    InterruptServices* services_ = nullptr;
    std::uint64_t instructions_ = 0;
    std::uint64_t runStart_ = 0;
    std::uint64_t runs_ = 0;  // runs begun
    std::uint32_t pendingNanoseconds_ = 0;
    bool stopped_ = false;
    CoreEnd end_;
    std::exception_ptr failure_;
    std::set<std::uint16_t> loggedPorts_;
    // The records of remembered runs; the run being recorded; the accesses
    // an instruction made again is given back; its count is not taken again.
    std::unique_ptr<CoreTraceCache> traces_;
    // The record whose end the registers hold (a run made from it stopped at
    // its service entry, and nothing changed the registers since), or none.
    CoreTrace* heldEnd_ = nullptr;
    std::uint64_t registerSets_ = 0;  // calls of SetRegisters
    std::unique_ptr<TraceRecording> recording_;
    std::vector<TraceEvent> redo_;
    std::size_t redoNext_ = 0;
    bool skipStep_ = false;
    RememberedRuns remembered_;
    // The memory's direct bytes, taken as a run begins and after a service.
    CoreMemory::DirectBytes direct_;
};

}  // namespace horvil::sim
