// The parallel printer LPT1.
#pragma once

#include <string_view>

#include "platform/call_gate.h"

namespace horvil::platform {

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
