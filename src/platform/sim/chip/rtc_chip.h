// The simulated PC's real-time clock chip, MC146818 style: a counter that
// carries field by field, seconds into minutes into hours into the day of the
// week and the day of the month, into the month and the two-digit year.
//
// Once a second the chip updates its clock registers; for the last 2228 us
// before each update bit 7 of status register A (update in progress) reads
// high. Months have 28 to 31 days, February 29 when the year register is
// divisible by 4 (00 included); the year goes from 99 to 00 with no carry out.
// CMOS RAM (0Eh-7Fh) is the programs' own, register 32h among it, unless the
// chip's setting makes it load 20h into 32h when the year goes from 99 to 00.
//
// The chip keeps no time of its own: every access first brings it up to the
// machine time of the access, however long ago the last one was. Writing a
// clock register leaves the chip's phase within the second alone; restarting
// a stopped divider makes the first update come half a second later. While
// the SET bit of register B is high the updates are skipped (the phase runs
// on, and no flag of an update is raised). The daylight-saving bit is kept but
// the chip makes no daylight-saving change.
//
// Between two moments at which anything in it can change by time alone (the
// rise of the update-in-progress bit, the update, an edge of the periodic
// flag while it is down), the chip answers an access with one compare of
// the machine time: the bytes it gives and the state it keeps are those of
// the full reckoning, which the first access past such a moment makes.
//
// Register C holds the flags: update-ended (UF) after every update; alarm (AF)
// after an update that leaves seconds, minutes and hours equal to their alarm
// registers 01h, 03h and 05h (an alarm byte from C0h up matches anything);
// periodic (PF) at each edge of the divider tap that register A's rate bits
// select (256 Hz to 2 Hz on the 32.768 kHz time base; rate 0 none). Each flag
// is raised whatever its enable bit in register B says; bit 7 (IRQF) reads
// high while a raised flag has its enable bit on. Reading C clears it. A clock register holding a
// value out of its range (or not BCD in BCD mode) counts on from its number and wraps at the next
// carry.
#pragma once

#include <array>
#include <cstdint>

#include "platform/sim/chip/rtc_registers.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

// What the chip does to register 32h when the year goes from 99 to 00.
enum class CenturyAt99To00 : std::uint8_t {
    untouched,
    load20,
};

inline constexpr MachineTime kRtcUpdateInterval = std::chrono::seconds(1);
inline constexpr MachineTime kRtcUpdateInProgressTime = std::chrono::microseconds(2228);
inline constexpr MachineTime kRtcFirstUpdateDelay = std::chrono::milliseconds(500);

// Everything the chip holds, to save and restore it.
struct RtcChipState {
    // Registers 00h-7Fh; bit 7 of register A (update in progress) is never
    // stored, it follows from the time.
    std::array<std::uint8_t, kRegisterCount> registers{};
    // The register that the index port selected last (bit 7 dropped).
    std::uint8_t selectedIndex = kStatusD;
    // Machine time of the last update: the next one comes a second later.
    MachineTime lastUpdate{0};
    // Machine time up to which the periodic flag has been raised.
    MachineTime periodicCheckedAt{0};

    friend bool operator==(const RtcChipState&, const RtcChipState&) = default;
};

// A chip fresh from the factory at machine time `now`: running, BCD and
// 24-hour mode, 00-01-01 00:00:00 with day of week 7 (2000-01-01 was a
// Saturday), CMOS RAM zero.
RtcChipState FreshRtcChipState(MachineTime now);

// The chip's date and time registers as it holds them (BCD in BCD mode),
// with the century byte 32h: what a set-up screen shows and sets.
struct ChipClock {
    std::uint8_t century = 0;
    std::uint8_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t dayOfWeek = 0;  // 1 for Sunday to 7

    friend bool operator==(const ChipClock&, const ChipClock&) = default;
};

class RtcChip {
public:
    RtcChip(CenturyAt99To00 centuryAt99To00, const RtcChipState& state);

    // Makes the updates due by `now` (machine time never goes back).
    void AdvanceTo(MachineTime now) {
        if (now < quietUntil_) {
            NotePeriodicCheck(now);
            return;
        }
        CatchUp(now);
    }
    // A register's byte at `now`; reading register C clears its flags.
    std::uint8_t Read(std::uint8_t index, MachineTime now) {
        index &= kLastRegister;
        // Before the quiet time ends no update is near: bit 7 of register A
        // reads low, which is how the register is kept.
        if (now < quietUntil_ && index != kStatusC) {
            NotePeriodicCheck(now);
            return state_.registers[index];
        }
        return ReadAdvancing(index, now);
    }
    // Writes a register at `now`; C and D are read-only, bit 7 of A too.
    void Write(std::uint8_t index, std::uint8_t value, MachineTime now);

    // The index latch, as the index port sets it.
    void Select(std::uint8_t index) { state_.selectedIndex = index & kLastRegister; }
    std::uint8_t Selected() const { return state_.selectedIndex; }

    // Whether the divider runs (register A's divider bits 010).
    bool Running() const { return (state_.registers[kStatusA] & kDividerMask) == kDividerRunning; }
    // Whether bit 7 of register A reads high at `now`.
    bool UpdateInProgress(MachineTime now) {
        AdvanceTo(now);
        // (Within the quiet time the bit reads low.)
        return now >= quietUntil_ && UpdateUnderway(now);
    }
    // Machine time of the next update.
    MachineTime NextUpdate() const { return SaturatingAdd(state_.lastUpdate, kRtcUpdateInterval); }
    // The first machine time after `now` at which what a program reads of the
    // clock can change: the update-in-progress bit rising before an update, or
    // the update itself; MachineTime::max() while the divider stands.
    MachineTime NextChangeAfter(MachineTime now) const;

    const RtcChipState& State() const { return state_; }
    CenturyAt99To00 centuryAt99To00() const { return centuryAt99To00_; }

private:
    // AdvanceTo's full reckoning, which also sets the quiet time anew.
    void CatchUp(MachineTime now);
    // Read past the quiet time, or of register C: AdvanceTo, then the byte.
    std::uint8_t ReadAdvancing(std::uint8_t index, MachineTime now);
    // The first machine time after the last reckoning at which time alone
    // can change what the chip holds or shows; MachineTime::min() when it
    // cannot be told.
    MachineTime QuietEnd() const;
    // The periodic flag is known to have had no edge up to `now`.
    void NotePeriodicCheck(MachineTime now) {
        if (now > state_.periodicCheckedAt) {
            state_.periodicCheckedAt = now;
        }
    }
    void CountSeconds(std::int64_t seconds);
    // Makes `updates` updates, raising the alarm flag at each that matches.
    void Update(std::int64_t updates);
    bool AlarmMatches() const;
    void RaisePeriodicFlag(MachineTime now);
    // Whether an update is under way at `now`, the updates due made already.
    bool UpdateUnderway(MachineTime now) const;

    CenturyAt99To00 centuryAt99To00_;
    RtcChipState state_;
    // Before this machine time an access changes nothing but the moment up
    // to which the periodic flag was looked for (see QuietEnd).
    MachineTime quietUntil_ = MachineTime::min();
};

// The clock registers at `now`.
ChipClock ReadChipClock(RtcChip& chip, MachineTime now);
// Writes every clock register and the century byte at `now`, as the BIOS
// writes them (the chip's phase within the second is kept).
void WriteChipClock(RtcChip& chip, const ChipClock& clock, MachineTime now);

}  // namespace horvil::sim
