#include "platform/sim/bios/bios_data_area.h"

namespace horvil::sim {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int kBitsPerByte = 8;
constexpr std::uint16_t kTickCountBytes = 4;

bool InTickCount(std::uint16_t offset) {
    return offset >= kTickCountOffset && offset < kTickCountOffset + kTickCountBytes;
}
int ShiftOf(std::uint16_t offset) {
    return (offset - kTickCountOffset) * kBitsPerByte;
}

}  // namespace

std::int64_t TicksIn(MachineTime span) {
    if (span <= MachineTime::zero()) {
        return 0;
    }
    // Whole seconds and the rest apart, unsigned, so that the product stays
    // in range for any span.
    const auto micros = static_cast<std::uint64_t>(span.count());
    constexpr auto kPerSecond = static_cast<std::uint64_t>(kMicrosecondsPerSecond);
    constexpr auto kHz = static_cast<std::uint64_t>(kTimerInputHz);
    const std::uint64_t periods =
        micros / kPerSecond * kHz + micros % kPerSecond * kHz / kPerSecond;
    return static_cast<std::int64_t>(periods / static_cast<std::uint64_t>(kTimerPeriodsPerTick));
}

MachineTime SpanOfTicks(std::int64_t ticks) {
    // The first microsecond at which ticks x 65536 periods have passed.
    constexpr std::int64_t kPeriodsPerSecond = kTimerInputHz;
    const std::int64_t periods = ticks * kTimerPeriodsPerTick;
    return MachineTime((periods * kMicrosecondsPerSecond + kPeriodsPerSecond - 1) /
                       kPeriodsPerSecond);
}

MachineTime BiosDataArea::NextTickAfter(MachineTime now) const {
    if (now >= span_.from && now < span_.until) {
        return span_.until;
    }
    // 65536 seconds hold 1193182 ticks exactly: the ticks within the last
    // such cycle since the anchor stand for all of them.
    constexpr MachineTime kCycle = std::chrono::seconds(kTimerPeriodsPerTick);
    const MachineTime since = SaturatingSubtract(now, state_.tickAnchor);
    const MachineTime cycles =
        since < MachineTime::zero() ? MachineTime::zero() : since - since % kCycle;
    const MachineTime next = SpanOfTicks(TicksIn(since - cycles) + 1);
    return SaturatingAdd(SaturatingAdd(state_.tickAnchor, cycles), next);
}

std::int64_t BiosDataArea::ReckonTicks(MachineTime now) const {
    const std::int64_t ticks = TicksIn(SaturatingSubtract(now, state_.tickAnchor));
    // Up to the next tick the count holds still; a next tick that the ends
    // of the time range put at or before `now` gives no span.
    const MachineTime next = NextTickAfter(now);
    span_ = next > now ? TickSpan{.from = now, .until = next, .ticks = ticks} : TickSpan{};
    return ticks;
}

// The timer interrupt counts a midnight when a tick takes the count to a
// day: a count written at or past a day (as by a BIOS that writes the high
// word of a new count before its low word, with interrupts off) is plain
// memory until the next tick, which takes it back to 0.
void BiosDataArea::AdvanceTo(MachineTime now) {
    const std::int64_t ticked = TicksSinceAnchor(now);
    if (ticked == 0) {
        return;
    }
    auto& count = state_.bytes[kMidnightCountOffset];
    if (state_.tickBase >= kBiosTicksPerDay) {
        state_.tickBase = -1;
        count = static_cast<std::uint8_t>(count + 1);
    }
    const std::int64_t total = state_.tickBase + ticked;
    if (total < kBiosTicksPerDay) {
        return;
    }
    const std::int64_t midnights = total / kBiosTicksPerDay;
    state_.tickBase -= midnights * kBiosTicksPerDay;
    count = static_cast<std::uint8_t>(count + midnights);
}

std::uint32_t BiosDataArea::TickCount(MachineTime now) {
    AdvanceTo(now);
    return static_cast<std::uint32_t>(Ticks(now));
}

std::int64_t BiosDataArea::Ticks(MachineTime now) const {
    // `tickBase` is at most a 32-bit count (what AnchorTicks sets and the
    // machine file admits) and the ticks of any span below 2^48: the sum
    // stays in range.
    return state_.tickBase + TicksSinceAnchor(now);
}

void BiosDataArea::SetTickCount(std::uint32_t count, MachineTime now) {
    // Midnights already due must be booked before the new anchor hides them.
    AdvanceTo(now);
    AnchorTicks(count, now);
}

void BiosDataArea::AnchorTicks(std::uint32_t count, MachineTime at) {
    state_.tickBase = count;
    state_.tickAnchor = at;
    span_ = TickSpan{};
}

std::uint8_t BiosDataArea::MidnightCount(MachineTime now) {
    AdvanceTo(now);
    return state_.bytes[kMidnightCountOffset];
}

std::uint16_t BiosDataArea::WarmStartFlag() const {
    return static_cast<std::uint16_t>(state_.bytes[kWarmStartFlagOffset] |
                                      state_.bytes[kWarmStartFlagOffset + 1] << kBitsPerByte);
}

std::uint8_t BiosDataArea::ReadByte(std::uint16_t offset, MachineTime now) {
    if (offset >= kBiosDataAreaSize) {
        return 0;
    }
    if (InTickCount(offset)) {
        return static_cast<std::uint8_t>(TickCount(now) >> ShiftOf(offset));
    }
    AdvanceTo(now);
    return state_.bytes[offset];
}

void BiosDataArea::WriteByte(std::uint16_t offset, std::uint8_t value, MachineTime now) {
    if (offset >= kBiosDataAreaSize) {
        return;
    }
    if (InTickCount(offset)) {
        const int shift = ShiftOf(offset);
        // The other three bytes come from the running count, which then restarts from the combined
        // value.
        const std::uint32_t others = TickCount(now) & ~(std::uint32_t{0xFF} << shift);
        SetTickCount(others | std::uint32_t{value} << shift, now);
        return;
    }
    // Brings pending midnights in first, so that they cannot be added on top of a midnight count
    // written here.
    AdvanceTo(now);
    state_.bytes[offset] = value;
}

void BiosDataArea::Clear(MachineTime now) {
    state_ = BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = now};
    span_ = TickSpan{};
}

}  // namespace horvil::sim
