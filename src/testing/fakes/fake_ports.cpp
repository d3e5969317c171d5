#include "testing/fakes/fake_ports.h"

namespace horvil::testing {

std::vector<std::uint8_t> FakePorts::RegistersRead() const {
    return registersRead_;
}

std::uint8_t FakePorts::DoIn(std::uint16_t port) {
    std::uint8_t value = 0xFF;  // an unconnected port floats high
    if (port == platform::kCmosDataPort) {
        value = registers_[index_];
        if (index_ == kCmosStatusA && busyReads_ > 0) {
            --busyReads_;
            value = static_cast<std::uint8_t>(value | kUpdateInProgressBit);
        }
    } else if (port == platform::kCmosIndexPort) {
        value = index_;
    }
    accesses_.push_back({false, port, value});
    if (port == platform::kCmosDataPort) {
        registersRead_.push_back(index_);
        if (afterDataRead) {
            afterDataRead(index_);
        }
    }
    return value;
}

void FakePorts::DoOut(std::uint16_t port, std::uint8_t value) {
    accesses_.push_back({true, port, value});
    if (port == platform::kCmosIndexPort) {
        index_ = value & kIndexMask;
    }
}

}  // namespace horvil::testing
