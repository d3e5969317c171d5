// Remembered runs against plain ones: two machines alike, one calling a
// handler with `Run`, the other with `RunRemembered`, must see the same
// registers, port accesses at the same machine times, memory and time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/call_gate.h"
#include "platform/ports.h"
#include "platform/sim/cpu/x86_core.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {
namespace {

constexpr std::uint32_t kCodeLinear = 0xF0000;
constexpr std::uint16_t kStackSegment = 0x2000;
constexpr std::uint16_t kVariableSegment = 0x3000;
constexpr std::uint32_t kVariableLinear = std::uint32_t{kVariableSegment} * 16;
constexpr std::uint32_t kLiveStart = 0x400;
constexpr std::uint32_t kLiveEnd = 0x500;
constexpr std::uint32_t kTickByte = 0x46C;
constexpr std::int64_t kTickMicroseconds = 54925;
// Register A's update in progress: the last 10 ms of every second.
constexpr std::int64_t kUpdateFrom = 990'000;

// RAM, a live area whose tick byte counts machine time, and the handler's
// code as ROM (writes there are ignored); the RAM read in place or not, and
// the kinds of the bytes read in place told too or not.
class TwinMemory final : public CoreMemory {
public:
    TwinMemory(const MachineClock& clock, bool direct, bool kinds)
        : clock_(clock), direct_(direct), kinds_(kinds) {
        for (std::uint32_t linear = kVariableLinear; linear < kCodeLinear; ++linear) {
            highPlain_[linear - kVariableLinear] = 1;
        }
    }
    DirectBytes Direct() const override {
        // In two parts: the stack and the live area below the variables, the
        // variables and the code up.
        if (!direct_) {
            return {};
        }
        DirectBytes direct{.low = bytes.data(),
                           .lowEnd = kVariableLinear,
                           .high = bytes.data() + kVariableLinear,
                           .highStart = kVariableLinear};
        if (kinds_) {
            direct.kinds = true;
            direct.liveStart = kLiveStart;
            direct.liveEnd = kLiveEnd;
            direct.highPlain = highPlain_.data();
        }
        return direct;
    }
    std::uint8_t ReadPhysical(std::uint32_t linear) override {
        if (linear == kTickByte) {
            return static_cast<std::uint8_t>(clock_.Now().count() / kTickMicroseconds);
        }
        return bytes[linear];
    }
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override {
        if (linear < kCodeLinear) {
            bytes[linear] = value;
        }
    }
    MemoryKind KindAt(std::uint32_t linear) const override {
        if (linear >= kLiveStart && linear < kLiveEnd) {
            return MemoryKind::live;
        }
        return linear < kCodeLinear ? MemoryKind::plain : MemoryKind::fixed;
    }
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x100000);

private:
    const MachineClock& clock_;
    bool direct_;
    bool kinds_;
    std::vector<std::uint8_t> highPlain_ = std::vector<std::uint8_t>(0x100000 - kVariableLinear);
};

struct TimedAccess {
    bool write = false;
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    std::int64_t at = 0;
    friend bool operator==(const TimedAccess&, const TimedAccess&) = default;
};

// A clock chip on machine time: register 0 the seconds, register A with
// its update in progress near the end of each second; every access logged
// with its moment.
class TimedChip final : public platform::Ports {
public:
    TimedChip(platform::CallGate& gate, const MachineClock& clock) : Ports(gate), clock_(clock) {}
    std::vector<TimedAccess> log;

protected:
    std::uint8_t DoIn(std::uint16_t port) override {
        const std::int64_t now = clock_.Now().count();
        std::uint8_t value = 0xFF;
        if (port == 0x71 && index_ == 0x0A) {
            value = now % 1'000'000 >= kUpdateFrom ? 0xA6 : 0x26;
        } else if (port == 0x71 && index_ == 0x00) {
            value = static_cast<std::uint8_t>(now / 1'000'000 % 60);
        }
        log.push_back({false, port, value, now});
        return value;
    }
    void DoOut(std::uint16_t port, std::uint8_t value) override {
        if (port == 0x70) {
            index_ = value;
        }
        log.push_back({true, port, value, clock_.Now().count()});
    }

private:
    const MachineClock& clock_;
    std::uint8_t index_ = 0;
};

