#include "platform/sim/bios/post_clock.h"

#include <algorithm>

namespace horvil::sim {
namespace {

constexpr std::uint8_t kLowestClampedYear = 0x94;
constexpr std::int64_t kSecondsPerDay = 86400;

void ApplyCenturyRule(RtcChip& chip, PostCenturyRule rule, MachineTime now) {
    const std::uint8_t year = chip.Read(kYearRegister, now);
    switch (rule) {
        case PostCenturyRule::none:
        case PostCenturyRule::computeCopy:
            break;
        case PostCenturyRule::repair19Below80:
            if (chip.Read(kCenturyRegister, now) == kBcdCentury19 && year < kBcdFirstYearOf1900s) {
                chip.Write(kCenturyRegister, kBcdCentury20, now);
            }
            break;
        case PostCenturyRule::clampYearBelow94:
            if (year < kLowestClampedYear) {
                chip.Write(kYearRegister, kLowestClampedYear, now);
            }
            break;
    }
}

std::uint8_t CenturyCopyOf(const RtcChip& chip, const BiosSettings& settings) {
    const auto& registers = chip.State().registers;
    if (settings.postCenturyRule == PostCenturyRule::computeCopy ||
        settings.readCentury == BiosReadCentury::cachedCopy) {
        // Only a year above 80h is the 1900s here: 80h itself gives century 20.
        return registers[kYearRegister] > kBcdFirstYearOf1900s ? kBcdCentury19 : kBcdCentury20;
    }
    return registers[kCenturyRegister];
}

// Machine time of the chip's last midnight: its time of day back from the
// last update (the registers read BCD, 24-hour, as the BIOS keeps them).
MachineTime ChipMidnight(RtcChip& chip, MachineTime now) {
    const std::int64_t hours = NumberOfBcd(chip.Read(kHoursRegister, now));
    const std::int64_t minutes = NumberOfBcd(chip.Read(kMinutesRegister, now));
    const std::int64_t seconds = NumberOfBcd(chip.Read(kSecondsRegister, now));
    const std::int64_t secondOfDay =
        std::clamp<std::int64_t>((hours * 60 + minutes) * 60 + seconds, 0, kSecondsPerDay - 1);
    const MachineTime secondStart = chip.Running() ? chip.State().lastUpdate : now;
    return secondStart - std::chrono::seconds(secondOfDay);
}

}  // namespace

PostClockResult RunPostClock(RtcChip& chip, BiosDataArea& biosData, const BiosSettings& settings,
                             MachineTime now) {
    const PostClockResult result{.warmStart = biosData.WarmStartFlag() == kWarmStartFlag};
    biosData.Clear(now);
    ApplyCenturyRule(chip, settings.postCenturyRule, now);
    biosData.SetCenturyCopy(CenturyCopyOf(chip, settings));
    // Tick 0 falls at the chip's midnight. The tick day is a little shorter
    // than the chip's, so in the last split second before the chip's midnight
    // the count starts from the day's last tick.
    const MachineTime midnight = ChipMidnight(chip, now);
    if (TicksIn(now - midnight) < kBiosTicksPerDay) {
        biosData.AnchorTicks(0, midnight);
    } else {
        biosData.AnchorTicks(kBiosTicksPerDay - 1, now);
    }
    return result;
}

}  // namespace horvil::sim
