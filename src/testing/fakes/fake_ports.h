// The CMOS clock chip as unit tests see it: a register file behind the index
// port 70h and the data port 71h, with every access recorded.
//
// As on the simulated PC, writing 70h selects a register (bit 7, the NMI mask,
// is ignored), 71h then reads or writes the selected register, and every other
// port (70h included) reads FFh and ignores writes (the ports contract holds
// the two together). Status register A can report an update in progress (bit 7)
// for the next N reads of it; hooks run before and after every data read, so a
// test can give the register its value from a clock of its own, arm the update
// again, or change the clock between two register reads.
//
// What it leaves out: the registers are plain bytes. Nothing counts the
// time, carries a second into a minute or runs an update of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ports.h"

namespace horvil::testing {

inline constexpr std::uint8_t kCmosStatusA = 0x0A;
inline constexpr std::uint8_t kUpdateInProgressBit = 0x80;

struct PortAccess {
    bool write = false;
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

class FakePorts final : public platform::Ports {
public:
    explicit FakePorts(platform::CallGate& gate) : Ports(gate) {}

    void SetRegister(std::uint8_t reg, std::uint8_t value) { registers_[reg & kIndexMask] = value; }
    std::uint8_t Register(std::uint8_t reg) const { return registers_[reg & kIndexMask]; }
    // The next `reads` reads of status register A have bit 7 set.
    void SetUpdateInProgressReads(int reads) { busyReads_ = reads; }
    // Called before every read of the data port with the register it reads.
    std::function<void(std::uint8_t reg)> beforeDataRead;
    // Called after every read of the data port with the register it read.
    std::function<void(std::uint8_t reg)> afterDataRead;

    const std::vector<PortAccess>& accesses() const { return accesses_; }
    // The registers read through the data port, in order.
    std::vector<std::uint8_t> RegistersRead() const;
    // How many writes reached the data port.
    int DataWrites() const;

protected:
    std::uint8_t DoIn(std::uint16_t port) override;
    void DoOut(std::uint16_t port, std::uint8_t value) override;

private:
    static constexpr std::uint8_t kIndexMask = 0x7F;  // bit 7 of the index masks NMI
    static constexpr std::uint8_t kOpenBus = 0xFF;

    std::array<std::uint8_t, 128> registers_{};
    std::uint8_t index_ = 0;
    int busyReads_ = 0;
    std::vector<PortAccess> accesses_;
    std::vector<std::uint8_t> registersRead_;
};

}  // namespace horvil::testing
