/*
 * Numbers each operation as it begins and compares that number with the planned ones. The first
 * operation is 1, so a planned number of 0 stands for no fault. BeginOperation must come before an
 * operation's work and EndOperation after it, with no other operation begun in between, as both
 * look at the same count.
 */
#include "platform/sim/dos/fault_plan.h"

#include <unistd.h>

namespace horvil::sim {

void FaultPlan::FailAt(std::int64_t k, platform::FileError error, bool persistent) {
    failAt_ = k;
    failure_ = error;
    persistent_ = persistent;
    firstFailed_.clear();
}

void FaultPlan::CrashAt(std::int64_t k, FaultTiming timing) {
    crashAt_ = k;
    crashTiming_ = timing;
}

void FaultPlan::Clear() {
    failAt_ = 0;
    persistent_ = false;
    crashAt_ = 0;
    appendLocked_ = nullptr;
}

std::optional<platform::FileError> FaultPlan::BeginOperation(std::string_view name,
                                                             std::string_view path) {
    ++count_;
    if (count_ == crashAt_ && crashTiming_ == FaultTiming::before) {
        // _exit runs no destructors or exit handlers and flushes no streams, so nothing is tidied
        // up.
        _exit(kCrashStatus);
    }
    // With k = 3, operation 2 passes and 3 fails; 4 fails only when persistent.
    const bool fails = failAt_ > 0 && (count_ == failAt_ || (persistent_ && count_ > failAt_));
    if ((fails && firstFailed_.empty()) || recording_) {
        std::string named = std::string(name) + (path.empty() ? "" : " ") + std::string(path);
        if (fails && firstFailed_.empty()) {
            firstFailed_ = named;
        }
        if (recording_) {
            operations_.push_back(std::move(named));
        }
    }
    if (fails) {
        return failure_;
    }
    return std::nullopt;
}

void FaultPlan::EndOperation() const {
    if (count_ == crashAt_ && crashTiming_ == FaultTiming::after) {
        _exit(kCrashStatus);
    }
}

void FaultPlan::AppendLocked(int fd) const {
    if (appendLocked_) {
        appendLocked_(fd);
    }
}

}  // namespace horvil::sim
