/*
 * Checks that each interrupt vector reaches the right handler and no other. The fixture builds a
 * real DOS clock and DOS services but gives the vector and the DOS clock separate BIOS callbacks,
 * each with its own call log, so a test can tell which path a call took.
 */
#include "platform/sim/machine/sim_interrupts.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/call_gate.h"
#include "testing/fakes/stepped_time.h"

namespace horvil::sim {
namespace {

using platform::MakeWord;
using platform::Registers;

class SimInterruptsTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration below, and later ones use earlier
    // ones: the gate needs the time and ticks, DOS needs the clock, and the interrupts need both
    // the gate and DOS.
    SimInterruptsTest()
        : gate_(time_, ticks_),
          clock_(
              [this](const Registers& in) {
                  dosBiosCalls.push_back(in);
                  return in;
              },
              DosClockSettings{}, DosClockState{}),
          dos_(
              clock_, [] { return 'C'; }, DosVersion{}),
          interrupts(
              gate_,
              [this](const Registers& in) {
                  biosCalls.push_back(in);
                  Registers out = in;
                  // A marker that the caller can recognise, showing that the handler's result
                  // comes back through the interrupt.
                  out.cx = 0xB105;
                  return out;
              },
              dos_) {}

    testing::SteppedTime time_;
    platform::TickDelivery ticks_;
    platform::CallGate gate_;
    std::vector<Registers> biosCalls;
    std::vector<Registers> dosBiosCalls;
    DosClock clock_;
    DosServices dos_;

public:
    SimInterrupts interrupts;
};

TEST_F(SimInterruptsTest, BiosClockVectorGoesToTheBiosHandler) {
    Registers in;
    in.ax = MakeWord(kBiosReadRtcDate, 0);
    const Registers out = interrupts.Call(platform::kBiosClockInterrupt, in);
    ASSERT_EQ(biosCalls.size(), 1U);
    EXPECT_EQ(biosCalls[0], in);
    EXPECT_EQ(out.cx, 0xB105);
}

TEST_F(SimInterruptsTest, DosVectorGoesToDos) {
    Registers in;
    in.ax = MakeWord(kDosGetVersion, 0);
    const Registers version = interrupts.Call(platform::kDosInterrupt, in);
    // DOS returns the major version in the low byte and the minor in the high byte, so this is
    // version 6.22.
    EXPECT_EQ(version.ax, MakeWord(22, 6));
    in.ax = MakeWord(kDosCurrentDrive, 0);
    // Drives count from 0 for A, so the 'C' given in the fixture is reported as 2.
    EXPECT_EQ(interrupts.Call(platform::kDosInterrupt, in).ax, MakeWord(kDosCurrentDrive, 2));
    // DOS's date reaches the BIOS through its own handler, not the vector.
    in.ax = MakeWord(kDosGetDate, 0);
    interrupts.Call(platform::kDosInterrupt, in);
    EXPECT_FALSE(dosBiosCalls.empty());
    EXPECT_TRUE(biosCalls.empty());
}

// Covers vectors with no handler, with several registers filled so that a lost or altered one is
// noticed.
TEST_F(SimInterruptsTest, OtherVectorsFailWithTheRegistersUnchanged) {
    Registers in;
    in.ax = 0x0E41;
    in.bx = 0x0007;
    in.dx = 0x1234;
    for (const std::uint8_t vector : {0x10, 0x16, 0x1B, 0x20, 0x2F}) {
        Registers expected = in;
        // The input leaves the flags at their default, so carry alone is expected.
        expected.flags = platform::kCarryFlag;
        EXPECT_EQ(interrupts.Call(vector, in), expected) << int{vector};
    }
    // Neither log has an entry, so no BIOS callback ran for these vectors.
    EXPECT_TRUE(biosCalls.empty());
    EXPECT_TRUE(dosBiosCalls.empty());
}

}  // namespace
}  // namespace horvil::sim
