/*
 * Turns the lists a recorded run collects into forms that can be checked or applied at once, and
 * keeps the finished records. Seal sorts writes and inputs into runs of addresses and reduces the
 * start and end registers to a patch, so it needs those fields filled first. During a recording,
 * AddressSet tells whether an address has come up before. CoreTraceCache then takes the record,
 * and its generation count tells holders of pointers that a record was dropped.
 */
#include "platform/sim/cpu/core_trace.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace horvil::sim {

namespace {

// The key of the value `value` given as the `order`th for `linear`: keys sort
// by address, then by the order given (linear addresses fit above the order).
constexpr int kOrderShift = 8;
// The order takes bits 8 to 39 and the address the bits above: address 1001h, order 3 and value
// A1h make the key 1001'00000003'A1h.
constexpr int kLinearShift = 40;
static_assert(std::uint64_t{kLinearAddressMask} >> (64 - kLinearShift) == 0);

// Bytes by address, the last given for an address kept, in runs. `keys` is
// scratch space, kept between calls for its capacity.
ByteRuns Runs(std::vector<std::uint64_t>& keys, std::size_t count, auto linearAt, auto valueAt) {
    keys.clear();
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back(std::uint64_t{linearAt(i)} << kLinearShift |
                       std::uint64_t{static_cast<std::uint32_t>(i)} << kOrderShift | valueAt(i));
    }
    std::sort(keys.begin(), keys.end());
    ByteRuns made;
    made.pool.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto linear = static_cast<std::uint32_t>(keys[i] >> kLinearShift);
        if (i + 1 < keys.size() && keys[i + 1] >> kLinearShift == linear) {
            continue;  // given again later: the last value is kept
        }
        // A run of 3 bytes from 1000h ends at 1003h, so a byte at 1004h opens a new run, at pool
        // offset 3 if that was the first run.
        if (made.runs.empty() || made.runs.back().linear + made.runs.back().count != linear) {
            made.runs.push_back(ByteRun{linear, static_cast<std::uint32_t>(made.pool.size()), 0});
        }
        ++made.runs.back().count;
        made.pool.push_back(static_cast<std::uint8_t>(keys[i] & 0xFF));
    }
    return made;
}

}  // namespace

void CoreTrace::Seal() {
    std::vector<std::uint64_t> keys;
    keys.reserve(std::max(plainWrites.size(), inputs.size()));
    finalBytes = Runs(
        keys, plainWrites.size(), [this](std::size_t i) { return plainWrites[i].linear; },
        [this](std::size_t i) { return plainWrites[i].value; });
    inputRuns = Runs(
        keys, inputs.size(), [this](std::size_t i) { return inputs[i].first; },
        [this](std::size_t i) { return inputs[i].second; });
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
        // One differing byte keeps its whole word. The interrupt fields are kept even when equal,
        // because Into stores them unconditionally.
        if (was != value) {
            words_.push_back(Word{value, static_cast<std::uint32_t>(at)});
        }
    }
}

// Probes from the hashed slot to the address or the first empty slot. The mask needs a
// power-of-two table, and the loop ends because Insert leaves at least half the slots empty.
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
    // Of 256 slots 128 may fill; the 129th address doubles the table. The swap comes before the
    // refill so that Slot probes the larger table.
    if (2 * (size_ + 1) > slots_.size()) {
        std::vector<std::uint32_t> old(slots_.size() * 2, kEmpty);
        old.swap(slots_);
        for (const std::uint32_t kept : old) {
            if (kept != kEmpty) {
                slots_[Slot(kept)] = kept;
            }
        }
        // The slot found before the growth belongs to the old table.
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
                // Erasing ends the life of `*replaced`, so pointers taken at the earlier count
                // must no longer be followed.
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
