// The BIOS clock services (INT 1Ah) as their callers know them: the function
// numbers that go in AH, and how many timer ticks make a day. The BIOS answers
// them; DOS keeps its own date and time through them.
#pragma once

#include <cstdint>

namespace horvil::sim {

inline constexpr std::uint8_t kBiosReadTicks = 0x00;
inline constexpr std::uint8_t kBiosSetTicks = 0x01;
inline constexpr std::uint8_t kBiosReadRtcTime = 0x02;
inline constexpr std::uint8_t kBiosSetRtcTime = 0x03;
inline constexpr std::uint8_t kBiosReadRtcDate = 0x04;
inline constexpr std::uint8_t kBiosSetRtcDate = 0x05;

// Timer ticks in one day: the tick count starts again from 0 when it gets
// here, and the midnight count goes up by one.
inline constexpr std::uint32_t kBiosTicksPerDay = 0x1800B0;

}  // namespace horvil::sim
