// The memory fake held to the simulated PC's memory: the same cases run
// against a FakePc's memory and a new machine's.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/memory.h"
#include "testing/fakes/fake_pc.h"
#include "testing/sim/new_machine.h"

namespace horvil::testing {
namespace {

using platform::FarAddress;

class FakeSubject {
public:
    platform::Memory& memory() { return fake_.pc().memory; }

private:
    FakePc fake_;
};

class MachineSubject {
public:
    platform::Memory& memory() { return machine_.pc().memory; }

private:
    sim::testing::NewMachine machine_;
};

// A new Subject comes with each case, so bytes written in one are not seen in the next.
template <typename Subject>
class MemoryContract : public ::testing::Test {
protected:
    Subject subject;
};

using Subjects = ::testing::Types<FakeSubject, MachineSubject>;
TYPED_TEST_SUITE(MemoryContract, Subjects);

TYPED_TEST(MemoryContract, TheModelByteOfANewMachine) {
    auto& memory = this->subject.memory();
    EXPECT_EQ(memory.ReadByte(platform::kModelByteAddress), 0xFC);
    // Segment times 16 plus offset: 0xFFFF0 + 0x0E is 0xFFFFE.
    EXPECT_EQ(memory.ReadByte({0xFFFF, 0x000E}), 0xFC) << "the same linear address";
}

TYPED_TEST(MemoryContract, RamReadsBackAtEveryAddressOfTheSameLinearByte) {
    auto& memory = this->subject.memory();
    EXPECT_EQ(memory.ReadByte({0x2000, 0x1234}), 0) << "RAM never written";
    // The byte at linear 0x00500. The reads below reach it as 0x0000 + 0x0500 and as 0x0400 +
    // 0x0100, so storage has to go by linear address and not by segment and offset pair.
    memory.WriteByte({0x0050, 0x0000}, 0xA5);
    EXPECT_EQ(memory.ReadByte({0x0000, 0x0500}), 0xA5);
    EXPECT_EQ(memory.ReadByte({0x0040, 0x0100}), 0xA5);
    // The warm-start flag word of the BIOS data area, low byte first.
    memory.WriteByte(platform::kWarmStartFlagAddress, 0x34);
    // 0x0400 + 0x0073 is 0x0473, the byte just above the one written before; together they hold
    // the word 0x1234.
    memory.WriteByte({0x0040, 0x0073}, 0x12);
    EXPECT_EQ(memory.ReadByte({0x0000, 0x0472}), 0x34);
    EXPECT_EQ(memory.ReadByte({0x0000, 0x0473}), 0x12);
}

TYPED_TEST(MemoryContract, TheRomIgnoresWrites) {
    auto& memory = this->subject.memory();
    for (const FarAddress address : {FarAddress{0xF000, 0x0000}, platform::kModelByteAddress}) {
        const std::uint8_t before = memory.ReadByte(address);
        // The complement differs from the old byte in all bits, so a write that took effect would
        // show whatever the ROM holds there.
        memory.WriteByte(address, static_cast<std::uint8_t>(before ^ 0xFF));
        EXPECT_EQ(memory.ReadByte(address), before);
    }
}

}  // namespace
}  // namespace horvil::testing
