// I/O port access: the CMOS clock chip's index port 70h and data port 71h.
#pragma once

#include <cstdint>

#include "platform/call_gate.h"

namespace horvil::platform {

// A clock register is read in two steps: Out to this port selects it, then In from the data port
// fetches its value.
inline constexpr std::uint16_t kCmosIndexPort = 0x70;
inline constexpr std::uint16_t kCmosDataPort = 0x71;

class Ports {
public:
    explicit Ports(CallGate& gate) : gate_(gate) {}
    virtual ~Ports() = default;
    Ports(const Ports&) = delete;
    Ports& operator=(const Ports&) = delete;

    std::uint8_t In(std::uint16_t port) {
        gate_.Enter(CallKind::portAccess);
        return DoIn(port);
    }
    void Out(std::uint16_t port, std::uint8_t value) {
        gate_.Enter(CallKind::portAccess);
        DoOut(port, value);
    }
    // Out(outPort, value), then In(inPort): two accesses, each its own call
    // through the gate, in that order (a chip's index port, then its data
    // port). Ports that know both may answer the pair without a second
    // dispatch.
    std::uint8_t OutThenIn(std::uint16_t outPort, std::uint8_t value, std::uint16_t inPort) {
        gate_.Enter(CallKind::portAccess);
        return DoOutThenIn(outPort, value, inPort);
    }

protected:
    virtual std::uint8_t DoIn(std::uint16_t port) = 0;
    virtual void DoOut(std::uint16_t port, std::uint8_t value) = 0;
    // The pair after the first access's gate: DoOut, the second access's
    // gate, DoIn.
    virtual std::uint8_t DoOutThenIn(std::uint16_t outPort, std::uint8_t value,
                                     std::uint16_t inPort) {
        DoOut(outPort, value);
        EnterGate();
        return DoIn(inPort);
    }
    // The gate of one port access, for a pair answered at once.
    void EnterGate() { gate_.Enter(CallKind::portAccess); }

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