class StopAtAnyService final : public InterruptServices {
public:
    bool Serve(std::uint8_t, platform::FarAddress, X86Core&) override { return false; }
};

// One machine: its clock, gate, chip, memory and core.
struct Twin {
    Twin(const std::string& code, bool direct, bool kinds) : memory(clock, direct, kinds) {
        InstallServiceVectors(memory);
        for (std::size_t i = 0; i < code.size(); ++i) {
            memory.bytes[kCodeLinear + i] = static_cast<std::uint8_t>(code[i]);
        }
    }
    // Remembered runs are started as SetRegisters + RunRemembered, or with
    // RunRememberedFrom.
    CoreEnd Call(bool remembered, std::uint16_t entry, bool from = false) {
        CpuRegisters r;
        r.ax = 0x0200;
        r.cs = 0xF000;
        r.ip = entry;
        r.ds = 0x0040;
        r.es = kVariableSegment;
        r.ss = kStackSegment;
        r.sp = 0x1000;
        if (remembered && from) {
            return core.RunRememberedFrom(r, services);
        }
        core.SetRegisters(r);
        return remembered ? core.RunRemembered(services) : core.Run(services);
    }
    VirtualTimeBase clock{MachineTime{0}};
    ProgramTime programTime{clock};
    platform::TickDelivery ticks;
    platform::CallGate gate{programTime, ticks};
    TimedChip chip{gate, clock};
    TwinMemory memory;
    X86Core core{memory, chip, clock};
    StopAtAnyService services;
};

// Waits out an update in progress (a loop whose length depends on the
// moment), reads the seconds, calls a subroutine that changes its saved AX
// on the stack, reads a live word whose high byte is the tick count, clears
// a live byte, adds a plain variable and stores the result, ends with INT
// FFh. At 0040h a second handler reads the time stamp counter.
const std::string kHandler(
    "\x55\x89\xE5"                  // push bp; mov bp,sp
    "\xB0\x0A\xE6\x70\xE4\x71"      // wait: mov al,0Ah; out 70h,al; in al,71h
    "\xA8\x80\x75\xF6"              // test al,80h; jnz wait
    "\xB0\x00\xE6\x70\xE4\x71"      // mov al,0; out 70h,al; in al,71h
    "\x88\xC4\xE8\x17\x00"          // mov ah,al; call sub
    "\x8B\x1E\x6B\x00"              // mov bx,[006Bh]
    "\xC6\x06\x70\x00\x00"          // mov byte [0070h],0
    "\x26\x8B\x0E\x00\x00"          // mov cx,es:[0000h]
    "\x00\xCC\x26\xA3\x02\x00"      // add ah,cl; mov es:[0002h],ax
    "\x5D\xCD\xFF"                  // pop bp; int 0FFh
    "\x50\x53\x89\xE3"              // sub: push ax; push bx; mov bx,sp
    "\x36\x8A\x47\x02\x34\x5A"      // mov al,ss:[bx+2]; xor al,5Ah
    "\x36\x88\x47\x02\x5B\x58\xC3"  // mov ss:[bx+2],al; pop bx; pop ax; ret
    "\x0F\x31\xCD\xFF",             // 0040h: rdtsc; int 0FFh
    68);
constexpr std::uint16_t kStampHandler = 0x0040;

struct RunForm {
    bool direct = false;  // the memory lets the core read plain bytes in place
    bool from = false;    // the runs start with RunRememberedFrom
    bool kinds = false;   // and says which bytes it lets it read so, and their kinds
};

