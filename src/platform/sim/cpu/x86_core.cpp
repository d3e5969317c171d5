/*
 * Runs real-mode code on the emulator and connects it to the machine's memory, ports, clock and
 * C++ services. Run prepares the state, lets the emulator go, and settles time, record and failure
 * afterwards. In between, the emulator calls back: Step before an instruction, MemoryAccess for
 * memory and ports, Interrupt for interrupts and faults. An interrupt vector left as installed
 * leads to an address that Step recognises, where ServeAt calls the service and returns to the
 * program. Exceptions thrown in Step or MemoryAccess are held in `failure_` until the emulator has
 * returned.
 */
#include "platform/sim/cpu/x86_core.h"

#include <x86emu.h>

#include <cstdio>
#include <utility>

#include "platform/sim/cpu/core_trace.h"

namespace horvil::sim {

namespace {

// Each vector owns one address in this range, so the distance from the start is the vector: start
// + 21h stands for INT 21h.
constexpr std::uint32_t kServiceStart = std::uint32_t{kRomSegment} * 16 + kServiceEntryBase;
constexpr std::uint32_t kServiceEnd = kServiceStart + 0x100;
constexpr std::uint32_t kResetLinear = std::uint32_t{kResetEntry.segment} * 16 + kResetEntry.offset;
// The flags a service returns to its caller; the rest come back as pushed.
constexpr std::uint16_t kServiceStatusFlags = kCpuCarryFlag | kCpuZeroFlag;
constexpr std::uint8_t kDivideError = 0x00;
constexpr std::uint8_t kInvalidOpcode = 0x06;

constexpr std::uint32_t Linear(platform::FarAddress address) {
    return (std::uint32_t{address.segment} * 16 + address.offset) & kLinearAddressMask;
}

// The low byte of the type gives the width; a value other than the 16-bit and 32-bit ones counts
// as one byte.
int AccessSize(unsigned type) {
    switch (type & 0xFF) {
        case X86EMU_MEMIO_16:
            return 2;
        case X86EMU_MEMIO_32:
            return 4;
        default:
            return 1;
    }
}

// Loads a segment register as the emulator does. In real mode (CR0's PE
// clear) a load sets only the selector and its base (the selector x 16): a
// register that holds both already is left as it is, without the call.
void LoadSegment(x86emu_s* emu, sel_t* segment, std::uint16_t selector) {
    constexpr std::uint32_t kProtectionEnable = 0x1;
    // Both are compared because the base can differ from the selector: selector 1234h is left
    // alone only if its base is 12340h.
    if ((emu->x86.R_CR0 & kProtectionEnable) == 0 && segment->sel == selector &&
        segment->base == std::uint32_t{selector} << 4) {
        return;
    }
    x86emu_set_seg_register(emu, segment, selector);
}

std::string FaultName(std::uint8_t number) {
    switch (number) {
        case kDivideError:
            return "divide error";
        case kInvalidOpcode:
            return "invalid instruction";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "processor fault %02Xh", number);
            return text;
        }
    }
}

}  // namespace

// Splits the address so that the offset stays below 16: 12345h becomes 1234:0005. The cast keeps
// 16 bits of segment, so address bits from 20 up are dropped.
std::uint8_t PlatformMemoryBus::ReadPhysical(std::uint32_t linear) {
    return memory_.ReadByte(
        {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 0xF)});
}

void PlatformMemoryBus::WritePhysical(std::uint32_t linear, std::uint8_t value) {
    memory_.WriteByte(
        {static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 0xF)}, value);
}

// Gives all 256 vectors their own service entry, replacing what the table held. A program that
// later sets a vector takes that interrupt over, and can still chain to the entry it read before.
void InstallServiceVectors(CoreMemory& memory) {
    for (int vector = 0; vector < 256; ++vector) {
        WriteVector(memory, static_cast<std::uint8_t>(vector),
                    ServiceEntry(static_cast<std::uint8_t>(vector)));
    }
}

// A vector is four bytes, offset word first, low byte first: vector 21h has its offset at 84h and
// its segment at 86h.
platform::FarAddress ReadVector(CoreMemory& memory, std::uint8_t vector) {
    const std::uint32_t at = std::uint32_t{vector} * 4;
    auto word = [&](std::uint32_t linear) {
        return static_cast<std::uint16_t>(memory.ReadPhysical(linear) |
                                          (memory.ReadPhysical(linear + 1) << 8));
    };
    return {word(at + 2), word(at)};
}

