/*
 * Answers the BIOS clock calls, chosen by the number in AH, on a copy of the caller's registers,
 * so whatever a service does not set comes back as it was passed. The tick calls work on the BIOS
 * data area, while the time and date calls work on the clock chip, once a check has found it
 * usable and waited out an update in progress. The outcome is told in the carry flag. Date calls
 * also share a century copy in the data area, which setting the date stores and reading it may
 * report.
 */
#include "platform/sim/bios/bios_clock.h"

#include <utility>

namespace horvil::sim {
namespace {

using platform::HighByte;
using platform::kCarryFlag;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;
using platform::SetHighByte;
using platform::SetLowByte;

Registers Succeeded(Registers out) {
    out.flags &= ~kCarryFlag;
    return out;
}
Registers Failed(Registers out) {
    out.flags |= kCarryFlag;
    return out;
}

}  // namespace

BiosClock::BiosClock(RtcChip& chip, BiosDataArea& data, BiosSettings settings, MachineClock& clock)
    : chip_(chip), data_(data), settings_(settings), clock_(clock) {}

Registers BiosClock::Call(const Registers& in) {
    switch (HighByte(in.ax)) {
        case kBiosReadTicks:
            return ReadTickCount(in);
        case kBiosSetTicks:
            return SetTickCount(in);
        case kBiosReadRtcTime:
            return ReadTime(in);
        case kBiosSetRtcTime:
            return SetTime(in);
        case kBiosReadRtcDate:
            return ReadDate(in);
        case kBiosSetRtcDate:
            return SetDate(in);
        default:
            return Failed(in);
    }
}

// Reading uses up the midnight count: it goes into AL and is then set to 0, so the order of those
// two steps matters. The ticks are split over two registers: 0x00012345 gives CX 0x0001 and DX
// 0x2345.
Registers BiosClock::ReadTickCount(Registers out) {
    const MachineTime now = clock_.Now();
    const std::uint32_t ticks = data_.TickCount(now);
    SetLowByte(out.ax, data_.MidnightCount(now));
    data_.SetMidnightCount(0);
    out.cx = static_cast<std::uint16_t>(ticks >> 16);
    out.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
    return Succeeded(out);
}

Registers BiosClock::SetTickCount(Registers out) {
    const std::uint32_t ticks = std::uint32_t{out.cx} << 16 | out.dx;
    data_.SetTickCount(ticks, clock_.Now());
    data_.SetMidnightCount(0);
    SetHighByte(out.ax, 0);
    return Succeeded(out);
}

// Lets machine time pass up to the chip's next update, so callers must ask the clock for the time
// again afterwards; an earlier value would still lie inside the update.
void BiosClock::WaitForUpdateEnd() {
    const MachineTime now = clock_.Now();
    if (chip_.UpdateInProgress(now)) {
        clock_.LetPass(chip_.NextUpdate() - now);
    }
}

// A stopped chip fails the read here, whereas ChipWritable starts it.
bool BiosClock::ChipReadable() {
    if (!settings_.clockWorks || !chip_.Running()) {
        return false;
    }
    WaitForUpdateEnd();
    return true;
}

// Setting the time or date is what gets a stopped chip going, so this writes the running value to
// status A before waiting. It fails when the settings say the clock does not work.
bool BiosClock::ChipWritable() {
    if (!settings_.clockWorks) {
        return false;
    }
    if (!chip_.Running()) {
        chip_.Write(kStatusA, kStatusARunning, clock_.Now());
    }
    WaitForUpdateEnd();
    return true;
}

Registers BiosClock::ReadTime(Registers out) {
    if (!ChipReadable()) {
        return Failed(out);
    }
    const MachineTime now = clock_.Now();
    out.cx = MakeWord(chip_.Read(kHoursRegister, now), chip_.Read(kMinutesRegister, now));
    out.dx =
        MakeWord(chip_.Read(kSecondsRegister, now), chip_.Read(kStatusB, now) & kDaylightSavingBit);
    // AL repeats the hours from CH and AH is 0: CX 0x2359 gives AX 0x0023.
    out.ax = MakeWord(0, HighByte(out.cx));
    return Succeeded(out);
}

Registers BiosClock::SetTime(Registers out) {
    if (!ChipWritable()) {
        return Failed(out);
    }
    const MachineTime now = clock_.Now();
    chip_.Write(kSecondsRegister, HighByte(out.dx), now);
    chip_.Write(kMinutesRegister, LowByte(out.cx), now);
    chip_.Write(kHoursRegister, HighByte(out.cx), now);
    // Status B is built anew: the two interrupt enables are carried over, 24-hour mode is forced
    // on and daylight saving comes from DL. Other bits are written as 0.
    const std::uint8_t kept =
        chip_.Read(kStatusB, now) & (kPeriodicInterruptBit | kAlarmInterruptBit);
    const auto statusB = static_cast<std::uint8_t>(kept | kTwentyFourHourBit |
                                                   (LowByte(out.dx) & kDaylightSavingBit));
    chip_.Write(kStatusB, statusB, now);
    out.ax = MakeWord(0, statusB);
    return Succeeded(out);
}

std::uint8_t BiosClock::CenturyToReport(MachineTime now) {
    switch (settings_.readCentury) {
        case BiosReadCentury::registerValue:
            break;
        case BiosReadCentury::correctedBelow80:
            // Both sides are BCD, and BCD bytes compare in the same order as the numbers they
            // spell, so no conversion is needed. Later years fall through to the century register.
            if (chip_.Read(kYearRegister, now) < kBcdFirstYearOf1900s) {
                return kBcdCentury20;
            }
            break;
        case BiosReadCentury::cachedCopy:
            return data_.CenturyCopy();
    }
    return chip_.Read(kCenturyRegister, now);
}

Registers BiosClock::ReadDate(Registers out) {
    if (!ChipReadable()) {
        return Failed(out);
    }
    const MachineTime now = clock_.Now();
    out.cx = MakeWord(CenturyToReport(now), chip_.Read(kYearRegister, now));
    out.dx = MakeWord(chip_.Read(kMonthRegister, now), chip_.Read(kDayOfMonthRegister, now));
    out.ax = MakeWord(0, HighByte(out.cx));
    return Succeeded(out);
}

Registers BiosClock::SetDate(Registers out) {
    if (!ChipWritable()) {
        return Failed(out);
    }
    const MachineTime now = clock_.Now();
    chip_.Write(kDayOfMonthRegister, LowByte(out.dx), now);
    chip_.Write(kMonthRegister, HighByte(out.dx), now);
    chip_.Write(kYearRegister, LowByte(out.cx), now);
    // The copy is stored whatever the setting, but the chip's century register changes only under
    // writeRegister; otherwise the chip keeps its old century and the two can differ.
    data_.SetCenturyCopy(HighByte(out.cx));
    if (settings_.setCentury == BiosSetCentury::writeRegister) {
        chip_.Write(kCenturyRegister, HighByte(out.cx), now);
    }
    // Unlike SetTime, this keeps the rest of status B and clears just the set bit.
    const auto statusB = static_cast<std::uint8_t>(chip_.Read(kStatusB, now) & ~kSetBit);
    chip_.Write(kStatusB, statusB, now);
    out.ax = MakeWord(0, statusB);
    return Succeeded(out);
}

}  // namespace horvil::sim