void ExpectSameRuns(const std::string& code, int calls, int stampEvery, RunForm form,
                    RememberedRuns* counts) {
    const bool direct = form.direct;
    Twin plain(code, direct, form.kinds);
    Twin remembered(code, direct, form.kinds);
    for (int call = 0; call < calls; ++call) {
        if (call % 500 == 0) {
            // The plain variable the handler reads changes now and then.
            for (Twin* twin : {&plain, &remembered}) {
                twin->memory.bytes[kVariableLinear] = static_cast<std::uint8_t>(call / 500);
            }
        }
        for (Twin* twin : {&plain, &remembered}) {
            // Where the handler stores its result: it must store it again.
            twin->memory.bytes[kVariableLinear + 2] = 0;
            twin->memory.bytes[kVariableLinear + 3] = 0;
        }
        const std::uint16_t entry =
            stampEvery != 0 && call % stampEvery == stampEvery - 1 ? kStampHandler : 0;
        const CoreEnd a = plain.Call(false, entry);
        const CoreEnd b = remembered.Call(true, entry, form.from);
        ASSERT_EQ(a.kind, b.kind) << "call " << call;
        ASSERT_EQ(AddressText(a.where), AddressText(b.where)) << "call " << call;
        const CpuRegisters ra = plain.core.Registers();
        const CpuRegisters rb = remembered.core.Registers();
        ASSERT_EQ(std::vector<std::uint16_t>({ra.ax, ra.bx, ra.cx, ra.dx, ra.si, ra.di, ra.bp,
                                              ra.sp, ra.cs, ra.ds, ra.es, ra.ss, ra.ip, ra.flags}),
                  std::vector<std::uint16_t>({rb.ax, rb.bx, rb.cx, rb.dx, rb.si, rb.di, rb.bp,
                                              rb.sp, rb.cs, rb.ds, rb.es, rb.ss, rb.ip, rb.flags}))
            << "call " << call;
        ASSERT_EQ(plain.core.instructions(), remembered.core.instructions()) << "call " << call;
        ASSERT_EQ(plain.clock.Now(), remembered.clock.Now()) << "call " << call;
        // Between calls, a varying wait: the calls fall on every phase of
        // the seconds, the ticks and the updates.
        const MachineTime wait{1700 + (call * 7919) % 5000};
        plain.clock.LetPass(wait);
        remembered.clock.LetPass(wait);
    }
    EXPECT_EQ(plain.chip.log, remembered.chip.log);
    EXPECT_TRUE(plain.memory.bytes == remembered.memory.bytes);
    *counts = remembered.core.remembered();
}

TEST(RememberedRun, GivesWhatTheRunGivesThroughEveryChangeOfWhatItReads) {
    // The plain memory the record holds is checked byte by byte, or in place
    // where the memory lets the core read it so; the runs start with their
    // registers set, or given to RunRememberedFrom (which goes from one
    // record's end to the next record's start where it made that step). A
    // recording reads the code, the stack and the variables in place where
    // the memory tells their kinds, and asks it for the live bytes among
    // them (the tick count, read in place, would not count time).
    for (const RunForm form : {RunForm{false, false}, RunForm{true, false}, RunForm{true, true},
                               RunForm{true, true, true}}) {
        SCOPED_TRACE(std::string(form.direct ? "read in place" : "read byte by byte") +
                     (form.from ? ", from given registers" : "") +
                     (form.kinds ? ", kinds told" : ""));
        RememberedRuns counts;
        // Every seventh call reads the time stamp counter, which counts the
        // instructions of the runs made from their record too.
        ExpectSameRuns(kHandler, 3000, 7, form, &counts);
        // Most calls come from the record; the seconds, the ticks, the
        // updates in progress and the variable send some back to the
        // emulator.
        EXPECT_GT(counts.replayed, 2000u);
        EXPECT_GT(counts.corrected, 200u);
        // Given the same registers after the same record, most runs go
        // straight to the record that followed it last time.
        if (form.from) {
            EXPECT_GT(counts.followed, 1000u);
        } else {
            EXPECT_EQ(counts.followed, 0u);
        }
    }
}

TEST(RememberedRun, RunsReadingHiddenStateOrWritingRomAreNotRecorded) {
    // A run that reads the time stamp counter, and one that writes its
    // ROM, are made on the emulator each time, and give what `Run` gives.
    const std::array<std::string, 2> programs{
        std::string("\x0F\x31\xCD\xFF", 4),                  // rdtsc; int 0FFh
        std::string("\x2E\xC6\x06\x00\x01\x55\xCD\xFF", 8),  // mov byte cs:[0100h],55h; int 0FFh
    };
    for (const std::string& program : programs) {
        RememberedRuns counts;
        for (const bool kinds : {false, true}) {
            ExpectSameRuns(program, 50, 0, RunForm{true, true, kinds}, &counts);
            EXPECT_EQ(counts.replayed, 0u) << (kinds ? "kinds told" : "kinds asked");
        }
    }
}

}  // namespace
}  // namespace horvil::sim
