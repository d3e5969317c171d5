// The register record passed to and returned by a software interrupt, as a
// real-mode program sees it: eight 16-bit registers.
#pragma once

#include <cstdint>

namespace horvil::platform {

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t bp = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t flags = 0;

    friend bool operator==(const Registers&, const Registers&) = default;
};

// Bit 0 of the flags word: set by a service that failed.
inline constexpr std::uint16_t kCarryFlag = 0x0001;

constexpr std::uint8_t HighByte(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }
constexpr std::uint8_t LowByte(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
constexpr std::uint16_t MakeWord(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>((high << 8) | low);
}
inline void SetHighByte(std::uint16_t& word, std::uint8_t high) { word = MakeWord(high, LowByte(word)); }
inline void SetLowByte(std::uint16_t& word, std::uint8_t low) { word = MakeWord(HighByte(word), low); }

}  // namespace horvil::platform
