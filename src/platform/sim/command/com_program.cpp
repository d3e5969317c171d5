/*
 * Interprets a .Com program one instruction at a time over a read-only view of its bytes.
 * RunComProgram checks the size and hands the bytes to a ComMachine, whose Run calls Step until a
 * step returns a reason to stop, the bytes run out or the limit is reached. A restart leaves by
 * exception instead, past Run and RunComProgram, so nothing is printed for it.
 */
#include "platform/sim/command/com_program.h"

#include <cstdio>
#include <string>

#include "platform/program_end.h"
#include "platform/registers.h"

namespace horvil::sim {

namespace {

// Opcodes and the one ModRM byte this runner knows.
constexpr std::uint8_t kMovAxImmediate = 0xB8;
constexpr std::uint8_t kMovSegmentFromRegister = 0x8E;
// D8h is 11 011 000 in binary: register form, segment register 3 (DS), general register 0 (AX).
// Another second byte names other operands, so Step refuses it.
constexpr std::uint8_t kModRmDsFromAx = 0xD8;
constexpr std::uint8_t kMovMemoryFromAx = 0xA3;
constexpr std::uint8_t kJumpFar = 0xEA;

// The processor's reset entry.
constexpr platform::FarAddress kResetEntry{0xFFFF, 0x0000};

std::string AddressText(std::uint16_t segment, std::uint16_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

// The machine state the program sees.
class ComMachine {
public:
    ComMachine(std::string_view bytes, platform::Memory& memory) : bytes_(bytes), memory_(memory) {}

    // Runs until the program leaves; the text that says why it stopped.
    std::string Run() {
        for (int count = 0; count < kComInstructionLimit; ++count) {
            // This check also guarantees the opcode byte that Step reads first; Step itself checks
            // only for the operands.
            if (Index(ip_) >= bytes_.size()) {
                return "ran past the end of the program at " + AddressText(cs_, ip_);
            }
            const std::uint16_t start = ip_;
            std::string stop = Step();
            if (!stop.empty()) {
                return stop + " at " + AddressText(cs_, start);
            }
        }
        return "too many instructions at " + AddressText(cs_, ip_);
    }

private:
    // An offset below 0100h lies before the file and gives SIZE_MAX, which Run takes as past the
    // end and Has refuses before it subtracts.
    static std::size_t Index(std::uint16_t offset) {
        return offset < kComEntryOffset ? SIZE_MAX : std::size_t{offset} - kComEntryOffset;
    }
    // Whether `count` bytes of the instruction at ip_ are in the file.
    bool Has(std::size_t count) const {
        const std::size_t index = Index(ip_);
        return index != SIZE_MAX && bytes_.size() - index >= count;
    }
    // Has no bounds check, so Has must come first for operand bytes. The cast matters where char
    // is signed: B8h would otherwise be negative and match no opcode.
    std::uint8_t ByteAt(std::size_t fromIp) const {
        return static_cast<std::uint8_t>(bytes_[Index(ip_) + fromIp]);
    }
    // The low byte comes first in the file: B8 34 12 loads 1234h.
    std::uint16_t WordAt(std::size_t fromIp) const {
        return platform::MakeWord(ByteAt(fromIp + 1), ByteAt(fromIp));
    }
    void Advance(std::uint16_t length) { ip_ = static_cast<std::uint16_t>(ip_ + length); }

    // One instruction; an empty text, or why the program stops here.
    std::string Step() {
        switch (ByteAt(0)) {
            case kMovAxImmediate:
                if (!Has(3)) {
                    return "incomplete instruction";
                }
                ax_ = WordAt(1);
                Advance(3);
                return {};
            case kMovSegmentFromRegister:
                if (!Has(2)) {
                    return "incomplete instruction";
                }
                if (ByteAt(1) != kModRmDsFromAx) {
                    return "unsupported instruction";
                }
                ds_ = ax_;
                Advance(2);
                return {};
            case kMovMemoryFromAx: {
                if (!Has(3)) {
                    return "incomplete instruction";
                }
                const std::uint16_t offset = WordAt(1);
                memory_.WriteByte({ds_, offset}, platform::LowByte(ax_));
                // The offset wraps within the segment: a word stored at FFFFh puts its high byte
                // at 0000h of the same segment.
                memory_.WriteByte({ds_, static_cast<std::uint16_t>(offset + 1)},
                                  platform::HighByte(ax_));
                Advance(3);
                return {};
            }
            case kJumpFar: {
                if (!Has(5)) {
                    return "incomplete instruction";
                }
                const std::uint16_t offset = WordAt(1);
                const std::uint16_t segment = WordAt(3);
                // The offset stands before the segment in the instruction, so only EA 00 00 FF FF
                // gets here.
                if (segment == kResetEntry.segment && offset == kResetEntry.offset) {
                    throw platform::MachineRestart{};
                }
                return "unsupported far jump to " + AddressText(segment, offset);
            }
            default:
                return "unsupported instruction";
        }
    }

    // The code is fetched from this view and not from memory_, so a store into the program's own
    // segment does not change the instructions that run.
    std::string_view bytes_;
    platform::Memory& memory_;
    std::uint16_t ax_ = 0;
    std::uint16_t cs_ = kComProgramSegment;
    std::uint16_t ds_ = kComProgramSegment;
    std::uint16_t ip_ = kComEntryOffset;
};

}  // namespace

int RunComProgram(std::string_view bytes, platform::Memory& memory, platform::Screen& screen) {
    // The limit is FF00h bytes, which puts the last byte at offset FFFFh, the highest that the
    // 16-bit ip_ can reach.
    if (bytes.size() > kComMaxSize) {
        screen.Print("Program too big to fit in memory", true);
        return kComEndedAbnormally;
    }
    ComMachine machine(bytes, memory);
    screen.Print("Program ended: " + machine.Run(), true);
    return kComEndedAbnormally;
}

}  // namespace horvil::sim
