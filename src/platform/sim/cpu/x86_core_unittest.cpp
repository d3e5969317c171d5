#include "platform/sim/cpu/x86_core.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_ports.h"

namespace horvil::sim {
namespace {

using horvil::testing::FakeGate;
using horvil::testing::FakePorts;
using horvil::testing::PortAccess;

constexpr std::uint16_t kSegment = 0x1000;
constexpr std::uint16_t kEntry = 0x0100;

class FlatMemory final : public CoreMemory {
public:
    std::uint8_t ReadPhysical(std::uint32_t linear) override { return bytes[linear]; }
    void WritePhysical(std::uint32_t linear, std::uint8_t value) override { bytes[linear] = value; }
    std::uint16_t Word(std::uint32_t linear) const {
        return static_cast<std::uint16_t>(bytes[linear] | (bytes[linear + 1] << 8));
    }
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x100000);
};

// Records each service call; `answer` may change the registers and say
// whether the program goes on.
class RecordingServices final : public InterruptServices {
public:
    struct Call {
        std::uint8_t vector;
        platform::FarAddress caller;
        std::uint16_t ax;
    };
    bool Serve(std::uint8_t vector, platform::FarAddress caller, X86Core& core) override {
        calls.push_back({vector, caller, core.Registers().ax});
        return answer ? answer(vector, core) : vector != 0x20;
    }
    std::vector<Call> calls;
    std::function<bool(std::uint8_t, X86Core&)> answer;
};

class X86CoreTest : public ::testing::Test {
protected:
    X86CoreTest() { InstallServiceVectors(memory); }

    // Loads `program` at 1000:0100 with DS = ES = SS = CS, SP = FFFEh, runs.
    CoreEnd Run(const std::string& program, CoreSettings settings = {}) {
        for (std::size_t i = 0; i < program.size(); ++i) {
            memory.bytes[kSegment * 16 + kEntry + i] = static_cast<std::uint8_t>(program[i]);
        }
        if (!settings.log) {
            settings.log = [this](const std::string& line) { log.push_back(line); };
        }
        if (!settings.portAnswered) {
            settings.portAnswered = [](std::uint16_t port) { return port == 0x70 || port == 0x71; };
        }
        core = std::make_unique<X86Core>(memory, ports, clock, settings);
        CpuRegisters r;
        r.cs = r.ds = r.es = r.ss = kSegment;
        r.ip = kEntry;
        r.sp = 0xFFFE;
        core->SetRegisters(r);
        return core->Run(services);
    }

    FakeGate gate;
    FakePorts ports{gate.gate};
    VirtualTimeBase clock{MachineTime{0}};
    FlatMemory memory;
    RecordingServices services;
    std::vector<std::string> log;
    std::unique_ptr<X86Core> core;
};

// INT 20h: where the test programs end.
const std::string kEnd("\xCD\x20", 2);

TEST_F(X86CoreTest, ProgramReadsAndWritesTheMachineMemory) {
    // MOV AX,[0200h]; ADD AX,0101h; MOV [0202h],AX; MOV BX,0040h; MOV ES,BX;
    // MOV ES:[0072h],AX; INT 20h
    memory.bytes[0x10200] = 0x33;
    memory.bytes[0x10201] = 0x12;
    const CoreEnd end = Run(std::string("\xA1\x00\x02\x05\x01\x01\xA3\x02\x02\xBB\x40\x00\x8E\xC3"
                                        "\x26\xA3\x72\x00",
                                        18) +
                            kEnd);
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    EXPECT_EQ(memory.Word(0x10202), 0x1334);
    EXPECT_EQ(memory.Word(0x472), 0x1334);
}

TEST_F(X86CoreTest, PortsGoToTheMachineAndAnUnansweredPortIsLoggedOnce) {
    // MOV AL,0Ah; OUT 70h,AL; IN AL,71h; MOV [0200h],AL; IN AL,80h; IN AL,80h;
    // MOV [0201h],AL; OUT 80h,AL; INT 20h
    ports.SetRegister(0x0A, 0x26);
    const CoreEnd end = Run(std::string("\xB0\x0A\xE6\x70\xE4\x71\xA2\x00\x02\xE4\x80\xE4\x80"
                                        "\xA2\x01\x02\xE6\x80",
                                        18) +
                            kEnd);
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    EXPECT_EQ(memory.bytes[0x10200], 0x26);
    EXPECT_EQ(memory.bytes[0x10201], 0xFF);
    const std::vector<PortAccess> expected{{true, 0x70, 0x0A},
                                           {false, 0x71, 0x26},
                                           {false, 0x80, 0xFF},
                                           {false, 0x80, 0xFF},
                                           {true, 0x80, 0xFF}};
    EXPECT_EQ(ports.accesses(), expected);
    EXPECT_EQ(log, std::vector<std::string>{"port 0080h is not answered: read FFh"});
}

TEST_F(X86CoreTest, ServiceGetsTheRegistersAndReturnsItsCarryAndZeroFlags) {
    services.answer = [](std::uint8_t vector, X86Core& running) {
        if (vector == 0x1A) {
            CpuRegisters r = running.Registers();
            r.dx = 0x5678;
            r.flags |= kCpuCarryFlag;
            r.flags &= static_cast<std::uint16_t>(~kCpuZeroFlag);
            running.SetRegisters(r);
        }
        return vector != 0x20;
    };
    // MOV AH,02h; CLC; XOR BX,BX (ZF=1); INT 1Ah; PUSHF; POP AX; MOV [0200h],AX;
    // MOV [0202h],DX; INT 20h
    const CoreEnd end = Run(
        std::string("\xB4\x02\xF8\x31\xDB\xCD\x1A\x9C\x58\xA3\x00\x02\x89\x16\x02\x02", 16) + kEnd);
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0].vector, 0x1A);
    EXPECT_EQ(services.calls[0].ax >> 8, 0x02);
    EXPECT_EQ(services.calls[0].caller.segment, kSegment);
    EXPECT_EQ(services.calls[0].caller.offset, 0x0107);
    EXPECT_EQ(services.calls[1].vector, 0x20);
    const std::uint16_t flags = memory.Word(0x10200);
    EXPECT_EQ(flags & kCpuCarryFlag, kCpuCarryFlag);
    EXPECT_EQ(flags & kCpuZeroFlag, 0);
    EXPECT_EQ(memory.Word(0x10202), 0x5678);
    // The run ends at the instruction after INT 20h.
    EXPECT_EQ(end.where.offset, 0x0112);
}

