/*
 * Works out the channel's count and output from machine time whenever a port is accessed, so
 * nothing has to run between accesses. Out records the mode, the count and the gate; Counted turns
 * the time spent with the gate high into timer clocks, and Count and Output derive their answers
 * from that number. A control word unloads the channel, and counting begins again once a whole
 * count has been written.
 */
#include "platform/sim/chip/interval_timer.h"

namespace horvil::sim {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// In nanoseconds because the period is not a whole number of microseconds.
constexpr std::int64_t kRefreshPeriodNanoseconds = 15'085;
constexpr std::int64_t kNanosecondsPerMicrosecond = 1'000;
constexpr std::uint8_t kChannelMask = 0xC0;
constexpr std::uint8_t kChannel2 = 0x80;
constexpr std::uint8_t kAccessShift = 4;
constexpr std::uint8_t kAccessMask = 0x03;
constexpr std::uint8_t kModeShift = 1;
constexpr std::uint8_t kModeMask = 0x07;
constexpr std::uint8_t kControlWritable = 0x0F;
constexpr std::uint8_t kSquareWaveMode = 3;
constexpr std::uint8_t kRateModeAlias = 6;  // modes 6 and 7 are modes 2 and 3
constexpr std::uint32_t kFullCount = 0x10000;

// Whole timer clocks from machine time 0 to `t`.
std::int64_t ClocksAt(MachineTime t) {
    // Multiplies before dividing to keep the fraction until the end: 10,000 us give 11,931.82, cut
    // to 11,931 clocks.
    return t.count() * kTimerHertz / kMicrosecondsPerSecond;
}

std::uint8_t LowOf(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}
std::uint8_t HighOf(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

bool IntervalTimer::OneShot() const {
    return mode_ != 2 && mode_ != kSquareWaveMode;
}

std::int64_t IntervalTimer::Counted(MachineTime now) const {
    if ((control_ & kTimer2GateBit) == 0) {
        return countedBefore_;
    }
    // Subtracts two whole clock numbers, so clocks fall at fixed machine times wherever the gate
    // opened.
    return countedBefore_ + ClocksAt(now) - ClocksAt(gateHighSince_);
}

std::uint16_t IntervalTimer::Count(MachineTime now) const {
    if (!loaded_) {
        return 0;
    }
    const std::int64_t counted = Counted(now);
    if (OneShot()) {
        // Past zero the difference is negative and the mask wraps it: 65536 - 71590 = -6054 reads
        // as 59482.
        return static_cast<std::uint16_t>((reload_ - counted) & 0xFFFF);
    }
    // Runs from reload_ down to 1 and never shows zero between periods: with 1193 loaded, 8352
    // clocks leave 1193 - 1 = 1192.
    const auto left = static_cast<std::uint32_t>(reload_ - counted % reload_);
    return static_cast<std::uint16_t>(left & 0xFFFF);
}

bool IntervalTimer::Output(MachineTime now) const {
    if (!loaded_) {
        // After a control word the output waits low in the one-shot modes and high in modes 2 and
        // 3.
        return !OneShot();
    }
    const std::int64_t counted = Counted(now);
    if (OneShot()) {
        return counted >= reload_;
    }
    if (mode_ == kSquareWaveMode) {
        // An odd count spends its extra clock high: 1193 gives 597 clocks high and 596 low.
        return counted % reload_ < (reload_ + 1) / 2;
    }
    return true;
}

void IntervalTimer::SetGate(bool high, MachineTime now) {
    const bool wasHigh = (control_ & kTimer2GateBit) != 0;
    // A write that leaves the gate as it was, such as one changing the speaker bit, must not move
    // gateHighSince_, or the clocks since then would be lost.
    if (high == wasHigh) {
        return;
    }
    if (high) {
        gateHighSince_ = now;
    } else {
        countedBefore_ = Counted(now);
    }
}

std::uint8_t IntervalTimer::In(std::uint16_t port, MachineTime now) {
    if (port == kSystemControlPort) {
        // Depends on machine time alone, not on the gate: 16 us gives 16000 / 15085 = 1, odd, so
        // the bit is set.
        const bool refresh =
            (now.count() * kNanosecondsPerMicrosecond / kRefreshPeriodNanoseconds) % 2 != 0;
        return static_cast<std::uint8_t>(control_ | (refresh ? kRefreshToggleBit : 0) |
                                         (Output(now) ? kTimer2OutputBit : 0));
    }
    if (port != kTimerChannel2Port) {
        return 0xFF;
    }
    const std::uint16_t count = latched_ ? latchedCount_ : Count(now);
    switch (access_) {
        case Access::low:
            latched_ = false;
            return LowOf(count);
        case Access::high:
            latched_ = false;
            return HighOf(count);
        default:
            // The latch is released only with the high byte, so both halves come from one count.
            // Without a latch each half is taken from the running count at its own read.
            if (readHighNext_) {
                readHighNext_ = false;
                latched_ = false;
                return HighOf(count);
            }
            readHighNext_ = true;
            return LowOf(count);
    }
}

void IntervalTimer::Out(std::uint16_t port, std::uint8_t value, MachineTime now) {
    if (port == kSystemControlPort) {
        // Must come before control_ changes: SetGate and Counted look there for the old gate
        // level.
        SetGate((value & kTimer2GateBit) != 0, now);
        control_ = value & kControlWritable;
        return;
    }
    if (port == kTimerControlPort) {
        if ((value & kChannelMask) != kChannel2) {
            return;
        }
        const auto access = static_cast<Access>((value >> kAccessShift) & kAccessMask);
        if (access == Access::latch) {
            // A second latch command before the first is read out leaves the held count alone.
            if (!latched_) {
                latched_ = true;
                latchedCount_ = Count(now);
                readHighNext_ = false;
            }
            return;
        }
        access_ = access;
        mode_ = (value >> kModeShift) & kModeMask;
        if (mode_ >= kRateModeAlias) {
            mode_ -= 4;
        }
        loaded_ = false;
        latched_ = false;
        writeHighNext_ = false;
        readHighNext_ = false;
        return;
    }
    if (port != kTimerChannel2Port) {
        return;
    }
    std::uint16_t count = 0;
    switch (access_) {
        case Access::low:
            count = value;
            break;
        case Access::high:
            count = static_cast<std::uint16_t>(value << 8);
            break;
        default:
            // The low byte is only kept aside, and the old count runs on until the high byte
            // arrives: 9Ch then 2Eh load 2E9Ch, 11932.
            if (!writeHighNext_) {
                pendingLow_ = value;
                writeHighNext_ = true;
                return;
            }
            writeHighNext_ = false;
            count = static_cast<std::uint16_t>(value << 8 | pendingLow_);
            break;
    }
    reload_ = count == 0 ? kFullCount : count;
    loaded_ = true;
    // Restarts from nothing at this moment. With the gate low, gateHighSince_ is set again when
    // the gate rises.
    countedBefore_ = 0;
    gateHighSince_ = now;
}

}  // namespace horvil::sim
