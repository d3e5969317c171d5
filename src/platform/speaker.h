// The PC speaker and the parallel printer LPT1.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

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

class Printer {
public:
    explicit Printer(CallGate& gate) : gate_(gate) {}
    virtual ~Printer() = default;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Each returns false when the printer failed (none, off line, the host
    // refused); the caller shows the error.
    [[nodiscard]] bool Open() {
        gate_.Enter(CallKind::other);
        return DoOpen();
    }
    // Sends code page 437 bytes and a CR LF.
    [[nodiscard]] bool SendLine(std::string_view bytes) {
        gate_.Enter(CallKind::other);
        return DoSendLine(bytes);
    }
    // Sends bytes as they are (a form feed, say).
    [[nodiscard]] bool Send(std::string_view bytes) {
        gate_.Enter(CallKind::other);
        return DoSend(bytes);
    }
    [[nodiscard]] bool Close() {
        gate_.Enter(CallKind::other);
        return DoClose();
    }

protected:
    virtual bool DoOpen() = 0;
    virtual bool DoSendLine(std::string_view bytes) = 0;
    virtual bool DoSend(std::string_view bytes) = 0;
    virtual bool DoClose() = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
