#include "platform/sim/command/com_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_end.h"
#include "testing/sim/command_machine.h"

namespace horvil::sim {
namespace {

using testing::CommandMachine;
using testing::kRestartProgram;

// A program's bytes from offset 100h, with `data` placed at `dataOffset`.
std::string Program(std::string code, std::uint16_t dataOffset = 0, std::string data = {}) {
    if (!data.empty()) {
        code.resize(dataOffset - kComEntryOffset, '\x90');
        code += data;
    }
    return code;
}

class ComProgramTest : public ::testing::Test {
protected:
    int Run(const std::string& bytes, std::string_view tail = "") {
        return RunComProgram(bytes, tail, m.hardware,
                             ProgramMachine{m.files, m.interrupts, m.screen, m.keyboard});
    }
    CommandMachine m;
};

TEST_F(ComProgramTest, RestartProgramSetsTheWarmStartFlagAndRestarts) {
    EXPECT_THROW(Run(kRestartProgram), platform::MachineRestart);
    EXPECT_EQ(m.memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    EXPECT_EQ(m.screen.transcript(), "");
}

TEST_F(ComProgramTest, RestartProgramThatJumpsElsewhereRunsIntoTheInstructionLimit) {
    std::string bytes = kRestartProgram;
    bytes[14] = '\x00';  // JMP FAR 2000:0000, into empty memory
    bytes[15] = '\x20';
    m.hardware.core.instructionLimit = 1000;
    EXPECT_EQ(Run(bytes), kComEndedAbnormally);
    EXPECT_EQ(m.memory.WordAt(platform::kWarmStartFlagAddress), 0x1234);
    // The program's 5 instructions, then 995 two-byte ADD [BX+SI],AL of empty
    // memory: the limit stops it at 2000:07C6.
    EXPECT_EQ(m.screen.transcript(),
              "Program ended: instruction limit (1000 instructions) reached at 2000:07C6\n");
}

TEST_F(ComProgramTest, StringOutputAndTheErrorLevelOfFunction4C) {
    // MOV AH,09h; MOV DX,010Ch; INT 21h; MOV AX,4C07h; INT 21h; "Hi there$"
    const std::string bytes("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x07\x4C\xCD\x21Hi there$", 21);
    EXPECT_EQ(Run(bytes), 7);
    EXPECT_EQ(m.screen.transcript(), "Hi there");
}

TEST_F(ComProgramTest, CommandTailStandsAt80hAndRetEndsThroughTheInt20hAt0) {
    // MOV CL,[0080h]; XOR CH,CH; MOV DX,0081h; MOV BX,0001h; MOV AH,40h;
    // INT 21h; RET
    const std::string bytes("\x8A\x0E\x80\x00\x30\xED\xBA\x81\x00\xBB\x01\x00\xB4\x40\xCD\x21\xC3",
                            17);
    EXPECT_EQ(Run(bytes, " /C abc"), 0);
    EXPECT_EQ(m.screen.transcript(), " /C abc");
    EXPECT_EQ(m.memory.Get({kComProgramSegment, 0x0088}), '\r');
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0000}), 0x20CD);
}

TEST_F(ComProgramTest, FilesAreTheMachinesAndThoseLeftOpenAreClosed) {
    const std::string code(
        "\xB4\x3C\x31\xC9\xBA\x40\x01\xCD\x21"              // create C:\OUT.TXT
        "\x89\xC3\xB4\x40\xB9\x04\x00\xBA\x50\x01\xCD\x21"  // write "data"
        "\xB4\x3E\xCD\x21"                                  // close
        "\xB8\x00\x3D\xBA\x40\x01\xCD\x21"                  // open it for reading
        "\x89\xC3\xB4\x3F\xB9\x10\x00\xBA\x60\x01\xCD\x21"  // read up to 16 bytes
        "\x89\xC1\xBB\x01\x00\xB4\x40\xCD\x21"              // write them to the screen
        "\xB4\x4C\xCD\x21",                                 // end, AL = bytes written
        58);
    const std::string bytes =
        Program(code, 0x0140, std::string("C:\\OUT.TXT\0", 11)) + std::string(5, '\0') + "data";
    EXPECT_EQ(Run(bytes), 4);
    EXPECT_EQ(m.screen.transcript(), "data");
    EXPECT_EQ(m.files.Content("C:\\OUT.TXT"), "data");
    EXPECT_EQ(m.files.openHandles(), 0u);
}

