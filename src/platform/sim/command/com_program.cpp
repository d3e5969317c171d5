/*
 * Builds a DOS program's starting state in simulated memory, lets the x86 core run it, and turns
 * the way it ended into an error level, a screen message or a restart. RunComProgram checks the
 * size first, then saves the vector table, writes the segment, sets the registers and runs the
 * core. One ProgramServices object serves the run and is read afterwards for the message and error
 * level, so it has to outlive the core. Clean-up comes before the kind of end is looked at, so a
 * restart gets it too.
 */
#include "platform/sim/command/com_program.h"

#include <array>
#include <string>

#include "platform/program_end.h"

namespace horvil::sim {

namespace {

constexpr std::uint16_t kPspTopOfMemory = 0x0002;
constexpr std::uint16_t kPspCommandTail = 0x0080;
constexpr std::uint16_t kTopOfMemorySegment = 0xA000;
constexpr std::size_t kMaxTailLength = 126;
constexpr std::uint16_t kInitialStack = 0xFFFE;
constexpr std::size_t kVectorTableSize = 0x400;

// Real-mode addressing: offset 0100h gives 1000h * 16 + 0100h = 10100h. The sum needs 32 bits, as
// even the segment's base is past FFFFh.
std::uint32_t LinearOf(std::uint16_t offset) {
    return std::uint32_t{kComProgramSegment} * 16 + offset;
}

void WriteProgramSegment(CoreMemory& memory, std::string_view bytes, std::string_view tail) {
    for (std::uint32_t offset = 0; offset < kComEntryOffset; ++offset) {
        memory.WritePhysical(LinearOf(static_cast<std::uint16_t>(offset)), 0);
    }
    // INT 20h at offset 0, where a program's final RET or JMP 0 goes.
    memory.WritePhysical(LinearOf(0), 0xCD);
    memory.WritePhysical(LinearOf(1), 0x20);
    memory.WritePhysical(LinearOf(kPspTopOfMemory), kTopOfMemorySegment & 0xFF);
    memory.WritePhysical(LinearOf(kPspTopOfMemory + 1), kTopOfMemorySegment >> 8);
    // With 126 characters the text fills 81h to FEh and the CR lands on FFh, the last byte of the
    // prefix. One more would put the CR on 100h, where the program's first byte goes.
    tail = tail.substr(0, kMaxTailLength);
    memory.WritePhysical(LinearOf(kPspCommandTail), static_cast<std::uint8_t>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i) {
        memory.WritePhysical(LinearOf(static_cast<std::uint16_t>(kPspCommandTail + 1 + i)),
                             static_cast<std::uint8_t>(tail[i]));
    }
    memory.WritePhysical(LinearOf(static_cast<std::uint16_t>(kPspCommandTail + 1 + tail.size())),
                         '\r');
    // RunComProgram has already checked the size, so the 16-bit offset cannot wrap: 65,280 bytes
    // end exactly at FFFFh. The stack word is written after this loop and so stands even when the
    // file reaches that far.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        memory.WritePhysical(LinearOf(static_cast<std::uint16_t>(kComEntryOffset + i)),
                             static_cast<std::uint8_t>(bytes[i]));
    }
    // The zero word a near RET takes to offset 0.
    memory.WritePhysical(LinearOf(kInitialStack), 0);
    memory.WritePhysical(LinearOf(kInitialStack + 1), 0);
}

// The vector table as it was when the program started, put back when it
// ends however it ends.
class VectorTableKeeper {
public:
    explicit VectorTableKeeper(CoreMemory& memory) : memory_(memory) {
        for (std::uint32_t i = 0; i < kVectorTableSize; ++i) {
            saved_[i] = memory_.ReadPhysical(i);
        }
    }
    ~VectorTableKeeper() {
        for (std::uint32_t i = 0; i < kVectorTableSize; ++i) {
            // Only bytes that differ are written, so a program that left the table alone causes no
            // writes here.
            if (memory_.ReadPhysical(i) != saved_[i]) {
                memory_.WritePhysical(i, saved_[i]);
            }
        }
    }
    VectorTableKeeper(const VectorTableKeeper&) = delete;
    VectorTableKeeper& operator=(const VectorTableKeeper&) = delete;

private:
    CoreMemory& memory_;
    std::array<std::uint8_t, kVectorTableSize> saved_{};
};

}  // namespace

int RunComProgram(std::string_view bytes, std::string_view tail, ComHardware& hardware,
                  ProgramMachine machine) {
    if (bytes.size() > kComMaxSize) {
        machine.screen.Print("Program too big to fit in memory", true);
        return kComEndedAbnormally;
    }
    CoreEnd end;
    ProgramServices services(machine);
    {
        // Made before the core and therefore destroyed after it: the program can change no vector
        // once the table is restored. The destructor also runs when an exception leaves the block.
        VectorTableKeeper vectors(hardware.memory);
        WriteProgramSegment(hardware.memory, bytes, tail);
        X86Core core(hardware.memory, hardware.ports, hardware.clock, hardware.core);
        CpuRegisters start;
        start.cs = start.ds = start.es = start.ss = kComProgramSegment;
        start.ip = kComEntryOffset;
        start.sp = kInitialStack;
        start.flags = 0x0202;  // interrupts enabled
        core.SetRegisters(start);
        end = core.Run(services);
    }
    services.CloseAll();
    switch (end.kind) {
        case CoreEnd::Kind::reset:
            throw platform::MachineRestart{};
        case CoreEnd::Kind::stopped:
            if (!services.message().empty()) {
                machine.screen.Print(services.message(), true);
            }
            // A program can stop without having set an error level; it then counts as ended
            // abnormally.
            return services.errorLevel().value_or(kComEndedAbnormally);
        case CoreEnd::Kind::halted:
        case CoreEnd::Kind::fault:
        case CoreEnd::Kind::instructionLimit:
            break;
    }
    machine.screen.Print("Program ended: " + end.message, true);
    return kComEndedAbnormally;
}

}  // namespace horvil::sim