void WriteVector(CoreMemory& memory, std::uint8_t vector, platform::FarAddress target) {
    const std::uint32_t at = std::uint32_t{vector} * 4;
    memory.WritePhysical(at, static_cast<std::uint8_t>(target.offset & 0xFF));
    memory.WritePhysical(at + 1, static_cast<std::uint8_t>(target.offset >> 8));
    memory.WritePhysical(at + 2, static_cast<std::uint8_t>(target.segment & 0xFF));
    memory.WritePhysical(at + 3, static_cast<std::uint8_t>(target.segment >> 8));
}

std::string AddressText(platform::FarAddress address) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", address.segment, address.offset);
    return text;
}

X86Core::X86Core(CoreMemory& memory, platform::Ports& ports, MachineClock& clock,
                 CoreSettings settings)
    : memory_(memory),
      ports_(ports),
      clock_(clock),
      settings_(std::move(settings)),
      emu_(x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW)),
      traces_(std::make_unique<CoreTraceCache>()) {
    // The static handlers find their core through this pointer, so it is set before they are
    // installed, and the core must stay at its address while the emulator lives.
    emu_->_private = this;
    x86emu_set_memio_handler(emu_, &X86Core::MemoryAccess);
    x86emu_set_intr_handler(emu_, &X86Core::Interrupt);
    x86emu_set_code_handler(emu_, &X86Core::BeforeInstruction);
}

X86Core::~X86Core() {
    x86emu_done(emu_);
}

X86Core& X86Core::Owner(x86emu_s* emu) {
    return *static_cast<X86Core*>(emu->_private);
}

CpuRegisters X86Core::Registers() const {
    const auto& x = emu_->x86;
    CpuRegisters r;
    r.ax = x.R_AX;
    r.bx = x.R_BX;
    r.cx = x.R_CX;
    r.dx = x.R_DX;
    r.si = x.R_SI;
    r.di = x.R_DI;
    r.bp = x.R_BP;
    r.sp = x.R_SP;
    r.cs = x.R_CS;
    r.ds = x.R_DS;
    r.es = x.R_ES;
    r.ss = x.R_SS;
    r.ip = x.R_IP;
    r.flags = static_cast<std::uint16_t>(x.R_FLG);
    return r;
}

// Sets the full 32-bit registers, so the upper halves become zero, and forces the flag bits that
// are always on. `heldEnd_` is dropped because the registers may no longer be those it stands for.
// FS and GS are left as they are.
void X86Core::SetRegisters(const CpuRegisters& r) {
    heldEnd_ = nullptr;
    ++registerSets_;
    auto& x = emu_->x86;
    x.R_EAX = r.ax;
    x.R_EBX = r.bx;
    x.R_ECX = r.cx;
    x.R_EDX = r.dx;
    x.R_ESI = r.si;
    x.R_EDI = r.di;
    x.R_EBP = r.bp;
    x.R_ESP = r.sp;
    x.R_EIP = r.ip;
    x.R_EFLG = r.flags | F_ALWAYS_ON;
    LoadSegment(emu_, emu_->x86.R_CS_SEL, r.cs);
    LoadSegment(emu_, emu_->x86.R_DS_SEL, r.ds);
    LoadSegment(emu_, emu_->x86.R_ES_SEL, r.es);
    LoadSegment(emu_, emu_->x86.R_SS_SEL, r.ss);
}

std::uint8_t X86Core::ReadByte(platform::FarAddress address) {
    return memory_.ReadPhysical(Linear(address));
}

void X86Core::WriteByte(platform::FarAddress address, std::uint8_t value) {
    memory_.WritePhysical(Linear(address), value);
}

// The high byte's offset wraps within the segment: a word at offset FFFFh takes its high byte from
// offset 0000h.
std::uint16_t X86Core::ReadWord(platform::FarAddress address) {
    const platform::FarAddress high{address.segment,
                                    static_cast<std::uint16_t>(address.offset + 1)};
    return static_cast<std::uint16_t>(ReadByte(address) | (ReadByte(high) << 8));
}

