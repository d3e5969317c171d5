/*
 * Turns a ROM image file into a checked `BiosRom`. LoadBiosRom turns away missing, oversized and
 * unreadable files, then hands the bytes to ParseBiosRom, which checks the size, places the image
 * so that it ends at 1 MB and looks for code at the INT 1Ah entry. The family comes from matching
 * opcode bytes, not from running them: CommonEntryOf follows the entry's jump and FindPrivateStack
 * decodes the code it leads to. Failures come back as error text that names the path.
 */
#include "platform/sim/bios/bios_rom.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

namespace horvil::sim {
namespace {

constexpr std::uint32_t kKilobyte = 1024;
constexpr std::uint32_t kRomSegmentLinear = 0xF0000;
// How many bytes of the entry are looked at for code.
constexpr std::uint32_t kEntryProbeBytes = 16;
// How many instructions of the common entry code are decoded.
constexpr int kCommonEntryInstructions = 8;

// Pads with zeros to `digits`, so a byte of 0 prints as 00; a value that needs more digits is
// printed in full.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Reads the F000 segment of the image by offset.
class RomSegmentReader {
public:
    explicit RomSegmentReader(const BiosRom& rom) : rom_(rom) {}
    // Offsets span F0000h-FFFFFh, so the image's base must be F0000h or lower; the size check in
    // ParseBiosRom settles that before a reader is made.
    std::uint8_t Byte(std::uint16_t offset) const { return rom_.At(kRomSegmentLinear + offset); }
    std::uint16_t Word(std::uint16_t offset) const {
        // Low byte first. The cast wraps the second offset inside the segment: a word at FFFFh
        // takes its high byte from 0000h.
        return static_cast<std::uint16_t>(Byte(offset) |
                                          (Byte(static_cast<std::uint16_t>(offset + 1)) << 8));
    }
    std::uint32_t Dword(std::uint16_t offset) const {
        return Word(offset) | (std::uint32_t{Word(static_cast<std::uint16_t>(offset + 2))} << 16);
    }

private:
    const BiosRom& rom_;
};

// The entry: CMP AH,B1h; Jcc to the PCI services; PUSH the handler; JMP to
// the common entry code. Gives the offset of the common code.
std::optional<std::uint16_t> CommonEntryOf(const RomSegmentReader& code) {
    std::uint16_t at = kBiosRomClockEntry - kRomSegmentLinear;
    if (code.Byte(at) != 0x80 || code.Byte(at + 1) != 0xFC || code.Byte(at + 2) != 0xB1) {
        return std::nullopt;
    }
    at += 3;
    // The condition doesn't matter, only the length of the jump, because the walk goes on along
    // the path where it is not taken.
    if (code.Byte(at) == 0x0F && (code.Byte(at + 1) & 0xF0) == 0x80) {
        at += 4;  // Jcc rel16
    } else if ((code.Byte(at) & 0xF0) == 0x70) {
        at += 2;  // Jcc rel8
    } else {
        return std::nullopt;
    }
    if (code.Byte(at) == 0x66 && code.Byte(at + 1) == 0x68) {
        at += 6;  // PUSH imm32
    } else if (code.Byte(at) == 0x68) {
        at += 3;  // PUSH imm16
    } else {
        return std::nullopt;
    }
    if (code.Byte(at) == 0xE9) {
        // The displacement counts from the next instruction and the sum wraps at 64 KB: E9h at
        // FE78h with displacement 0200h gives FE7Bh + 0200h = 007Bh.
        return static_cast<std::uint16_t>(at + 3 + code.Word(at + 1));
    }
    if (code.Byte(at) == 0xEB) {
        // The short displacement is signed: EBh at FE78h with F0h (-16) leads back to FE6Ah.
        return static_cast<std::uint16_t>(at + 2 + static_cast<std::int8_t>(code.Byte(at + 1)));
    }
    return std::nullopt;
}

// The common entry code up to the load of the stack pointer: CLI, CLD,
// pushes, MOV (E)AX,imm; MOV DS,AX; MOV EAX,[moffs16].
bool FindPrivateStack(BiosRom& rom) {
    const RomSegmentReader code(rom);
    const auto common = CommonEntryOf(code);
    if (!common) {
        return false;
    }
    std::uint16_t at = *common;
    std::optional<std::uint16_t> ax;
    std::optional<std::uint16_t> ds;
    // Steps through the code in a straight line, keeping the last constant put in AX and the one
    // passed on to DS. An opcode outside this list ends the search with false, as does using up
    // the instruction limit.
    for (int i = 0; i < kCommonEntryInstructions; ++i) {
        const std::uint8_t op = code.Byte(at);
        if (op == 0xFA || op == 0xFC || op == 0x1E || op == 0x06 || (op >= 0x50 && op <= 0x57)) {
            at += 1;
        } else if (op == 0x66 && code.Byte(at + 1) >= 0x50 && code.Byte(at + 1) <= 0x57) {
            at += 2;
        } else if (op == 0x66 && code.Byte(at + 1) == 0xB8) {
            // MOV DS,AX copies 16 bits, so the upper half of the 32-bit constant is dropped.
            ax = static_cast<std::uint16_t>(code.Dword(at + 2) & 0xFFFF);
            at += 6;
        } else if (op == 0xB8) {
            ax = code.Word(at + 1);
            at += 3;
        } else if (op == 0x8E && code.Byte(at + 1) == 0xD8 && ax) {
            ds = ax;
            at += 2;
        } else if (op == 0x66 && code.Byte(at + 1) == 0xA1 && ds) {
            rom.stackSegment = *ds;
            // With DS = EF80h and an offset of 0900h this is EF800h + 0900h = F0100h.
            rom.stackPointerVariable = std::uint32_t{*ds} * 16 + code.Word(at + 2);
            // All four bytes of the pointer must lie between the image's base and 1 MB. When they
            // don't, both fields stay filled in, but the entry is then known to begin with 80 FC
            // B1, so ParseBiosRom takes its callerStack branch and zeroes them.
            return rom.stackPointerVariable >= rom.base &&
                   rom.stackPointerVariable + 4 <= kBiosRomEnd;
        } else {
            return false;
        }
    }
    return false;
}

}  // namespace

platform::TextResult<BiosRom> ParseBiosRom(std::vector<std::uint8_t> image,
                                           const std::filesystem::path& path) {
    const std::string name = "BIOS ROM " + path.string();
    const std::size_t size = image.size();
    // Later steps index the image without checks of their own; these sizes guarantee that the
    // entry and its probe bytes exist.
    if (size != 64 * kKilobyte && size != 128 * kKilobyte && size != 256 * kKilobyte) {
        return platform::ErrorText(name + ": " + std::to_string(size) +
                                   " bytes; a ROM image is 64, 128 or 256 KB");
    }
    BiosRom rom;
    rom.path = path;
    rom.image = std::move(image);
    // The image ends at 1 MB whatever its size: 128 KB (20000h) gives base E0000h, which puts the
    // entry at index 1FE6Eh.
    rom.base = kBiosRomEnd - static_cast<std::uint32_t>(size);
    const auto entry = rom.image.begin() + (kBiosRomClockEntry - rom.base);
    const auto probeEnd = entry + kEntryProbeBytes;
    // A single differing byte among the sixteen is enough for the entry to count as code.
    const bool blank = std::all_of(entry, probeEnd, [](std::uint8_t b) { return b == 0xFF; }) ||
                       std::all_of(entry, probeEnd, [](std::uint8_t b) { return b == 0x00; });
    if (blank) {
        return platform::ErrorText(name +
                                   ": no code at the INT 1Ah entry F000:FE6E (its bytes are " +
                                   Hex(*entry, 2) + "h)");
    }
    // Must come before the plain comparison: a private-stack entry begins with the same CMP AH,B1h
    // and would otherwise be taken for callerStack.
    if (FindPrivateStack(rom)) {
        rom.family = BiosRomFamily::privateStack;
    } else if (entry[0] == 0x80 && entry[1] == 0xFC && entry[2] == 0xB1) {
        rom.family = BiosRomFamily::callerStack;
        rom.stackSegment = 0;
        rom.stackPointerVariable = 0;
    } else {
        rom.family = BiosRomFamily::unknown;
    }
    return rom;
}

platform::TextResult<BiosRom> LoadBiosRom(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return platform::ErrorText("BIOS ROM " + path.string() + ": no such file");
    }
    if (std::filesystem::is_directory(path, error)) {
        return platform::ErrorText("BIOS ROM " + path.string() + ": is a folder, not a file");
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return platform::ErrorText("BIOS ROM " + path.string() +
                                   ": cannot read: " + error.message());
    }
    // Checked before reading, so a huge file is never pulled into memory; ParseBiosRom checks the
    // exact size afterwards.
    if (size > 256 * kKilobyte) {
        return platform::ErrorText("BIOS ROM " + path.string() + ": " + std::to_string(size) +
                                   " bytes; a ROM image is 64, 128 or 256 KB");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return platform::ErrorText("BIOS ROM " + path.string() + ": cannot be read");
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        return platform::ErrorText("BIOS ROM " + path.string() + ": cannot be read");
    }
    return ParseBiosRom(std::move(image), path);
}

}  // namespace horvil::sim
