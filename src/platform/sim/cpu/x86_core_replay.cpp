// The core's remembered runs: recording a run, making it again from its
// record, and going back to the emulator where a read answers otherwise.
#include <x86emu.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/sim/cpu/core_trace.h"
#include "platform/sim/cpu/x86_core.h"

namespace horvil::sim {
namespace {

// Instructions that read state the record does not hold: WRMSR, RDTSC,
// RDMSR, RDPMC (0Fh 30h-33h).
constexpr std::uint8_t kTwoByteOpcode = 0x0F;
constexpr std::uint8_t kFirstHiddenStateOpcode = 0x30;
constexpr std::uint8_t kLastHiddenStateOpcode = 0x33;
constexpr int kMostPrefixes = 14;

bool IsPrefix(std::uint8_t byte) {
    switch (byte) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65:
        case 0x66:
        case 0x67:
        case 0xF0:
        case 0xF2:
        case 0xF3:
            return true;
        default:
            return false;
    }
}

// Whether `count` bytes are alike: a few (a stack frame, a variable) in a
// loop, more with memcmp.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    constexpr std::size_t kFew = 16;
    if (count > kFew) {
        return std::memcmp(a, b, count) == 0;
    }
    std::uint8_t differ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        differ |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
    return differ == 0;
}

bool IsRead(TraceAccess kind) {
    return kind == TraceAccess::portIn || kind == TraceAccess::liveRead;
}

}  // namespace

bool X86Core::Tracing() const {
    return recording_ && !recording_->complete;
}

// Before an instruction runs: its registers, in case one of its reads is
// answered otherwise by a later run; whether it reads hidden state.
void X86Core::BeginInstructionRecord() {
    if (!Tracing()) {
        return;
    }
    TraceRecording& r = *recording_;
    r.instructionStart.Take(emu_->x86);
    r.startIndex.reset();
    r.firstOfInstruction = static_cast<std::uint32_t>(r.trace.events.size());
    r.plainWriteInInstruction = false;
    std::uint32_t at = emu_->x86.R_CS_BASE + emu_->x86.R_EIP;
    for (int i = 0; i <= kMostPrefixes; ++i, ++at) {
        MemoryKind kind = MemoryKind::live;
        const std::uint8_t byte = ReadUnlessLive(at & kLinearAddressMask, kind);
        if (kind == MemoryKind::live) {
            r.valid = false;  // code in live memory: its bytes are not looked at here
            return;
        }
        if (IsPrefix(byte)) {
            continue;
        }
        if (byte == kTwoByteOpcode) {
            const std::uint8_t second = ReadUnlessLive((at + 1) & kLinearAddressMask, kind);
            if (kind == MemoryKind::live) {
                r.valid = false;
                return;
            }
            if (second >= kFirstHiddenStateOpcode && second <= kLastHiddenStateOpcode) {
                r.valid = false;
            }
        }
        return;
    }
}

void X86Core::CompleteRecord(std::uint8_t vector) {
    if (!Tracing()) {
        return;
    }
    TraceRecording& r = *recording_;
    r.trace.end = CoreState::Of(emu_->x86);
    r.trace.instructions = instructions_ - runStart_;
    r.trace.stamp = emu_->x86.R_TSC - r.stampStart;
    r.trace.vector = vector;
    r.complete = true;
}

void X86Core::Record(TraceEvent event) {
    TraceRecording& r = *recording_;
    event.instructions = instructions_ - runStart_;
    event.stamp = emu_->x86.R_TSC - r.stampStart;
    event.firstOfInstruction = r.firstOfInstruction;
    if (IsRead(event.kind)) {
        // Made again from its instruction's start, the instruction would
        // write its plain bytes twice around a read that may differ.
        if (r.plainWriteInInstruction) {
            r.valid = false;
        }
        if (!r.startIndex) {
            r.startIndex = static_cast<std::uint32_t>(r.trace.starts.size());
            r.trace.starts.push_back(r.instructionStart);
        }
        event.instructionStart = *r.startIndex;
    }
    r.trace.events.push_back(event);
}

std::optional<std::uint8_t> X86Core::TakeRedo(TraceAccess kind, std::uint32_t where) {
    const TraceEvent& given = redo_[redoNext_];
    if (given.kind != kind || given.where != where) {
        throw std::logic_error("x86 core: an instruction made again made other accesses");
    }
    const std::uint8_t value = given.value;
    if (++redoNext_ == redo_.size()) {
        redo_.clear();
        redoNext_ = 0;
    }
    return value;
}