void X86Core::WriteWord(platform::FarAddress address, std::uint16_t value) {
    const platform::FarAddress high{address.segment,
                                    static_cast<std::uint16_t>(address.offset + 1)};
    WriteByte(address, static_cast<std::uint8_t>(value & 0xFF));
    WriteByte(high, static_cast<std::uint8_t>(value >> 8));
}

CoreEnd X86Core::Run(InterruptServices& services) {
    BeginRun(services);
    // With no run flags the emulator has no limit of its own; the run ends through Stop or a halt.
    x86emu_run(emu_, 0);
    return EndRun();
}

// Clears what the last run left. The instruction limit counts from `runStart_`, so each run gets
// the full limit, while nanoseconds not yet spent carry over.
void X86Core::BeginRun(InterruptServices& services) {
    services_ = &services;
    stopped_ = false;
    failure_ = nullptr;
    end_ = CoreEnd{};
    runStart_ = instructions_;
    ++runs_;
    heldEnd_ = nullptr;
    direct_ = memory_.Direct();
    // A halt that ended the last run would otherwise still be in force for this one.
    emu_->x86.mode &= ~static_cast<std::uint32_t>(_MODE_HALTED);
}

// Time is spent and the record settled before a held exception is thrown again, so the clock is up
// to date even when the run failed.
CoreEnd X86Core::EndRun() {
    services_ = nullptr;
    SpendInstructionTime();
    KeepRecord();
    if (failure_) {
        // The exchange empties `failure_` before the throw, so it cannot surface a second time.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    // An end given through Stop takes precedence over a halt. HLT is one byte long and IP is
    // already past it, so IP - 1 is its own address.
    if (!stopped_ && (emu_->x86.mode & _MODE_HALTED) != 0) {
        const platform::FarAddress at{emu_->x86.R_CS,
                                      static_cast<std::uint16_t>(emu_->x86.R_IP - 1)};
        end_ = CoreEnd{CoreEnd::Kind::halted, at, "halted at " + AddressText(at)};
    }
    return end_;
}

// The first end given is kept; a later call still stops the emulator but changes nothing else.
void X86Core::Stop(CoreEnd end) {
    if (!stopped_) {
        stopped_ = true;
        end_ = std::move(end);
    }
    x86emu_stop(emu_);
}

int X86Core::BeforeInstruction(x86emu_s* emu) {
    X86Core& core = Owner(emu);
    try {
        return core.Step() ? 0 : 1;
    } catch (...) {
        // An exception must not pass through the emulator's C frames. It is held here, and the
        // empty end only marks the run as stopped, since EndRun throws instead of returning it.
        core.failure_ = std::current_exception();
        core.Stop(CoreEnd{});
        return 1;
    }
}

// Before each instruction: time, the limit, and the machine's own addresses.
// The instruction after a service's return, and one made again after a
// replay left its record, are not counted again.
bool X86Core::Step() {
    if (stopped_) {
        return false;
    }
    if (skipStep_) {
        skipStep_ = false;
        return true;
    }
    const platform::FarAddress here{emu_->x86.R_CS, emu_->x86.R_IP};
    // Comparing linear addresses recognises an entry whatever segment and offset the program used
    // to reach it.
    const std::uint32_t linear = (emu_->x86.R_CS_BASE + emu_->x86.R_IP) & kLinearAddressMask;
    if (linear >= kServiceStart && linear < kServiceEnd) {
        // The order matters: the record is completed while the registers are still those at the
        // entry, and time is spent before the service can look at the clock. An entry is no
        // program instruction, so it is neither counted nor held to the limit.
        CompleteRecord(static_cast<std::uint8_t>(linear - kServiceStart));
        SpendInstructionTime();
        ServeAt(static_cast<std::uint8_t>(linear - kServiceStart));
        return !stopped_;
    }
    if (linear == kResetLinear) {
        Stop(CoreEnd{CoreEnd::Kind::reset, here, {}});
        return false;
    }
    // Checked before counting: with a limit of 1000, 1000 instructions run and the next one stops
    // the run at its address.
    if (instructions_ - runStart_ >= settings_.instructionLimit) {
        Stop(CoreEnd{CoreEnd::Kind::instructionLimit, here,
                     "instruction limit (" + std::to_string(settings_.instructionLimit) +
                         " instructions) reached at " + AddressText(here)});
        return false;
    }
    // Counted first, because the count kept with a recorded event includes the event's own
    // instruction.
    CountInstruction();
    BeginInstructionRecord();
    return true;
}

// Collects time until a whole microsecond is due, so the clock is not called at every instruction.
void X86Core::CountInstruction() {
    ++instructions_;
    pendingNanoseconds_ += kInstructionNanoseconds;
    if (pendingNanoseconds_ >= kNanosecondsPerMicrosecond) {
        SpendInstructionTime();
    }
}

// The clock takes whole microseconds and the rest waits: 2350 pending nanoseconds spend 2 and
// leave 350.
void X86Core::SpendPendingTime() {
    clock_.Compute(MachineTime{pendingNanoseconds_ / kNanosecondsPerMicrosecond});
    pendingNanoseconds_ %= kNanosecondsPerMicrosecond;
}

// For an amount that may exceed the 32-bit counter. The counter is replaced, not added to, so
// `pending` must already include what it held.
void X86Core::SpendLongAdvance(std::uint64_t pending) {
    clock_.Compute(MachineTime{static_cast<std::int64_t>(pending / kNanosecondsPerMicrosecond)});
    pendingNanoseconds_ = static_cast<std::uint32_t>(pending % kNanosecondsPerMicrosecond);
}

// The service entry of `vector` is reached: serve it, then return to the
// caller as IRET does with the service's status flags.
void X86Core::ServeAt(std::uint8_t vector) {
    // The words on the stack, read as ReadWord reads them (one read of the
    // memory for each live byte), in place where the direct bytes hold them.
    auto word = [this](std::uint16_t segment, std::uint16_t offset) {
        // The offset is 16 bits wide, so a stack frame that crosses the end of its segment wraps
        // to the start, as on the processor.
        auto byte = [this, segment](std::uint16_t at) {
            const std::uint32_t linear = Linear({segment, at});
            MemoryKind kind = MemoryKind::live;
            const std::uint8_t value = ReadUnlessLive(linear, kind);
            return kind == MemoryKind::live ? memory_.ReadPhysical(linear) : value;
        };
        return static_cast<std::uint16_t>(byte(offset) |
                                          byte(static_cast<std::uint16_t>(offset + 1)) << 8);
    };
    const auto ss = static_cast<std::uint16_t>(emu_->x86.R_SS);
    const auto sp = static_cast<std::uint16_t>(emu_->x86.R_SP);
    // INT pushed flags, CS and IP, so IP lies at SP, CS at SP + 2 and the flags at SP + 4.
    const platform::FarAddress caller{word(ss, static_cast<std::uint16_t>(sp + 2)), word(ss, sp)};
    // False means the program does not go on: the frame stays on the stack, and an end the service
    // has already given is kept.
    if (!services_->Serve(vector, caller, *this)) {
        if (!stopped_) {
            Stop(CoreEnd{CoreEnd::Kind::stopped, caller, {}});
        }
        return;
    }
    direct_ = memory_.Direct();  // as the service left the memory, for the run going on
    // Registers and frame are read again because the service may have changed them; a return
    // address or stack pointer it altered takes effect.
    CpuRegisters r = Registers();
    const std::uint16_t pushedFlags = word(r.ss, static_cast<std::uint16_t>(r.sp + 4));
    r.ip = word(r.ss, r.sp);
    r.cs = word(r.ss, static_cast<std::uint16_t>(r.sp + 2));
    r.sp = static_cast<std::uint16_t>(r.sp + 6);
    // Pushed flags 0246h, with a service that sets carry and clears zero, come back as 0207h. The
    // interrupt flag returns as the caller had it, though INT cleared it.
    r.flags = static_cast<std::uint16_t>((pushedFlags & ~kServiceStatusFlags) |
                                         (r.flags & kServiceStatusFlags));
    SetRegisters(r);
}

// A software interrupt goes on through the vector table, where the program may have its own
// handler. A fault ends the run instead, even if the program has set that vector.
int X86Core::Interrupt(x86emu_s* emu, std::uint8_t number, unsigned type) {
    X86Core& core = Owner(emu);
    const bool fault = (type & 0xFF) == INTR_TYPE_FAULT || (type & INTR_MODE_RESTART) != 0;
    if (!fault) {
        return 0;  // through the vector table
    }
    // The saved address is where the faulting instruction began; IP may already have moved on.
    const platform::FarAddress at{emu->x86.saved_cs,
                                  static_cast<std::uint16_t>(emu->x86.saved_eip)};
    core.Stop(CoreEnd{CoreEnd::Kind::fault, at, FaultName(number) + " at " + AddressText(at)});
    return 1;
}

// Splits an access into bytes, lowest first, because memory and ports are served a byte at a time.
// The low byte of `type` is the width, the bits above it the kind.
unsigned X86Core::MemoryAccess(x86emu_s* emu, std::uint32_t address, std::uint32_t* value,
                               unsigned type) {
    X86Core& core = Owner(emu);
    const unsigned kind = type & ~0xFFu;
    const int size = AccessSize(type);
    try {
        if (kind == X86EMU_MEMIO_I || kind == X86EMU_MEMIO_O) {
            const auto port = static_cast<std::uint16_t>(address);
            if (kind == X86EMU_MEMIO_I) {
                std::uint32_t read = 0;
                for (int i = 0; i < size; ++i) {
                    read |= std::uint32_t{core.PortIn(static_cast<std::uint16_t>(port + i))}
                            << (8 * i);
                }
                *value = read;
            } else {
                // A word 1234h written to port 3D4h sends 34h to 3D4h and then 12h to 3D5h.
                for (int i = 0; i < size; ++i) {
                    core.PortOut(static_cast<std::uint16_t>(port + i),
                                 static_cast<std::uint8_t>(*value >> (8 * i)));
                }
            }
            return 0;
        }
        if (kind == X86EMU_MEMIO_W) {
            // Masking each byte's address lets an access that crosses the top of the address space
            // wrap byte by byte.
            for (int i = 0; i < size; ++i) {
                core.MemoryWrite((address + i) & kLinearAddressMask,
                                 static_cast<std::uint8_t>(*value >> (8 * i)));
            }
            return 0;
        }
        std::uint32_t read = 0;
        for (int i = 0; i < size; ++i) {
            read |= std::uint32_t{core.MemoryRead((address + i) & kLinearAddressMask)} << (8 * i);
        }
        *value = read;
    } catch (...) {
        // The emulator still finishes this instruction, with zero as the value, and then stops.
        // Bytes passed on before the throw keep their effect.
        core.failure_ = std::current_exception();
        core.Stop(CoreEnd{});
        *value = 0;
    }
    return 0;
}

// An instruction made again after a replay left its record gets the values it had already read
// from `redo_`. The device is not read a second time, and no time, event or log line is added.
std::uint8_t X86Core::PortIn(std::uint16_t port) {
    if (!redo_.empty()) {
        if (const auto given = TakeRedo(TraceAccess::portIn, port)) {
            return *given;
        }
    }
    // The device must see the clock as of this instruction, not of the last whole microsecond
    // spent.
    SpendInstructionTime();
    const std::uint8_t value = ports_.In(port);
    if (Tracing()) {
        Record(TraceEvent{.kind = TraceAccess::portIn, .value = value, .where = port});
    }
    if (settings_.log) {
        LogUnanswered(port, value, false);
    }
    return value;
}

void X86Core::PortOut(std::uint16_t port, std::uint8_t value) {
    // A write already made before the instruction was begun again is dropped, so the device does
    // not get it twice.
    if (!redo_.empty() && TakeRedo(TraceAccess::portOut, port)) {
        return;
    }
    SpendInstructionTime();
    ports_.Out(port, value);
    if (Tracing()) {
        Record(TraceEvent{.kind = TraceAccess::portOut, .value = value, .where = port});
    }
    if (settings_.log) {
        LogUnanswered(port, value, true);
    }
}

// The first access to a port the machine does not answer is logged.
void X86Core::LogUnanswered(std::uint16_t port, std::uint8_t value, bool write) {
    // Without a `portAnswered` function every port counts as unanswered. A port enters the set
    // only when unanswered, and reads and writes share the set, so a port logged for a read stays
    // silent when written.
    if ((settings_.portAnswered && settings_.portAnswered(port)) ||
        !loggedPorts_.insert(port).second) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "port %04Xh is not answered: %s %02Xh", port,
                  write ? "wrote" : "read", value);
    settings_.log(text);
}

}  // namespace horvil::sim
