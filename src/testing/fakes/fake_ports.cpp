/*
 * Serves port reads and writes from 128 stored bytes: a write to the index port selects the
 * register that later data-port accesses use, and every access is recorded in call order.
 */
#include "testing/fakes/fake_ports.h"

#include <algorithm>

namespace horvil::testing {

std::vector<std::uint8_t> FakePorts::RegistersRead() const {
    return registersRead_;
}

int FakePorts::DataWrites() const {
    return static_cast<int>(std::count_if(accesses_.begin(), accesses_.end(), [](const auto& a) {
        return a.write && a.port == platform::kCmosDataPort;
    }));
}

std::uint8_t FakePorts::DoIn(std::uint16_t port) {
    std::uint8_t value = kOpenBus;
    if (port == platform::kCmosDataPort) {
        // Runs before the register is fetched, so a value the hook stores with SetRegister is the
        // one this read returns.
        if (beforeDataRead) {
            beforeDataRead(index_);
        }
        value = registers_[index_];
        // Only reads of status A use up the count, and the bit is added to the returned value, not
        // to the stored register.
        if (index_ == kCmosStatusA && busyReads_ > 0) {
            --busyReads_;
            value = static_cast<std::uint8_t>(value | kUpdateInProgressBit);
        }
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
    } else if (port == platform::kCmosDataPort) {
        registers_[index_] = value;
    }
}

}  // namespace horvil::testing
