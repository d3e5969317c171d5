// The CMOS clock chip as unit tests see it: a register file behind the index
// port 70h and the data port 71h, with every access recorded.
//
// Writing 70h selects a register; reading 71h returns the selected register.
// Status register A can report an update in progress (bit 7) for the next N
// reads of it, and a hook runs after every data read, so a test can arm the
// update again or change the clock between two register reads.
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
    int updateInProgressReadsLeft() const { return busyReads_; }
    // Called after every read of the data port with the register it read.
    std::function<void(std::uint8_t reg)> afterDataRead;

    const std::vector<PortAccess>& accesses() const { return accesses_; }
    void ClearAccesses() { accesses_.clear(); }
    // The registers read through the data port, in order.
    std::vector<std::uint8_t> RegistersRead() const;

protected:
    std::uint8_t DoIn(std::uint16_t port) override;
    void DoOut(std::uint16_t port, std::uint8_t value) override;

private:
    static constexpr std::uint8_t kIndexMask = 0x7F;  // bit 7 of the index masks NMI

    std::array<std::uint8_t, 128> registers_{};
    std::uint8_t index_ = 0;
    int busyReads_ = 0;
    std::vector<PortAccess> accesses_;
    std::vector<std::uint8_t> registersRead_;
};

}  // namespace horvil::testing