std::uint8_t X86Core::MemoryRead(std::uint32_t linear) {
    if (!Tracing() && redo_.empty()) {
        return memory_.ReadPhysical(linear);
    }
    MemoryKind kind = MemoryKind::live;
    const std::uint8_t value = ReadUnlessLive(linear, kind);
    if (kind == MemoryKind::live) {
        if (!redo_.empty()) {
            return *TakeRedo(TraceAccess::liveRead, linear);
        }
        const std::uint8_t live = memory_.ReadPhysical(linear);
        if (Tracing()) {
            Record(TraceEvent{.kind = TraceAccess::liveRead, .value = live, .where = linear});
        }
        return live;
    }
    if (kind == MemoryKind::plain && Tracing()) {
        TraceRecording& r = *recording_;
        if (!r.written.Contains(linear) && r.seen.Insert(linear)) {
            r.trace.inputs.emplace_back(linear, value);
        }
    }
    return value;
}

void X86Core::MemoryWrite(std::uint32_t linear, std::uint8_t value) {
    if (!Tracing() && redo_.empty()) {
        memory_.WritePhysical(linear, value);
        return;
    }
    const MemoryKind kind = memory_.KindAt(linear);
    if (kind == MemoryKind::live && !redo_.empty()) {
        TakeRedo(TraceAccess::liveWrite, linear);
        return;
    }
    memory_.WritePhysical(linear, value);
    if (!Tracing()) {
        return;
    }
    TraceRecording& r = *recording_;
    switch (kind) {
        case MemoryKind::live:
            Record(TraceEvent{.kind = TraceAccess::liveWrite, .value = value, .where = linear});
            break;
        case MemoryKind::plain:
            r.trace.plainWrites.push_back(
                PlainWrite{linear, value, static_cast<std::uint32_t>(r.trace.events.size())});
            r.written.Insert(linear);
            r.plainWriteInInstruction = true;
            break;
        case MemoryKind::fixed:
            r.valid = false;  // what such a write does is the memory's own
            break;
    }
}

bool X86Core::InputsHold(const CoreTrace& trace, const CoreMemory::DirectBytes& direct) {
    for (const ByteRun& run : trace.inputRuns.runs) {
        const std::size_t count = run.count;
        const std::uint8_t* const held = trace.inputRuns.BytesOf(run);
        const std::uint8_t* in = nullptr;
        if (run.linear + count <= direct.lowEnd) {
            in = direct.low + run.linear;
        } else if (run.linear >= direct.highStart && run.linear + count <= kMegabyte) {
            in = direct.high + (run.linear - direct.highStart);
        }
        if (in != nullptr) {
            if (!SameBytes(in, held, count)) {
                return false;
            }
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (memory_.ReadPhysical(run.linear + static_cast<std::uint32_t>(i)) != held[i]) {
                return false;
            }
        }
    }
    return true;
}

CoreEnd X86Core::RunRemembered(InterruptServices& services) {
    return RunFromRecords(services, nullptr, nullptr, nullptr);
}

CoreEnd X86Core::RunRememberedFrom(const CpuRegisters& registers, InterruptServices& services) {
    CoreTrace* const held = heldEnd_;
    if (held != nullptr) {
        for (const CoreTraceSuccessor& successor : held->successors) {
            if (successor.generation == traces_->generation() && successor.given == registers) {
                // What SetRegisters(registers) makes of `held`'s end.
                successor.toStart.Into(emu_->x86);
                heldEnd_ = nullptr;
                return RunFromRecords(services, successor.next, nullptr, nullptr);
            }
        }
    }
    SetRegisters(registers);
    return RunFromRecords(services, nullptr, held, &registers);
}

CoreEnd X86Core::RunFromRecords(InterruptServices& services, CoreTrace* known, CoreTrace* previous,
                                const CpuRegisters* given) {
    BeginRun(services);
    const CoreMemory::DirectBytes& direct = direct_;
    CoreTrace* trace = nullptr;
    if (known != nullptr && InputsHold(*known, direct)) {
        trace = known;
        ++remembered_.followed;
    } else {
        trace = traces_->Find(emu_->x86, [this, &direct](const CoreTrace& candidate) {
            return InputsHold(candidate, direct);
        });
        if (trace != nullptr && previous != nullptr) {
            auto& successors = previous->successors;
            std::erase_if(successors, [this](const CoreTraceSuccessor& kept) {
                return kept.generation != traces_->generation();
            });
            if (successors.size() == CoreTrace::kMostSuccessors) {
                successors.erase(successors.begin());
            }
            successors.push_back(
                CoreTraceSuccessor{.given = *given,
                                   .next = trace,
                                   .generation = traces_->generation(),
                                   .toStart = CoreStatePatch(previous->end, trace->start)});
        }
    }
    if (trace != nullptr) {
        ++remembered_.replayed;
        Replay(*trace);
    } else {
        recording_ = std::make_unique<TraceRecording>();
        recording_->trace.start = CoreState::Of(emu_->x86);
        recording_->stampStart = emu_->x86.R_TSC;
        x86emu_run(emu_, 0);
    }
    return EndRun();
}

