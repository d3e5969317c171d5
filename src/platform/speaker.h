// The PC speaker, and the length of its notes in clock ticks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/call_gate.h"

namespace horvil::platform {

// 18.2 clock ticks a second.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// How long `ticks` clock ticks last (nothing for none or fewer).
inline std::chrono::microseconds DurationOfTicks(int ticks) {
    return std::chrono::microseconds(std::llround(std::max(ticks, 0) * 1e6 / kTicksPerSecond));
}

class Speaker {
public:
    explicit Speaker(CallGate& gate) : gate_(gate) {}
    virtual ~Speaker() = default;
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Sounds `frequencyHz` for `ticks` clock ticks; returns when it is over.
    void Play(int frequencyHz, int ticks) {
        gate_.Enter(CallKind::other);
        DoPlay(frequencyHz, ticks);
    }

protected:
    virtual void DoPlay(int frequencyHz, int ticks) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
