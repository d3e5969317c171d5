// A BIOS ROM image a machine runs its INT 1Ah services from: read from the
// host when the machine opens, checked, and told apart by what its INT 1Ah
// entry code does.
//
// An image is 64, 128 or 256 KB; its last 64 KB lie at F0000h-FFFFFh and
// the rest below (a 128 KB image from E0000h, as the emulated PCs map it).
// It must have code at the fixed INT 1Ah entry F000:FE6E: an entry that is
// all FFh or all 00h (an erased or empty chip) is refused.
//
// Families, from the entry code:
//   privateStack  the entry sends AH=B1h elsewhere, then pushes the address
//                 of the clock handler and jumps to common code that loads
//                 DS, reads a stack pointer from DS:[moffs] and switches to
//                 that stack. Its POST would set that pointer and a RAM copy
//                 of the century (04h answers it, 05h sets it); without the
//                 POST the machine sets both before each call.
//   callerStack   the entry begins by comparing AH with B1h and runs on the
//                 caller's stack: it needs nothing from its POST.
//   unknown       anything else: run as it is, and stopped with an error if it
//                 faults, runs away or writes into the ROM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace horvil::sim {

enum class BiosRomFamily : std::uint8_t { privateStack, callerStack, unknown };

inline constexpr std::uint32_t kBiosRomEnd = 0x100000;
inline constexpr std::uint32_t kBiosRomClockEntry = 0xFFE6E;  // F000:FE6E

struct BiosRom {
    std::filesystem::path path;
    std::vector<std::uint8_t> image;
    std::uint32_t base = 0;  // the linear address of its first byte
    BiosRomFamily family = BiosRomFamily::unknown;
    // privateStack: the segment the entry loads into DS and the linear
    // address of the 32-bit stack pointer it reads there.
    std::uint16_t stackSegment = 0;
    std::uint32_t stackPointerVariable = 0;

    // The byte of the image at a linear address in [base, 1 MB).
    std::uint8_t At(std::uint32_t linear) const { return image[linear - base]; }
};

// Checks an image's size and entry code and finds its family; `path` names
// it in the error.
platform::TextResult<BiosRom> ParseBiosRom(std::vector<std::uint8_t> image,
                                           const std::filesystem::path& path);
// Reads and checks the image at `path`; the error names the file and why.
platform::TextResult<BiosRom> LoadBiosRom(const std::filesystem::path& path);

}  // namespace horvil::sim
