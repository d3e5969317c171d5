/*
 * Feeds small machine-code programs to RunComProgram and checks the memory they write, the message
 * shown and whether the machine restarts. The restart program is the one good case; the broken
 * ones are made from it by changing one byte or cutting it short, so each stops at a known
 * instruction. The rest cover the default DS, the instruction limit and the size limit.
 */
#include "platform/sim/command/com_program.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/program_end.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_memory.h"
#include "testing/fakes/fake_screen.h"
#include "testing/sim/command_machine.h"

namespace horvil::sim {
namespace {

using horvil::testing::FakeGate;
using horvil::testing::FakeMemory;
using horvil::testing::FakeScreen;

using testing::kRestartProgram;

class ComProgramTest : public ::testing::Test {
protected:
    // Must stay the first member: memory and screen are built from it, and members are built in
    // the order of declaration.
    FakeGate gate;
    FakeMemory memory{gate.gate};
    FakeScreen screen{gate.gate};
};

TEST_F(ComProgramTest, RestartProgramSetsTheWarmStartFlagAndRestarts) {
    EXPECT_THROW(RunComProgram(kRestartProgram, memory, screen), platform::MachineRestart);
    EXPECT_EQ(memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    // Exactly the two bytes of the flag word, low byte first.
    ASSERT_EQ(memory.writes().size(), 2u);
    EXPECT_EQ(memory.Get({0x0040, 0x0072}), 0x34);
    EXPECT_EQ(memory.Get({0x0040, 0x0073}), 0x12);
    EXPECT_EQ(screen.transcript(), "");
}

TEST_F(ComProgramTest, TrailingBytesAfterTheJumpDoNotMatter) {
    EXPECT_THROW(RunComProgram(kRestartProgram + "\x90\x90", memory, screen),
                 platform::MachineRestart);
}

struct BrokenProgram {
    const char* what;
    // A std::string and not a C string, since the programs contain zero bytes.
    std::string bytes;
    std::string message;
    std::uint16_t flagWord;  // the warm-start flag afterwards
};

// Each is the restart program with one change; the message names the
// instruction (segment 1000h, first byte at offset 0100h) where it stopped.
std::vector<BrokenProgram> BrokenPrograms() {
    // The instructions start at indexes 0, 3, 5, 8 and 11, and an address in a message is 0100h
    // plus that start. Index 14 is the low byte of the jump's segment, so F0h there gives FFF0h,
    // reported at 010Bh.
    auto changed = [](std::size_t index, char byte) {
        std::string bytes = kRestartProgram;
        bytes[index] = byte;
        return bytes;
    };
    return {
        {"far jump to FFF0:0000", changed(14, '\xF0'),
         "Program ended: unsupported far jump to FFF0:0000 at 1000:010B", 0x1234},
        {"far jump to FFFF:0001", changed(12, '\x01'),
         "Program ended: unsupported far jump to FFFF:0001 at 1000:010B", 0x1234},
        {"unknown first opcode", changed(0, '\x90'),
         "Program ended: unsupported instruction at 1000:0100", 0},
        {"unknown opcode in place of the store", changed(8, '\xA2'),
         "Program ended: unsupported instruction at 1000:0108", 0},
        {"MOV ES,AX instead of MOV DS,AX", changed(4, '\xC0'),
         "Program ended: unsupported instruction at 1000:0103", 0},
        {"cut inside the far jump", kRestartProgram.substr(0, 15),
         "Program ended: incomplete instruction at 1000:010B", 0x1234},
        {"cut inside the store", kRestartProgram.substr(0, 10),
         "Program ended: incomplete instruction at 1000:0108", 0},
        {"cut before the far jump", kRestartProgram.substr(0, 11),
         "Program ended: ran past the end of the program at 1000:010B", 0x1234},
        {"empty file", "", "Program ended: ran past the end of the program at 1000:0100", 0},
    };
}

TEST_F(ComProgramTest, AnyOtherProgramComesBackWithItsMessage) {
    for (const auto& program : BrokenPrograms()) {
        SCOPED_TRACE(program.what);
        // Fresh memory for each case, because a flag word left by an earlier program would hide a
        // store that did not happen.
        FakeMemory bytes{gate.gate};
        FakeScreen shown{gate.gate};
        // Starts at 0, the value the next check refuses, so a call that throws fails both checks.
        int level = 0;
        EXPECT_NO_THROW(level = RunComProgram(program.bytes, bytes, shown));
        EXPECT_NE(level, 0);
        EXPECT_EQ(shown.transcript(), program.message + "\n");
        EXPECT_EQ(bytes.WordAt(platform::kWarmStartFlagAddress), program.flagWord);
    }
}

TEST_F(ComProgramTest, StoreWithoutSettingDsWritesIntoTheProgramSegment) {
    // MOV AX,1234h; MOV [0072h],AX with DS still = CS; then an unknown byte.
    const std::string program("\xB8\x34\x12\xA3\x72\x00\xCC", 7);
    EXPECT_NE(RunComProgram(program, memory, screen), 0);
    EXPECT_EQ(memory.WordAt(platform::kWarmStartFlagAddress), 0);
    EXPECT_EQ(memory.WordAt({kComProgramSegment, 0x0072}), 0x1234);
}

TEST_F(ComProgramTest, EndlessProgramStopsAtTheInstructionLimit) {
    std::string program;
    // Makes 10001 instructions of three bytes, all straight on without a jump. The runner stops
    // after 10000 of them, at 0100h + 30000 = 7630h, with the last one still unread.
    for (int i = 0; i <= kComInstructionLimit; ++i) {
        program += std::string("\xB8\x00\x00", 3);
    }
    EXPECT_NE(RunComProgram(program, memory, screen), 0);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Program ended: too many instructions at 1000:%04X\n",
                  0x100 + 3 * kComInstructionLimit);
    EXPECT_EQ(screen.transcript(), expected);
}

TEST_F(ComProgramTest, FileLargerThanASegmentIsNotRun) {
    // The file begins with the complete restart program, so a missing size check would show as a
    // restart and two memory writes.
    std::string program = kRestartProgram + std::string(kComMaxSize, '\x90');
    EXPECT_NE(RunComProgram(program, memory, screen), 0);
    EXPECT_EQ(screen.transcript(), "Program too big to fit in memory\n");
    EXPECT_TRUE(memory.writes().empty());
}

}  // namespace
}  // namespace horvil::sim
