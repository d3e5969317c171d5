// Channel 2 of the simulated PC's interval timer (ports 42h and 43h) and the
// system control port 61h that gates it and shows its output: what a program
// polls to time its waits without an interrupt.
//
// The channel counts down at 1,193,182 Hz of machine time while its gate
// (port 61h bit 0) is high. A control word on 43h for channel 2 selects the
// access (latch, low byte, high byte, low then high) and the mode; writing
// the count on 42h (re)starts the count. Mode 0 raises the output (port 61h
// bit 5) when the count reaches zero and counts on from FFFFh; modes 2 and 3
// reload the count at zero (3 shows a square wave, 2 a high output). A latch
// command holds the count for the next reads. Port 61h keeps bits 0-3 as
// written (gate, speaker data and two parity enables) and shows the memory
// refresh toggle in bit 4, every 15 us. Control words for channels 0 and 1
// and the read-back command are ignored.
#pragma once

#include <cstdint>

#include "platform/sim/time/time_base.h"

namespace horvil::sim {

inline constexpr std::uint16_t kTimerChannel2Port = 0x42;
inline constexpr std::uint16_t kTimerControlPort = 0x43;
inline constexpr std::uint16_t kSystemControlPort = 0x61;

// Timer clocks in a second of machine time.
inline constexpr std::int64_t kTimerHertz = 1'193'182;

// Port 61h bits.
inline constexpr std::uint8_t kTimer2GateBit = 0x01;
inline constexpr std::uint8_t kSpeakerDataBit = 0x02;
inline constexpr std::uint8_t kRefreshToggleBit = 0x10;
inline constexpr std::uint8_t kTimer2OutputBit = 0x20;

class IntervalTimer {
public:
    std::uint8_t In(std::uint16_t port, MachineTime now);
    void Out(std::uint16_t port, std::uint8_t value, MachineTime now);

    // The count as the counter holds it at `now` (1 to 65536 mapped to 16 bits).
    std::uint16_t Count(MachineTime now) const;
    bool Output(MachineTime now) const;

private:
    enum class Access : std::uint8_t { latch, low, high, lowHigh };

    // Modes 0, 1, 4 and 5 count once through; 2 and 3 reload at zero.
    bool OneShot() const;
    // Timer clocks counted since the count was written.
    std::int64_t Counted(MachineTime now) const;
    void SetGate(bool high, MachineTime now);

    Access access_ = Access::lowHigh;
    std::uint8_t mode_ = 0;
    std::uint32_t reload_ = 0x10000;  // a written 0 counts 65536
    bool loaded_ = false;
    // The low byte of a low-then-high write or read comes first.
    bool writeHighNext_ = false;
    bool readHighNext_ = false;
    std::uint8_t pendingLow_ = 0;
    bool latched_ = false;
    std::uint16_t latchedCount_ = 0;
    std::uint8_t control_ = 0;  // port 61h bits 0-3
    // Clocks counted before the gate last went high, and when it did.
    std::int64_t countedBefore_ = 0;
    MachineTime gateHighSince_{0};
};

}  // namespace horvil::sim
