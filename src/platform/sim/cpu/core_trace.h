// The record of one run of the x86 core, from which `X86Core::RunRemembered`
// makes the same run again without the emulator (see x86_core.h).
//
// A run is a function of the processor's registers as it starts, of the
// plain memory it reads before writing it, and of what the ports and the
// live memory answer it, in order, at their moments. The record keeps:
//   start          the registers as the run began (the key);
//   inputs         each plain byte read before the run wrote it, as it read;
//   events         every port access and live memory access, in order, with
//                  the count of instructions begun before it (its moment)
//                  and, for a read, the registers as its instruction began;
//   plainWrites    every plain byte written, in order, with the count of
//                  events before it; `finalBytes` the same as its last
//                  values in runs of addresses, for writing at once
//                  (`inputRuns` the inputs so, for checking at once);
//   end            the registers at the service entry the run reached, and
//                  the instructions it ran to get there; `endPatch` the
//                  registers that differ there from `start`.
// Private to the x86 core's sources (it speaks the emulator's types).
#pragma once

#include <x86emu.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <optional>
#include <vector>

#include "platform/sim/cpu/x86_core.h"

namespace horvil::sim {

// Copies `N` bytes (a multiple of 16) in 16-byte moves: a recording takes
// the registers at every instruction, and for this size the moves cost less
// than the string move a plain copy becomes.
template <std::size_t N>
inline void CopyInChunks(void* to, const void* from) {
    static_assert(N % 16 == 0);
    auto* out = static_cast<std::uint8_t*>(to);
    const auto* in = static_cast<const std::uint8_t*>(from);
#pragma GCC unroll 32
    for (std::size_t i = 0; i < N; i += 16) {
        std::memcpy(out + i, in + i, 16);
    }
}

// The processor's architectural registers as an instruction begins: the
// general, special, vector, segment and system registers, and an interrupt
// the emulator has pending. (The emulator derives the rest from these at
// each instruction.)
struct CoreState {
    static constexpr std::size_t kRegisterBytes = offsetof(x86emu_regs_t, msr);
    static_assert(kRegisterBytes % 16 == 0);
    std::array<std::uint8_t, kRegisterBytes> registers{};
    std::uint8_t interruptNumber = 0;
    unsigned interruptType = 0;
    unsigned interruptError = 0;

    static CoreState Of(const x86emu_regs_t& x86) {
        CoreState state;
        state.Take(x86);
        return state;
    }
    void Take(const x86emu_regs_t& x86) {
        CopyInChunks<kRegisterBytes>(registers.data(), &x86);
        interruptNumber = x86.intr_nr;
        interruptType = x86.intr_type;
        interruptError = x86.intr_errcode;
    }
    // Whether `x86` holds these registers (as `Of(x86) == *this`). The
    // first general registers (where the records of different calls differ)
    // are compared first, inline.
    bool Matches(const x86emu_regs_t& x86) const {
        std::uint64_t head = 0;
        std::uint64_t ours = 0;
        std::memcpy(&head, &x86, sizeof head);
        std::memcpy(&ours, registers.data(), sizeof ours);
        return head == ours && x86.intr_nr == interruptNumber && x86.intr_type == interruptType &&
               x86.intr_errcode == interruptError &&
               std::memcmp(&x86, registers.data(), kRegisterBytes) == 0;
    }
    void Into(x86emu_regs_t& x86) const {
        CopyInChunks<kRegisterBytes>(&x86, registers.data());
        x86.intr_nr = interruptNumber;
        x86.intr_type = interruptType;
        x86.intr_errcode = interruptError;
    }
    bool operator==(const CoreState& other) const = default;
};

// The registers a run changed, as the eight-byte words of `to` that differ
// from `from`: applied to registers that hold `from`, they make them hold
// `to` with a few word stores.
class CoreStatePatch {
public:
    CoreStatePatch() = default;
    CoreStatePatch(const CoreState& from, const CoreState& to);
    void Into(x86emu_regs_t& x86) const {
        auto* bytes = reinterpret_cast<std::uint8_t*>(&x86);
        for (const Word& word : words_) {
            std::memcpy(bytes + word.offset, &word.value, sizeof word.value);
        }
        x86.intr_nr = interruptNumber_;
        x86.intr_type = interruptType_;
        x86.intr_errcode = interruptError_;
    }

private:
    struct Word {
        std::uint64_t value = 0;
        std::uint32_t offset = 0;
    };
    std::vector<Word> words_;
    std::uint8_t interruptNumber_ = 0;
    unsigned interruptType_ = 0;
    unsigned interruptError_ = 0;
};

enum class TraceAccess : std::uint8_t { portIn, portOut, liveRead, liveWrite };

struct TraceEvent {
    TraceAccess kind = TraceAccess::portIn;
    std::uint8_t value = 0;
    std::uint32_t where = 0;         // the port or the linear address
    std::uint64_t instructions = 0;  // instructions begun in the run before it, its own included
    std::uint64_t stamp = 0;         // the emulator's time stamp counter, from the run's start
    std::uint32_t instructionStart = 0;    // reads: its instruction's registers (`starts`)
    std::uint32_t firstOfInstruction = 0;  // the first event of its instruction
};

struct PlainWrite {
    std::uint32_t linear = 0;
    std::uint8_t value = 0;
    std::uint32_t eventsBefore = 0;
};

// Bytes of plain memory at consecutive addresses: `count` bytes from
// `linear`, held in their set's pool from `offset`.
struct ByteRun {
    std::uint32_t linear = 0;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
};

// Runs of bytes at consecutive addresses, ascending and apart, their bytes
// in one pool (one allocation for all of them).
struct ByteRuns {
    std::vector<ByteRun> runs;
    std::vector<std::uint8_t> pool;

