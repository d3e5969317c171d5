#include "platform/sim/cpu/core_trace.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace horvil::sim {

namespace {

// Bytes by address, the last given for an address kept, in runs.
std::vector<ByteRun> Runs(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& given) {
    // The last value of each address, found from the end, as one key that
    // sorts by address (addresses are below 2^32, values below 2^8).
    std::vector<std::uint64_t> keys;
    keys.reserve(given.size());
    AddressSet taken;
    for (auto it = given.rbegin(); it != given.rend(); ++it) {
        if (taken.Insert(it->first)) {
            keys.push_back(std::uint64_t{it->first} << 8 | it->second);
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ByteRun> runs;
    for (const std::uint64_t key : keys) {
        const auto linear = static_cast<std::uint32_t>(key >> 8);
        if (runs.empty() || runs.back().linear + runs.back().bytes.size() != linear) {
            runs.push_back(ByteRun{linear, {}});
        }
        runs.back().bytes.push_back(static_cast<std::uint8_t>(key & 0xFF));
    }
    return runs;
}

}  // namespace

void CoreTrace::Seal() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> written;
    written.reserve(plainWrites.size());
    for (const PlainWrite& write : plainWrites) {
        written.emplace_back(write.linear, write.value);
    }
    finalBytes = Runs(written);
    inputRuns = Runs(inputs);
    endPatch = CoreStatePatch(start, end);
}

CoreStatePatch::CoreStatePatch(const CoreState& from, const CoreState& to)
    : interruptNumber_(to.interruptNumber),
      interruptType_(to.interruptType),
      interruptError_(to.interruptError) {
    for (std::size_t at = 0; at < CoreState::kRegisterBytes; at += sizeof(std::uint64_t)) {
        std::uint64_t was = 0;
        std::uint64_t value = 0;
        std::memcpy(&was, from.registers.data() + at, sizeof was);
        std::memcpy(&value, to.registers.data() + at, sizeof value);
        if (was != value) {
            words_.push_back(Word{value, static_cast<std::uint32_t>(at)});
        }
    }
}

std::size_t AddressSet::Slot(std::uint32_t linear) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = (linear * 0x9E3779B1u) & mask;
    while (slots_[slot] != kEmpty && slots_[slot] != linear) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

bool AddressSet::Contains(std::uint32_t linear) const {
    return slots_[Slot(linear)] == linear;
}

bool AddressSet::Insert(std::uint32_t linear) {
    std::size_t slot = Slot(linear);
    if (slots_[slot] == linear) {
        return false;
    }
    if (2 * (size_ + 1) > slots_.size()) {
        std::vector<std::uint32_t> old(slots_.size() * 2, kEmpty);
        old.swap(slots_);
        for (const std::uint32_t kept : old) {
            if (kept != kEmpty) {
                slots_[Slot(kept)] = kept;
            }
        }
        slot = Slot(linear);
    }
    slots_[slot] = linear;
    ++size_;
    return true;
}

void CoreTraceCache::Keep(CoreTrace trace, const CoreTrace* replaced) {
    if (replaced != nullptr) {
        for (auto it = traces_.begin(); it != traces_.end(); ++it) {
            if (&*it == replaced) {
                traces_.erase(it);
                ++generation_;
                break;
            }
        }
    }
    traces_.push_front(std::move(trace));
    if (traces_.size() > kCapacity) {
        traces_.pop_back();
        ++generation_;
    }
}

}  // namespace horvil::sim
