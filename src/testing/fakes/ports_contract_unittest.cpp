// The ports fake held to the simulated PC's ports: the CMOS index port 70h
// and data port 71h of a new machine, against a FakePc's.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ports.h"
#include "testing/fakes/fake_pc.h"
#include "testing/sim/new_machine.h"

namespace horvil::testing {
namespace {

using platform::kCmosDataPort;
using platform::kCmosIndexPort;

class FakeSubject {
public:
    platform::Ports& ports() { return fake_.pc().ports; }

private:
    FakePc fake_;
};

class MachineSubject {
public:
    platform::Ports& ports() { return machine_.pc().ports; }

private:
    sim::testing::NewMachine machine_;
};

template <typename Subject>
class PortsContract : public ::testing::Test {
protected:
    Subject subject;
};

using Subjects = ::testing::Types<FakeSubject, MachineSubject>;
TYPED_TEST_SUITE(PortsContract, Subjects);

// Register 40h is CMOS RAM: the chip keeps what is written and never
// changes it itself.
constexpr std::uint8_t kCmosRamRegister = 0x40;

TYPED_TEST(PortsContract, TheDataPortReadsAndWritesTheSelectedRegister) {
    auto& ports = this->subject.ports();
    ports.Out(kCmosIndexPort, kCmosRamRegister);
    ports.Out(kCmosDataPort, 0x5A);
    ports.Out(kCmosIndexPort, kCmosRamRegister + 1);
    ports.Out(kCmosDataPort, 0xC3);
    ports.Out(kCmosIndexPort, kCmosRamRegister);
    EXPECT_EQ(ports.In(kCmosDataPort), 0x5A);
    EXPECT_EQ(ports.In(kCmosDataPort), 0x5A) << "the selection stays";
    ports.Out(kCmosIndexPort, 0x80 | (kCmosRamRegister + 1));
    EXPECT_EQ(ports.In(kCmosDataPort), 0xC3)
        << "bit 7 of the index, the NMI mask, is no part of it";
}

TYPED_TEST(PortsContract, APairSelectsThenReadsAsTheTwoAccessesDo) {
    auto& ports = this->subject.ports();
    ports.Out(kCmosIndexPort, kCmosRamRegister);
    ports.Out(kCmosDataPort, 0xA5);
    ports.Out(kCmosIndexPort, kCmosRamRegister + 1);
    EXPECT_EQ(ports.OutThenIn(kCmosIndexPort, kCmosRamRegister, kCmosDataPort), 0xA5);
    EXPECT_EQ(ports.In(kCmosDataPort), 0xA5) << "the pair's select stays";
    EXPECT_EQ(ports.OutThenIn(kCmosIndexPort, kCmosRamRegister + 1, kCmosIndexPort), 0xFF);
    ports.Out(kCmosDataPort, 0x3C);
    EXPECT_EQ(ports.OutThenIn(kCmosIndexPort, kCmosRamRegister, kCmosDataPort), 0xA5);
    EXPECT_EQ(ports.OutThenIn(kCmosIndexPort, kCmosRamRegister + 1, kCmosDataPort), 0x3C);
}

TYPED_TEST(PortsContract, TheIndexPortAndOtherPortsReadFFh) {
    auto& ports = this->subject.ports();
    ports.Out(kCmosIndexPort, kCmosRamRegister);
    EXPECT_EQ(ports.In(kCmosIndexPort), 0xFF);
    // The interval timer's ports (42h, 43h, 61h) are the simulated PC's
    // alone, tested beside it: the system never uses them.
    for (const std::uint16_t port : {0x60, 0x64, 0x80, 0x378}) {
        ports.Out(port, 0x00);
        EXPECT_EQ(ports.In(port), 0xFF) << port;
    }
}

}  // namespace
}  // namespace horvil::testing
