#include "platform/sim/cpu/core_trace.h"

#include <map>
#include <utility>

namespace horvil::sim {

void CoreTrace::Seal() {
    std::map<std::uint32_t, std::uint8_t> last;
    for (const PlainWrite& write : plainWrites) {
        last[write.linear] = write.value;
    }
    finalBytes.clear();
    for (const auto& [linear, value] : last) {
        if (finalBytes.empty() ||
            finalBytes.back().linear + finalBytes.back().bytes.size() != linear) {
            finalBytes.push_back(ByteRun{linear, {}});
        }
        finalBytes.back().bytes.push_back(value);
    }
}

void CoreTraceCache::Keep(CoreTrace trace, const CoreTrace* replaced) {
    if (replaced != nullptr) {
        for (auto it = traces_.begin(); it != traces_.end(); ++it) {
            if (&*it == replaced) {
                traces_.erase(it);
                break;
            }
        }
    }
    traces_.push_front(std::move(trace));
    if (traces_.size() > kCapacity) {
        traces_.pop_back();
    }
}

}  // namespace horvil::sim