TEST_F(X86CoreTest, HookedVectorRunsTheProgramsHandlerWhichChainsToTheService) {
    // At 0100h: set vector 21h to 1000:0200 (saving the old one at 0300h),
    // MOV AH,30h; INT 21h; MOV [0304h],BX; INT 20h.
    // At 0200h: INC BX; JMP FAR [CS:0300h] (chains to the machine's service).
    const std::string main(
        "\x31\xC0\x8E\xC0"              // XOR AX,AX; MOV ES,AX
        "\x26\xA1\x84\x00\xA3\x00\x03"  // MOV AX,ES:[0084h]; MOV [0300h],AX
        "\x26\xA1\x86\x00\xA3\x02\x03"  // MOV AX,ES:[0086h]; MOV [0302h],AX
        "\x26\xC7\x06\x84\x00\x00\x02"  // MOV WORD ES:[0084h],0200h
        "\x26\x8C\x0E\x86\x00"          // MOV ES:[0086h],CS
        "\xBB\x10\x00"                  // MOV BX,0010h
        "\xB4\x30\xCD\x21"              // MOV AH,30h; INT 21h
        "\x89\x1E\x04\x03",             // MOV [0304h],BX
        41);
    std::string program = main + kEnd;
    program.resize(0x100, '\x90');
    program += std::string("\x43\x2E\xFF\x2E\x00\x03", 6);  // INC BX; JMP FAR CS:[0300h]
    services.answer = [](std::uint8_t vector, X86Core& running) {
        if (vector == 0x21) {
            CpuRegisters r = running.Registers();
            r.bx = static_cast<std::uint16_t>(r.bx * 2);
            running.SetRegisters(r);
        }
        return vector != 0x20;
    };
    const CoreEnd end = Run(program);
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    ASSERT_EQ(services.calls.size(), 2u);
    EXPECT_EQ(services.calls[0].vector, 0x21);
    EXPECT_EQ(services.calls[0].caller.offset, 0x0125);  // after the INT 21h
    // The handler added one before the service doubled it.
    EXPECT_EQ(memory.Word(0x10304), 0x22);
    EXPECT_EQ(ReadVector(memory, 0x21).offset, 0x0200);
}

TEST_F(X86CoreTest, ServiceThatStopsTheProgramEndsTheRun) {
    services.answer = [](std::uint8_t, X86Core&) { return false; };
    // INT 21h; MOV [0200h],AX (never runs)
    const CoreEnd end = Run(std::string("\xCD\x21\xA3\x00\x02", 5));
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    EXPECT_EQ(end.where.offset, 0x0102);
    EXPECT_EQ(memory.Word(0x10200), 0);
}