TEST_F(ComProgramTest, FileErrorsComeBackWithCarryAndTheDosCode) {
    // MOV AX,3D00h; MOV DX,0140h; INT 21h; MOV [0200h],AX; PUSHF; POP AX;
    // AND AL,01h; MOV AH,4Ch; INT 21h
    const std::string code(
        "\xB8\x00\x3D\xBA\x40\x01\xCD\x21\xA3\x00\x02\x9C\x58\x24\x01\xB4\x4C"
        "\xCD\x21",
        19);
    EXPECT_EQ(Run(Program(code, 0x0140, std::string("C:\\NONE.TXT\0", 12))), 1);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0200}), 0x0002);  // file not found
}

TEST_F(ComProgramTest, SeekMovesWithinAFileBeingReadAndTellsThePosition) {
    m.files.Put("C:\\LETTERS.TXT", "ABCDEFGH");
    const std::string code(
        "\xB8\x00\x3D\xBA\x80\x01\xCD\x21\x89\xC3"      // open C:\LETTERS.TXT for reading
        "\xB8\x00\x42\x31\xC9\xBA\x05\x00\xCD\x21"      // to 5 from the start
        "\xB4\x3F\xB9\x02\x00\xBA\x90\x01\xCD\x21"      // read 2 bytes to 0190h
        "\xB8\x01\x42\x31\xC9\x31\xD2\xCD\x21"          // where now: AX
        "\xA3\xA0\x01"                                  // to 01A0h
        "\xB8\x02\x42\xB9\xFF\xFF\xBA\xFD\xFF\xCD\x21"  // 3 before the end
        "\xA3\xA2\x01"                                  // the new place to 01A2h
        "\xB4\x3F\xB9\x01\x00\xBA\x92\x01\xCD\x21"      // read 1 byte to 0192h
        "\xCD\x20",
        68);
    EXPECT_EQ(Run(Program(code, 0x0180, std::string("C:\\LETTERS.TXT\0", 14))), 0);
    EXPECT_EQ(m.memory.Get({kComProgramSegment, 0x0190}), 'F');
    EXPECT_EQ(m.memory.Get({kComProgramSegment, 0x0191}), 'G');
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x01A0}), 7);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x01A2}), 5);
    EXPECT_EQ(m.memory.Get({kComProgramSegment, 0x0192}), 'F');
    EXPECT_EQ(m.files.openHandles(), 0u);
}

TEST_F(ComProgramTest, ClockServicesGoToTheMachinesDosAndBios) {
    // MOV AH,2Ah; INT 21h; MOV [0200h],CX; MOV AH,02h; INT 1Ah; MOV [0202h],CX;
    // INT 20h
    const std::string bytes(
        "\xB4\x2A\xCD\x21\x89\x0E\x00\x02\xB4\x02\xCD\x1A\x89\x0E\x02\x02\xCD\x20", 18);
    EXPECT_EQ(Run(bytes), 0);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0200}), 1999);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0202}), 0x2359);
    ASSERT_EQ(m.interrupts.calls().size(), 2u);
    EXPECT_EQ(m.interrupts.calls()[0].vector, platform::kDosInterrupt);
    EXPECT_EQ(m.interrupts.calls()[1].vector, platform::kBiosClockInterrupt);
}

