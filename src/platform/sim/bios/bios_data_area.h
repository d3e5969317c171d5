// The BIOS data area (segment 0040h) of the simulated PC: the timer tick
// count at 006Ch, the midnight count at 0070h, the warm-start flag at 0072h
// and the BIOS's copy of the century.
//
// The tick count runs on machine time, 1193182 / 65536 (about 18.2065) ticks
// a second. When a tick takes it to 1800B0h (a day) it starts again from 0
// and the midnight count goes up by one; a count written at or past a day
// stays as written until the next tick takes it to 0 (a midnight), as the
// timer interrupt does with the count in RAM. Every other byte is plain
// memory.
//
// The ticks since the anchor are reckoned once per tick: between two ticks
// every read of the count, of the midnight count and of the next tick's
// moment takes them from a span it keeps, with two compares.
#pragma once

#include <array>
#include <cstdint>

#include "platform/sim/bios/bios_clock_services.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::size_t kBiosDataAreaSize = 0x100;
inline constexpr std::uint16_t kTickCountOffset = 0x006C;  // four bytes, low word first
inline constexpr std::uint16_t kMidnightCountOffset = 0x0070;
inline constexpr std::uint16_t kWarmStartFlagOffset = 0x0072;  // a word
// A byte of the area's free part where this BIOS keeps its century (BCD).
inline constexpr std::uint16_t kCenturyCopyOffset = 0x00B0;

inline constexpr std::uint16_t kWarmStartFlag = 0x1234;
// The timer's input clock and divisor: ticks are 65536 periods of 1193182 Hz.
inline constexpr std::int64_t kTimerInputHz = 1193182;
inline constexpr std::int64_t kTimerPeriodsPerTick = 65536;

// Whole ticks in a span of machine time (not negative).
std::int64_t TicksIn(MachineTime span);
// The shortest span of machine time that holds `ticks` whole ticks
// (0 <= ticks <= 1193182, the ticks of 65536 seconds).
MachineTime SpanOfTicks(std::int64_t ticks);

// Everything the area holds, to save and restore it.
struct BiosDataState {
    // The area's bytes; the four bytes of the tick count are not kept here.
    std::array<std::uint8_t, kBiosDataAreaSize> bytes{};
    // The tick count is `tickBase` plus the ticks since `tickAnchor`; at each
    // midnight a day's ticks are taken off `tickBase`.
    std::int64_t tickBase = 0;
    MachineTime tickAnchor{0};

    friend bool operator==(const BiosDataState&, const BiosDataState&) = default;
};

class BiosDataArea {
public:
    explicit BiosDataArea(const BiosDataState& state) : state_(state) {}

    // Counts the ticks and midnights due by `now`.
    void AdvanceTo(MachineTime now);

    std::uint32_t TickCount(MachineTime now);
    // The first machine time after `now` at which the tick count moves on.
    MachineTime NextTickAfter(MachineTime now) const;
    void SetTickCount(std::uint32_t count, MachineTime now);
    // Makes the tick count `count` at machine time `at` (which may lie in the
    // past), counting no midnight before it.
    void AnchorTicks(std::uint32_t count, MachineTime at);

    std::uint8_t MidnightCount(MachineTime now);
    void SetMidnightCount(std::uint8_t count) { state_.bytes[kMidnightCountOffset] = count; }

    std::uint16_t WarmStartFlag() const;
    std::uint8_t CenturyCopy() const { return state_.bytes[kCenturyCopyOffset]; }
    void SetCenturyCopy(std::uint8_t century) { state_.bytes[kCenturyCopyOffset] = century; }

    // A byte by its offset in the area, as memory reads and writes it.
    std::uint8_t ReadByte(std::uint16_t offset, MachineTime now);
    void WriteByte(std::uint16_t offset, std::uint8_t value, MachineTime now);

    // Every byte zero, the tick count 0 from `now`.
    void Clear(MachineTime now);

    const BiosDataState& State() const { return state_; }

private:
    // tickBase plus the ticks since the anchor, midnights not yet taken off.
    std::int64_t Ticks(MachineTime now) const;
    // TicksIn(now - tickAnchor), from the kept span while `now` lies in it.
    std::int64_t TicksSinceAnchor(MachineTime now) const {
        if (now >= span_.from && now < span_.until) {
            return span_.ticks;
        }
        return ReckonTicks(now);
    }
    // TicksSinceAnchor reckoned, and the span it holds for kept.
    std::int64_t ReckonTicks(MachineTime now) const;

    // The machine times between two ticks, [from, until), over which the
    // ticks since the anchor are `ticks`; empty until the first reckoning,
    // and again whenever the anchor moves.
    struct TickSpan {
        MachineTime from{0};
        MachineTime until{0};
        std::int64_t ticks = 0;
    };

    BiosDataState state_;
    mutable TickSpan span_;
};

}  // namespace horvil::sim