struct EndCase {
    const char* what;
    std::string program;
    CoreEnd::Kind kind;
    std::string message;
};

TEST_F(X86CoreTest, ProgramsThatDoNotEndThroughAServiceSayWhere) {
    const std::vector<EndCase> cases{
        {"jump to the reset entry", std::string("\x90\xEA\x00\x00\xFF\xFF", 6),
         CoreEnd::Kind::reset, ""},
        {"endless loop", std::string("\x90\xEB\xFE", 3), CoreEnd::Kind::instructionLimit,
         "instruction limit (1000 instructions) reached at 1000:0101"},
        {"divide by zero", std::string("\x31\xC9\xF7\xF1", 4), CoreEnd::Kind::fault,
         "divide error at 1000:0102"},
        {"invalid opcode", std::string("\x90\x0F\xFF", 3), CoreEnd::Kind::fault,
         "invalid instruction at 1000:0101"},
        {"halt", std::string("\x90\xF4", 2), CoreEnd::Kind::halted, "halted at 1000:0101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        memory = FlatMemory{};
        InstallServiceVectors(memory);
        CoreSettings settings;
        settings.instructionLimit = 1000;
        const CoreEnd end = Run(c.program, settings);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.message, c.message);
        EXPECT_TRUE(services.calls.empty());
    }
}

TEST_F(X86CoreTest, EachInstructionTakes128NanosecondsOfMachineTime) {
    // MOV CX,1000; LOOP $ (1000 times); INT 20h: 1001 instructions before the
    // service, and INT 20h itself.
    const CoreEnd end = Run(std::string("\xB9\xE8\x03\xE2\xFE", 5) + kEnd);
    EXPECT_EQ(end.kind, CoreEnd::Kind::stopped);
    EXPECT_EQ(core->instructions(), 1002u);
    EXPECT_EQ(clock.Now(), MachineTime{1002 * 128 / 1000});
}

TEST_F(X86CoreTest, ProgramPollingTheClockSeesItMove) {
    // The tick count's low byte at 0040:006C comes from a memory that counts
    // machine time: the program waits until it changes.
    class TickingMemory final : public CoreMemory {
    public:
        explicit TickingMemory(FlatMemory& flat, const MachineClock& clock)
            : flat_(flat), clock_(clock) {}
        std::uint8_t ReadPhysical(std::uint32_t linear) override {
            if (linear == 0x46C) {
                return static_cast<std::uint8_t>(clock_.Now().count() / 54925);
            }
            return flat_.ReadPhysical(linear);
        }
        void WritePhysical(std::uint32_t linear, std::uint8_t value) override {
            flat_.WritePhysical(linear, value);
        }

    private:
        FlatMemory& flat_;
        const MachineClock& clock_;
    };
    TickingMemory ticking(memory, clock);
    // MOV AX,0040h; MOV ES,AX; MOV AL,ES:[006Ch]; CMP AL,ES:[006Ch]; JE -7; INT 20h
    const std::string program("\xB8\x40\x00\x8E\xC0\x26\xA0\x6C\x00\x26\x3A\x06\x6C\x00\x74\xF9",
                              16);
    for (std::size_t i = 0; i < program.size(); ++i) {
        memory.bytes[0x10100 + i] = static_cast<std::uint8_t>(program[i]);
    }
    memory.bytes[0x10100 + program.size()] = 0xCD;
    memory.bytes[0x10101 + program.size()] = 0x20;
    X86Core polling(ticking, ports, clock);
    CpuRegisters r;
    r.cs = r.ds = r.es = r.ss = kSegment;
    r.ip = kEntry;
    r.sp = 0xFFFE;
    polling.SetRegisters(r);
    EXPECT_EQ(polling.Run(services).kind, CoreEnd::Kind::stopped);
    EXPECT_GE(clock.Now(), MachineTime{54925});
    EXPECT_LT(clock.Now(), MachineTime{54925 + 10});
}

TEST_F(X86CoreTest, ExceptionFromAServicePassesThroughTheRun) {
    services.answer = [](std::uint8_t, X86Core&) -> bool { throw std::runtime_error("ended"); };
    EXPECT_THROW(Run(std::string("\xCD\x21", 2) + kEnd), std::runtime_error);
    // The core can run again afterwards.
    services.answer = nullptr;
    EXPECT_EQ(core->Run(services).kind, CoreEnd::Kind::stopped);
}

}  // namespace
}  // namespace horvil::sim