TEST_F(ComProgramTest, KeyboardAndTeletypeOutput) {
    m.keyboard.PushCharacter('k');
    // MOV AH,00h; INT 16h; MOV DL,AL; MOV AH,02h; INT 21h; MOV AX,0E0Dh;
    // INT 10h; MOV AL,0Ah; INT 10h; MOV AL,'!'; INT 10h; INT 20h
    const std::string bytes(
        "\xB4\x00\xCD\x16\x88\xC2\xB4\x02\xCD\x21\xB8\x0D\x0E\xCD\x10\xB0\x0A"
        "\xCD\x10\xB0!\xCD\x10\xCD\x20",
        25);
    EXPECT_EQ(Run(bytes), 0);
    EXPECT_EQ(m.screen.transcript(), "k\n!");
}

TEST_F(ComProgramTest, VectorsTheProgramSetAreBackWhenItEnds) {
    // MOV AX,251Ch; MOV DX,1234h; INT 21h; MOV AX,351Ch; INT 21h;
    // MOV [0200h],BX; MOV [0202h],ES; INT 20h
    const std::string bytes(
        "\xB8\x1C\x25\xBA\x34\x12\xCD\x21\xB8\x1C\x35\xCD\x21\x89\x1E\x00\x02"
        "\x8C\x06\x02\x02\xCD\x20",
        23);
    EXPECT_EQ(Run(bytes), 0);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0200}), 0x1234);
    EXPECT_EQ(m.memory.WordAt({kComProgramSegment, 0x0202}), kComProgramSegment);
    const platform::FarAddress after = ReadVector(m.bus, 0x1C);
    EXPECT_EQ(after.segment, kRomSegment);
    EXPECT_EQ(after.offset, ServiceEntry(0x1C).offset);
}

struct EndCase {
    const char* what;
    std::string bytes;
    int errorLevel;
    std::string message;
};

TEST_F(ComProgramTest, ServicesTheMachineLacksAndFaultsEndTheProgramSayingWhere) {
    const std::vector<EndCase> cases{
        {"DOS function 44h", std::string("\xB4\x44\xCD\x21", 4), kUnsupportedServiceLevel,
         "Unsupported DOS service 21h/AH=44h at 1000:0102"},
        {"video function 00h", std::string("\xB4\x00\xCD\x10", 4), kUnsupportedServiceLevel,
         "Unsupported BIOS service 10h/AH=00h at 1000:0102"},
        {"interrupt 15h", std::string("\x90\xCD\x15", 3), kUnsupportedServiceLevel,
         "Unsupported interrupt 15h at 1000:0101"},
        {"divide by zero", std::string("\x31\xC9\xF7\xF1", 4), kComEndedAbnormally,
         "Program ended: divide error at 1000:0102"},
        {"invalid opcode", std::string("\x0F\xFF", 2), kComEndedAbnormally,
         "Program ended: invalid instruction at 1000:0100"},
        {"halt", std::string("\xF4", 1), kComEndedAbnormally, "Program ended: halted at 1000:0100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandMachine fresh;
        const int level = RunComProgram(
            c.bytes, "", fresh.hardware,
            ProgramMachine{fresh.files, fresh.interrupts, fresh.screen, fresh.keyboard});
        EXPECT_EQ(level, c.errorLevel);
        EXPECT_EQ(fresh.screen.transcript(), c.message + "\n");
    }
}

TEST_F(ComProgramTest, FileLargerThanASegmentIsNotRun) {
    const std::size_t writesBefore = m.memory.writes().size();
    EXPECT_EQ(Run(std::string(kComMaxSize + 1, '\x90')), kComEndedAbnormally);
    EXPECT_EQ(m.screen.transcript(), "Program too big to fit in memory\n");
    EXPECT_EQ(m.memory.writes().size(), writesBefore);
}

TEST_F(ComProgramTest, FileOfExactlyTheLargestSizeRuns) {
    std::string bytes(kComMaxSize, '\x90');
    bytes.replace(0, 2, "\xCD\x20");
    EXPECT_EQ(Run(bytes), 0);
    EXPECT_EQ(m.screen.transcript(), "");
}

}  // namespace
}  // namespace horvil::sim
