// Register numbers and bits of the MC146818-style real-time clock chip, and
// the BCD conversions its clock registers use.
//
// Registers 00h-0Dh are the clock, alarm and status registers; 0Eh-7Fh are
// battery-backed CMOS RAM, among them the century byte 32h that the BIOS
// keeps and the chip leaves alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace horvil::sim {

inline constexpr std::uint8_t kSecondsRegister = 0x00;
inline constexpr std::uint8_t kSecondsAlarmRegister = 0x01;
inline constexpr std::uint8_t kMinutesRegister = 0x02;
inline constexpr std::uint8_t kMinutesAlarmRegister = 0x03;
inline constexpr std::uint8_t kHoursRegister = 0x04;
inline constexpr std::uint8_t kHoursAlarmRegister = 0x05;
inline constexpr std::uint8_t kDayOfWeekRegister = 0x06;
inline constexpr std::uint8_t kDayOfMonthRegister = 0x07;
inline constexpr std::uint8_t kMonthRegister = 0x08;
inline constexpr std::uint8_t kYearRegister = 0x09;
inline constexpr std::uint8_t kStatusA = 0x0A;
inline constexpr std::uint8_t kStatusB = 0x0B;
inline constexpr std::uint8_t kStatusC = 0x0C;
inline constexpr std::uint8_t kStatusD = 0x0D;
inline constexpr std::uint8_t kFirstCmosRamRegister = 0x0E;
inline constexpr std::uint8_t kShutdownStatusRegister = 0x0F;
inline constexpr std::uint8_t kCenturyRegister = 0x32;
inline constexpr std::uint8_t kLastRegister = 0x7F;
// Clock registers, status registers and CMOS RAM together.
inline constexpr std::size_t kRegisterCount = kLastRegister + 1;

// Status register A: update in progress, and the divider that runs the chip.
inline constexpr std::uint8_t kUpdateInProgressBit = 0x80;
inline constexpr std::uint8_t kDividerMask = 0x70;
inline constexpr std::uint8_t kDividerRunning = 0x20;  // 010: 32.768 kHz time base
inline constexpr std::uint8_t kRateMask = 0x0F;
// What the BIOS writes into register A to start a stopped chip.
inline constexpr std::uint8_t kStatusARunning = 0x26;

// Status register B.
inline constexpr std::uint8_t kSetBit = 0x80;  // updates inhibited while set
inline constexpr std::uint8_t kPeriodicInterruptBit = 0x40;
inline constexpr std::uint8_t kAlarmInterruptBit = 0x20;
inline constexpr std::uint8_t kUpdateInterruptBit = 0x10;
inline constexpr std::uint8_t kSquareWaveBit = 0x08;
inline constexpr std::uint8_t kBinaryModeBit = 0x04;  // clear: BCD
inline constexpr std::uint8_t kTwentyFourHourBit = 0x02;
inline constexpr std::uint8_t kDaylightSavingBit = 0x01;

// Status register C: the interrupt request flag, set while a flag below is
// set with its enable bit of register B on; the periodic, alarm and
// update-ended flags.
inline constexpr std::uint8_t kInterruptRequestFlag = 0x80;
inline constexpr std::uint8_t kPeriodicFlag = 0x40;
inline constexpr std::uint8_t kAlarmFlag = 0x20;
inline constexpr std::uint8_t kUpdateEndedFlag = 0x10;
// An alarm register from C0h up matches every value of its clock register.
inline constexpr std::uint8_t kAlarmDontCare = 0xC0;
// Status register D: the battery is good.
inline constexpr std::uint8_t kValidRamBit = 0x80;

// In 12-hour mode bit 7 of the hours register marks the afternoon.
inline constexpr std::uint8_t kPmBit = 0x80;

// The century byte as the BIOS writes it.
inline constexpr std::uint8_t kBcdCentury19 = 0x19;
inline constexpr std::uint8_t kBcdCentury20 = 0x20;
// Two-digit years from 80h up belong to the 1900s, those below to the 2000s.
inline constexpr std::uint8_t kBcdFirstYearOf1900s = 0x80;

constexpr std::uint8_t BcdOf(int value) {
    return static_cast<std::uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}
// A BCD byte as its number; a digit above 9 counts as its own value, so an
// invalid byte still gives a number (3Bh gives 41).
constexpr int NumberOfBcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}
constexpr bool IsBcd(std::uint8_t value) {
    return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

}  // namespace horvil::sim
