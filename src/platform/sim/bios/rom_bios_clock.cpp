/*
 * Answers INT 1Ah by running a BIOS image's own handler on an emulated x86 core, and finds
 * beforehand which bytes of the image have to act as RAM. The search runs the handler against a
 * throwaway memory and chip and watches its writes into the image. The constructor takes the
 * resulting variables and maps the image with those bytes as RAM. A call then sets the variables,
 * runs the handler through the same routine as the search, and copies the century back to the BIOS
 * data area. The search reports failure as error text, a call by throwing.
 */
#include "platform/sim/bios/rom_bios_clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/call_gate.h"

namespace horvil::sim {
namespace {

// The service entry a call returns to: reaching it ends the run.
constexpr std::uint8_t kReturnVector = 0xFF;
constexpr std::uint32_t kPrivateStackSize = 0x1000;
constexpr std::uint32_t kCallerStackSize = 0x1000;
// The least room the private stack may have between its segment and the image.
constexpr std::uint32_t kLeastPrivateStack = 0x400;
constexpr std::uint16_t kInterruptFlag = 0x0200;
// What the scratch machine's 05h is given, to find where the century goes.
constexpr std::uint8_t kProbeCentury = 0x42;
// Passed in DX as BCD: month 12h in DH, day 31h in DL.
constexpr std::uint16_t kProbeDate = 0x1231;

// `digits` is a least width, filled with zeros: Hex(0x1A, 5) gives 0001Ah, and a longer value is
// not cut.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}

std::string RomName(const BiosRom& rom) {
    return "BIOS ROM " + rom.path.string();
}

// The linear address the caller's stack ends at: below the private stack.
std::uint32_t CallerStackTop(const BiosRom& rom) {
    // An image at E0000h gives DF000h, which leaves the 1000h bytes under the image to the private
    // stack.
    return rom.base - kPrivateStackSize;
}

// The value of the private stack pointer: the top of the free RAM below the
// image, as an offset from the segment the entry code loads.
std::optional<std::uint32_t> PrivateStackValue(const BiosRom& rom) {
    const std::uint32_t segmentBase = std::uint32_t{rom.stackSegment} * 16;
    // The first test comes first because the unsigned subtraction would wrap if the segment began
    // above the image. The others hold the offset between 400h and FFF0h. Segment E000h with an
    // image at E8000h gives 8000h.
    if (segmentBase >= rom.base || rom.base - segmentBase > 0xFFF0 ||
        rom.base - segmentBase < kLeastPrivateStack) {
        return std::nullopt;
    }
    return rom.base - segmentBase;
}

// Ends the run at the return entry; any other service is an interrupt the
// handler called.
class ReturnCatcher final : public InterruptServices {
public:
    // Both outcomes return false, so the run stops either way and `returned` tells them apart. The
    // vector and caller are recorded just for an interrupt that is not the return.
    bool Serve(std::uint8_t vector, platform::FarAddress caller, X86Core& /*core*/) override {
        returned = vector == kReturnVector;
        if (!returned) {
            calledVector = vector;
            calledFrom = caller;
        }
        return false;
    }
    bool returned = false;
    std::uint8_t calledVector = 0;
    platform::FarAddress calledFrom;
};

// When `failure` is set, `out` holds nothing but its defaults, so test `failure` first.
struct HandlerRun {
    platform::Registers out;
    std::optional<std::string> failure;
};

// Runs the handler once from F000:FE6E with `in`.
HandlerRun RunHandler(const BiosRom& rom, X86Core& core, const platform::Registers& in) {
    const std::uint32_t top = CallerStackTop(rom);
    // With the image at E0000h, `top` is DF000h, the segment is DE00h and SP starts at 1000h, or
    // 0FFAh once the six frame bytes are below it.
    const auto stackSegment = static_cast<std::uint16_t>((top - kCallerStackSize) >> 4);
    auto sp = static_cast<std::uint16_t>(top - std::uint32_t{stackSegment} * 16);
    // These are the flags the handler's IRET restores: interrupts on, and bit 1 set as it always
    // is on x86. Input flags of 0 give 0202h here, while the handler itself starts with 0002h.
    const std::uint16_t flags = static_cast<std::uint16_t>(in.flags | kInterruptFlag | 0x0002);
    // The frame an INT pushes: the flags, then CS, then IP, at once (the
    // stack stands in RAM, no word of it wraps its segment).
    constexpr auto kReturnOffset = static_cast<std::uint16_t>(kServiceEntryBase + kReturnVector);
    // Lowest address first, so that IRET pops IP, CS and flags in turn and lands on the return
    // entry.
    const std::array<std::uint8_t, 6> frame{
        platform::LowByte(kReturnOffset), platform::HighByte(kReturnOffset),
        platform::LowByte(kRomSegment),   platform::HighByte(kRomSegment),
        platform::LowByte(flags),         platform::HighByte(flags)};
    sp = static_cast<std::uint16_t>(sp - frame.size());
    core.memory().WriteBytes(std::uint32_t{stackSegment} * 16 + sp, frame.data(), frame.size());
    CpuRegisters r;
    r.ax = in.ax;
    r.bx = in.bx;
    r.cx = in.cx;
    r.dx = in.dx;
    r.bp = in.bp;
    r.si = in.si;
    r.di = in.di;
    r.ds = kBiosDataSegment;
    r.es = 0;
    r.ss = stackSegment;
    r.sp = sp;
    r.cs = kRomSegment;
    // The entry constant is a linear address; taking off the segment's base leaves offset FE6Eh.
    r.ip = static_cast<std::uint16_t>(kBiosRomClockEntry - std::uint32_t{kRomSegment} * 16);
    // An INT pushed the flags and cleared IF and TF.
    r.flags = static_cast<std::uint16_t>(flags & ~kInterruptFlag & ~0x0100);
    ReturnCatcher catcher;
    const CoreEnd end = core.RunRememberedFrom(r, catcher);
    HandlerRun run;
    // A stop alone is not success: the core also stops when the handler calls another interrupt.
    // The flags handed back are the core's at the return entry, after whatever the handler did to
    // them.
    if (end.kind == CoreEnd::Kind::stopped && catcher.returned) {
        const CpuRegisters o = core.Registers();
        run.out = platform::Registers{o.ax, o.bx, o.cx, o.dx, o.bp, o.si, o.di, o.flags};
        return run;
    }
    if (end.kind == CoreEnd::Kind::stopped) {
        run.failure = "its INT 1Ah handler called INT " + Hex(catcher.calledVector, 2) +
                      ", which this machine does not offer it, returning to " +
                      AddressText(catcher.calledFrom);
    } else if (end.kind == CoreEnd::Kind::reset) {
        run.failure =
            "its INT 1Ah handler jumped to the reset entry from near " + AddressText(end.where);
    } else {
        run.failure = "its INT 1Ah handler stopped: " + end.message;
    }
    return run;
}

// The time a scratch call takes passes nowhere.
class NoRealTime final : public platform::RealTime {
public:
    std::chrono::microseconds Elapsed() const override { return {}; }
    void Spend(platform::CallKind /*kind*/) override {}
};

// A chip of bare registers: BCD, 24-hour, no update in progress but for the
// next `busyReads` reads of register A.
class ScratchCmos final : public platform::Ports {
public:
    explicit ScratchCmos(platform::CallGate& gate) : Ports(gate) {
        registers_[0x0A] = 0x26;
        registers_[0x0B] = 0x02;
        registers_[0x0D] = 0x80;
        // The starting century differs from the probe's 42h, so a 42h in the date read back can't
        // be left over from this setup.
        registers_[0x32] = 0x19;
        registers_[0x09] = 0x99;
    }

protected:
    std::uint8_t DoIn(std::uint16_t port) override {
        // With `busyReads` at 1, the first read of register A gives A6h and the next 26h, so a
        // handler polling for the end of the update gets out of its loop.
        if (port == 0x71 && index_ == 0x0A && busyReads > 0) {
            --busyReads;
            return registers_[index_] | kUpdateInProgress;
        }
        return port == 0x71 ? registers_[index_] : 0xFF;
    }
    void DoOut(std::uint16_t port, std::uint8_t value) override {
        if (port == 0x70) {
            // Dropping bit 7 also keeps the index inside the 128 registers.
            index_ = value & 0x7F;
        } else if (port == 0x71) {
            registers_[index_] = value;
        }
    }

public:
    int busyReads = 0;

private:
    static constexpr std::uint8_t kUpdateInProgress = 0x80;
    std::array<std::uint8_t, 128> registers_{};
    std::uint8_t index_ = 0;
};

// A flat megabyte with the image in place, every byte writable; the writes
// into the image's area are kept.
class ScratchMemory final : public CoreMemory {
public:
    explicit ScratchMemory(const BiosRom& rom) : bytes_(kBiosRomEnd), base_(rom.base) {
        std::copy(rom.image.begin(), rom.image.end(), bytes_.begin() + rom.base);
    }
    std::uint8_t ReadPhysical(std::uint32_t linear) override { return bytes_[linear]; }
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override {
        bytes_[linear] = value;
        // Writes are kept in the order they happen, repeats included; the search for the century
        // takes the first match.
        if (linear >= base_) {
            romWrites.emplace_back(linear, value);
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint8_t>> romWrites;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t base_;
};

// Stores the low byte first, as x86 reads it: 8000h becomes 00 80 00 00.
void WriteDword(CoreMemory& memory, std::uint32_t linear, std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    memory.WriteBytes(linear, bytes.data(), bytes.size());
}

}  // namespace

// The three handler runs share one memory and one chip, so their order matters: 05h sets the date
// that 04h reads back, and the century byte must be known before the writes of 02h are sorted.
platform::TextResult<RomVariables> FindRomVariables(const BiosRom& rom) {
    RomVariables variables;
    if (rom.family != BiosRomFamily::privateStack) {
        // All addresses stay 0 and the list empty, which the constructor and `Call` take as
        // nothing to map or set.
        return variables;
    }
    const auto stackValue = PrivateStackValue(rom);
    if (!stackValue) {
        return platform::ErrorText(RomName(rom) + ": no free RAM below the image for the stack " +
                                   "its entry code takes from " + Hex(rom.stackPointerVariable, 5));
    }
    variables.stackPointer = rom.stackPointerVariable;
    variables.stackPointerValue = *stackValue;

    NoRealTime realTime;
    platform::TickDelivery ticks;
    platform::CallGate gate(realTime, ticks);
    ScratchCmos cmos(gate);
    ScratchMemory memory(rom);
    VirtualTimeBase clock(MachineTime{0});
    X86Core core(
        memory, cmos, clock,
        CoreSettings{.instructionLimit = kRomCallInstructionLimit, .portAnswered = {}, .log = {}});
    InstallServiceVectors(memory);
    WriteDword(memory, variables.stackPointer, variables.stackPointerValue);
    // Drops what the setup above wrote into the image, so that the search sees the handler's
    // writes alone.
    memory.romWrites.clear();
    // CX is 4299h: century 42h in CH and year 99h in CL.
    const auto set = RunHandler(
        rom, core,
        platform::Registers{.ax = 0x0500, .cx = kProbeCentury << 8 | 0x99, .dx = kProbeDate});
    if (set.failure) {
        return platform::ErrorText(RomName(rom) + ": " + *set.failure);
    }
    const auto read = RunHandler(rom, core, platform::Registers{.ax = 0x0400});
    if (read.failure) {
        return platform::ErrorText(RomName(rom) + ": " + *read.failure);
    }
    // The entry code's own variable takes up four bytes, and a byte of it that happened to be 42h
    // must not pass for the century.
    const auto isStackPointer = [&](std::uint32_t linear) {
        return linear >= variables.stackPointer && linear < variables.stackPointer + 4;
    };
    // A byte qualifies if 42h was written to it and 04h also answered 42h in CH. If 04h answers
    // anything else, no byte is accepted and the search fails below.
    for (const auto& [linear, value] : memory.romWrites) {
        if (value == kProbeCentury && platform::HighByte(read.out.cx) == kProbeCentury &&
            !isStackPointer(linear)) {
            variables.centuryCopy = linear;
            break;
        }
    }
    if (variables.centuryCopy == 0) {
        return platform::ErrorText(RomName(rom) +
                                   ": its INT 1Ah 05h keeps the century in no byte its 04h reads");
    }
    // A read of the time that finds an update in progress, and waits.
    memory.romWrites.clear();
    cmos.busyReads = 1;
    const auto waited = RunHandler(rom, core, platform::Registers{.ax = 0x0200});
    if (waited.failure) {
        return platform::ErrorText(RomName(rom) + ": " + *waited.failure);
    }
    // The stack pointer and century bytes are left out because the constructor adds them itself,
    // and a byte written several times is listed once.
    for (const auto& write : memory.romWrites) {
        const std::uint32_t linear = write.first;
        if (!isStackPointer(linear) && linear != variables.centuryCopy &&
            std::find(variables.handlerRam.begin(), variables.handlerRam.end(), linear) ==
                variables.handlerRam.end()) {
            variables.handlerRam.push_back(linear);
        }
    }
    return variables;
}

// The machine's memory as the ROM's handler reaches it: a write into the
// ROM area is ignored there and ends the call.
class RomBiosClock::RomCallMemory final : public CoreMemory {
public:
    explicit RomCallMemory(MachineMemory& memory) : memory_(memory) {}
    std::uint8_t ReadPhysical(std::uint32_t linear) override {
        return memory_.ReadPhysical(linear);
    }
    MemoryKind KindAt(std::uint32_t linear) const override { return memory_.KindAt(linear); }
    DirectBytes Direct() const override { return memory_.Direct(); }
    std::uint8_t ReadUnlessLive(std::uint32_t linear, MemoryKind& kind) override {
        return memory_.ReadUnlessLive(linear, kind);
    }
    // Plain bytes are RAM: no write into the ROM among them.
    void WriteBytes(std::uint32_t linear, const std::uint8_t* bytes, std::size_t count) override {
        memory_.WriteBytes(linear, bytes, count);
    }
    // Notes the first offending write and where the core stood, then lets the handler run on;
    // `Call` throws once the run is over. Later writes don't replace the first.
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override {
        if (!memory_.Writable(linear) && !romWrite) {
            romWrite = linear;
            if (core != nullptr) {
                const CpuRegisters r = core->Registers();
                writer = platform::FarAddress{r.cs, r.ip};
            }
        }
        memory_.WritePhysical(linear, value);
    }
    MachineMemory& memory_;
    X86Core* core = nullptr;
    std::optional<std::uint32_t> romWrite;
    platform::FarAddress writer;
};

RomBiosClock::RomBiosClock(std::shared_ptr<const BiosRom> rom, RomVariables variables,
                           MachineMemory& memory, platform::Ports& ports, BiosDataArea& biosData,
                           MachineClock& clock)
    : rom_(std::move(rom)),
      variables_(variables),
      memory_(memory),
      biosData_(biosData),
      callMemory_(std::make_unique<RomCallMemory>(memory)),
      core_(*callMemory_, ports, clock,
            CoreSettings{
                .instructionLimit = kRomCallInstructionLimit,
                .portAnswered = [](std::uint16_t port) { return port == 0x70 || port == 0x71; },
                .log = {}}) {
    // The bytes inside the image that must accept writes. An address of 0 adds none, so an image
    // without variables is mapped with an empty list.
    std::vector<std::uint32_t> ram;
    if (variables_.stackPointer != 0) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            ram.push_back(variables_.stackPointer + i);
        }
    }
    if (variables_.centuryCopy != 0) {
        ram.push_back(variables_.centuryCopy);
    }
    ram.insert(ram.end(), variables_.handlerRam.begin(), variables_.handlerRam.end());
    memory_.MapRom(rom_, std::move(ram));
    // Set last because the two refer to each other: the core is built on this memory, which then
    // needs the core to name the writer.
    callMemory_->core = &core_;
}

// Defined here, where `RomCallMemory` is complete, since the `unique_ptr` to it can't be destroyed
// with the header's forward declaration alone.
RomBiosClock::~RomBiosClock() = default;

platform::Registers RomBiosClock::Call(const platform::Registers& in) {
    if (variables_.stackPointer != 0) {
        // Done before every call, so each starts from the same stack top whatever the last one
        // left in the variable.
        WriteDword(memory_, variables_.stackPointer, variables_.stackPointerValue);
    }
    if (variables_.centuryCopy != 0) {
        // The BIOS data area owns the century between calls; the image's byte is loaded from it
        // here and stored back after the run.
        memory_.WritePhysical(variables_.centuryCopy, biosData_.CenturyCopy());
    }
    callMemory_->romWrite.reset();
    const HandlerRun run = RunHandler(*rom_, core_, in);
    // Comes before the checks that throw, so a century the handler changed is kept even when the
    // call fails.
    if (variables_.centuryCopy != 0) {
        biosData_.SetCenturyCopy(memory_.ReadPhysical(variables_.centuryCopy));
    }
    // Tested before the run's own failure, so a write into the ROM is the one reported when both
    // happened.
    if (callMemory_->romWrite) {
        throw BiosRomFailure(RomName(*rom_) + ": its INT 1Ah handler wrote into the ROM at " +
                             Hex(*callMemory_->romWrite, 5) + " (at " +
                             AddressText(callMemory_->writer) + ")");
    }
    if (run.failure) {
        throw BiosRomFailure(RomName(*rom_) + ": " + *run.failure);
    }
    return run.out;
}

}  // namespace horvil::sim
