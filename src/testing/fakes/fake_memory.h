// The machine's memory for unit tests: bytes by segment and offset, 0 until
// set, every write recorded.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/memory.h"

namespace horvil::testing {

struct MemoryWrite {
    platform::FarAddress address;
    std::uint8_t value = 0;
};

class FakeMemory final : public platform::Memory {
public:
    explicit FakeMemory(platform::CallGate& gate) : Memory(gate) {}

    void Set(platform::FarAddress address, std::uint8_t value) { bytes_[Linear(address)] = value; }
    std::uint8_t Get(platform::FarAddress address) const {
        const auto found = bytes_.find(Linear(address));
        return found == bytes_.end() ? 0 : found->second;
    }
    const std::vector<MemoryWrite>& writes() const { return writes_; }

protected:
    std::uint8_t DoReadByte(platform::FarAddress address) override { return Get(address); }
    void DoWriteByte(platform::FarAddress address, std::uint8_t value) override {
        writes_.push_back({address, value});
        Set(address, value);
    }

private:
    // Real-mode addressing: segment x 16 + offset, wrapping at 1 MiB.
    static std::uint32_t Linear(platform::FarAddress address) {
        return ((static_cast<std::uint32_t>(address.segment) << 4) + address.offset) & 0xFFFFF;
    }

    std::map<std::uint32_t, std::uint8_t> bytes_;
    std::vector<MemoryWrite> writes_;
};

}  // namespace horvil::testing