    const std::uint8_t* BytesOf(const ByteRun& run) const { return pool.data() + run.offset; }
};

struct CoreTrace;

// A record made right after another one from the registers a caller gave
// (`X86Core::RunRememberedFrom`): what those registers made of the other's
// end is this record's start, reached from that end by `toStart`. Good while
// the cache has lost no record since (`generation`).
struct CoreTraceSuccessor {
    CpuRegisters given;
    CoreTrace* next = nullptr;
    std::uint64_t generation = 0;
    CoreStatePatch toStart;
};

struct CoreTrace {
    CoreState start;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> inputs;
    std::vector<TraceEvent> events;
    std::vector<CoreState> starts;
    std::vector<PlainWrite> plainWrites;
    ByteRuns finalBytes;
    ByteRuns inputRuns;
    CoreState end;
    CoreStatePatch endPatch;  // from `start` to `end`
    std::uint64_t instructions = 0;
    std::uint64_t stamp = 0;
    std::uint8_t vector = 0;  // the service entry reached
    // The records made next from this one's end, the latest last (a few).
    std::vector<CoreTraceSuccessor> successors;
    static constexpr std::size_t kMostSuccessors = 4;

    // Makes `finalBytes` from `plainWrites`, `inputRuns` from `inputs` and
    // `endPatch` from `start` and `end`.
    void Seal();
};

// A set of linear addresses, flat: a recording asks it at every plain
// access of its run.
class AddressSet {
public:
    // Adds `linear`; false if it was there.
    bool Insert(std::uint32_t linear);
    bool Contains(std::uint32_t linear) const;

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no linear address
    std::size_t Slot(std::uint32_t linear) const;
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(256, kEmpty);
    std::size_t size_ = 0;
};

// A run being recorded.
struct TraceRecording {
    CoreTrace trace;
    AddressSet written;                       // plain bytes the run wrote
    AddressSet seen;                          // plain bytes among the inputs
    CoreState instructionStart;               // of the instruction running
    std::optional<std::uint32_t> startIndex;  // its place in `trace.starts`
    std::uint32_t firstOfInstruction = 0;
    bool plainWriteInInstruction = false;
    std::uint64_t stampStart = 0;
    bool valid = true;      // false: the run cannot be made from a record
    bool complete = false;  // the service entry was reached
    const CoreTrace* replaces = nullptr;
};

// The records of the runs last made, newest first.
class CoreTraceCache {
public:
    static constexpr std::size_t kCapacity = 16;

    // The newest record from the registers `start` for which `holds` is
    // true (it is then made the newest), or none.
    template <typename Holds>
    CoreTrace* Find(const x86emu_regs_t& start, Holds holds) {
        for (auto it = traces_.begin(); it != traces_.end(); ++it) {
            if (it->start.Matches(start) && holds(*it)) {
                traces_.splice(traces_.begin(), traces_, it);
                return &traces_.front();
            }
        }
        return nullptr;
    }
    // Keeps `trace` as the newest record, in the place of `replaced` (a
    // record of this cache) when given; the oldest goes beyond the capacity.
    void Keep(CoreTrace trace, const CoreTrace* replaced);
    // Counts the records the cache has let go: a pointer to a record taken
    // at one count is good while the count stays.
    std::uint64_t generation() const { return generation_; }

private:
    std::list<CoreTrace> traces_;
    std::uint64_t generation_ = 0;
};

}  // namespace horvil::sim
