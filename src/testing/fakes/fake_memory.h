// The machine's memory for unit tests: bytes by segment and offset at their
// linear address (segment x 16 + offset, so 0000:0472 is 0040:0072), 0 until
// set, the BIOS ROM from F000:0000 up ignoring the program's writes, as the
// simulated PC's memory does (the memory contract holds the two together);
// every write the program makes is recorded.
//
// What it leaves out: the BIOS data area is plain bytes here (the machine's
// tick count and midnight count run on machine time), and the model byte is
// whatever the test sets (a FakePc sets FCh, the machine's default).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/memory.h"
#include "platform/registers.h"

namespace horvil::testing {

struct MemoryWrite {
    platform::FarAddress address;
    std::uint8_t value = 0;
};

class FakeMemory final : public platform::Memory {
public:
    explicit FakeMemory(platform::CallGate& gate) : Memory(gate) {}

    // Sets a byte without a platform call, the ROM's included.
    void Set(platform::FarAddress address, std::uint8_t value) { bytes_[Linear(address)] = value; }
    std::uint8_t Get(platform::FarAddress address) const {
        const auto found = bytes_.find(Linear(address));
        return found == bytes_.end() ? 0 : found->second;
    }
    // The little-endian word at `address` (its low byte there, the high one
    // after it).
    std::uint16_t WordAt(platform::FarAddress address) const {
        const platform::FarAddress next{address.segment,
                                        static_cast<std::uint16_t>(address.offset + 1)};
        return platform::MakeWord(Get(next), Get(address));
    }
    // Every byte back to 0, the record of writes emptied.
    void Clear() {
        bytes_.clear();
        writes_.clear();
    }
    const std::vector<MemoryWrite>& writes() const { return writes_; }

protected:
    std::uint8_t DoReadByte(platform::FarAddress address) override { return Get(address); }
    void DoWriteByte(platform::FarAddress address, std::uint8_t value) override {
        writes_.push_back({address, value});
        if (Linear(address) < kRomStart) {
            Set(address, value);
        }
    }

private:
    static constexpr std::uint32_t kRomStart = 0xF0000;

    static std::uint32_t Linear(platform::FarAddress address) {
        return (static_cast<std::uint32_t>(address.segment) << 4) + address.offset;
    }

    std::map<std::uint32_t, std::uint8_t> bytes_;
    std::vector<MemoryWrite> writes_;
};

}  // namespace horvil::testing