// The run from its record: each access made again at its instruction count
// (as `PortIn`, `PortOut` and the memory accesses make them outside a
// recording), the plain bytes written, the service entry served.
void X86Core::Replay(CoreTrace& trace) {
    const std::uint64_t stamp = emu_->x86.R_TSC;
    const std::uint64_t runsBefore = runs_;
    try {
        const TraceEvent* const events = trace.events.data();
        const std::size_t count = trace.events.size();
        for (std::size_t i = 0; i < count; ++i) {
            const TraceEvent& event = events[i];
            AdvanceTo(event.instructions);
            SpendInstructionTime();
            std::uint8_t read = event.value;
            switch (event.kind) {
                case TraceAccess::portIn: {
                    const auto port = static_cast<std::uint16_t>(event.where);
                    read = ports_.In(port);
                    if (settings_.log) {
                        LogUnanswered(port, read, false);
                    }
                    break;
                }
                case TraceAccess::portOut: {
                    const auto port = static_cast<std::uint16_t>(event.where);
                    ports_.Out(port, event.value);
                    if (settings_.log) {
                        LogUnanswered(port, event.value, true);
                    }
                    break;
                }
                case TraceAccess::liveRead:
                    read = memory_.ReadPhysical(event.where);
                    break;
                case TraceAccess::liveWrite:
                    memory_.WritePhysical(event.where, event.value);
                    break;
            }
            if (read != event.value) {
                Diverge(trace, i, read, stamp);
                return;
            }
        }
        for (const ByteRun& run : trace.finalBytes.runs) {
            memory_.WriteBytes(run.linear, trace.finalBytes.BytesOf(run), run.count);
        }
        AdvanceTo(trace.instructions);
        // The registers hold `trace.start` (the record was found by them)
        // unless a run was made from inside one of its accesses.
        if (runs_ == runsBefore) {
            trace.endPatch.Into(emu_->x86);
        } else {
            trace.end.Into(emu_->x86);
        }
        emu_->x86.R_TSC = stamp + trace.stamp;
        SpendInstructionTime();
        const std::uint64_t registerSets = registerSets_;
        ServeAt(trace.vector);
        if (stopped_ && !failure_ && registerSets == registerSets_ && runs_ == runsBefore) {
            heldEnd_ = &trace;  // the registers hold its end
        }
        if (!stopped_) {
            // The service lets the program go on: as after a service in
            // `Run`, the instruction it returns to runs without its count.
            skipStep_ = true;
            x86emu_run(emu_, 0);
        }
    } catch (...) {
        failure_ = std::current_exception();
        Stop(CoreEnd{});
    }
}

// The read `index` of the record answered `value`: the plain bytes written
// before it are written, the registers its instruction began with put back,
// and the emulator makes that instruction again (given back the accesses it
// made up to this read) and the rest of the run, recording it on from there.
void X86Core::Diverge(CoreTrace& trace, std::size_t index, std::uint8_t value,
                      std::uint64_t stamp) {
    ++remembered_.corrected;
    const TraceEvent& event = trace.events[index];
    auto recording = std::make_unique<TraceRecording>();
    CoreTrace& corrected = recording->trace;
    corrected.start = trace.start;
    corrected.inputs = trace.inputs;
    // The run made again is likely as long as the record's: room for as much.
    corrected.events.reserve(trace.events.size());
    corrected.starts.reserve(trace.starts.size());
    corrected.plainWrites.reserve(trace.plainWrites.size());
    corrected.events.assign(trace.events.begin(), trace.events.begin() + index + 1);
    corrected.events.back().value = value;
    corrected.starts.assign(trace.starts.begin(),
                            trace.starts.begin() + event.instructionStart + 1);
    for (const PlainWrite& write : trace.plainWrites) {
        if (write.eventsBefore > index) {
            break;
        }
        memory_.WritePhysical(write.linear, write.value);
        corrected.plainWrites.push_back(write);
        recording->written.Insert(write.linear);
    }
    for (const auto& input : trace.inputs) {
        recording->seen.Insert(input.first);
    }
    recording->instructionStart = trace.starts[event.instructionStart];
    recording->startIndex = event.instructionStart;
    recording->firstOfInstruction = event.firstOfInstruction;
    recording->stampStart = stamp;
    recording->replaces = &trace;

    redo_.assign(corrected.events.begin() + event.firstOfInstruction, corrected.events.end());
    redoNext_ = 0;
    trace.starts[event.instructionStart].Into(emu_->x86);
    emu_->x86.R_TSC = stamp + event.stamp;
    recording_ = std::move(recording);
    skipStep_ = true;
    x86emu_run(emu_, 0);
}

// A run recorded to its service entry, and readable from its record, is kept.
void X86Core::KeepRecord() {
    redo_.clear();
    redoNext_ = 0;
    skipStep_ = false;
    if (!recording_) {
        return;
    }
    std::unique_ptr<TraceRecording> recording = std::move(recording_);
    if (recording->valid && recording->complete && !failure_) {
        recording->trace.Seal();
        traces_->Keep(std::move(recording->trace), recording->replaces);
    }
}

}  // namespace horvil::sim
