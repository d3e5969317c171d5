// The real time of a program start for unit tests: it stands still until the
// test moves it, or moves by a fixed cost set for each kind of platform call.
//
// Unlike the machine's time bases it never runs by itself: no host clock, no
// speed factor, nothing between two calls unless a cost is set.
#pragma once

#include <array>
#include <chrono>

#include "platform/call_gate.h"

namespace horvil::testing {

class SteppedTime final : public platform::RealTime {
public:
    std::chrono::microseconds Elapsed() const override { return now_; }
    void Spend(platform::CallKind kind) override { now_ += costs_[Slot(kind)]; }

    // What one call of `kind` costs from now on (nothing until set).
    void SetCost(platform::CallKind kind, std::chrono::microseconds cost) {
        costs_[Slot(kind)] = cost;
    }
    // The same cost for every kind of call.
    void SetCostOfEveryCall(std::chrono::microseconds cost) { costs_.fill(cost); }
    void Advance(std::chrono::microseconds amount) { now_ += amount; }

private:
    static constexpr std::size_t kKinds = static_cast<std::size_t>(platform::CallKind::other) + 1;
    static std::size_t Slot(platform::CallKind kind) { return static_cast<std::size_t>(kind); }

    std::chrono::microseconds now_{0};
    std::array<std::chrono::microseconds, kKinds> costs_{};
};

}  // namespace horvil::testing
