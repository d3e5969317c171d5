// The program's DOS environment and its command tail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/call_gate.h"

namespace horvil::platform {

class Environment {
public:
    explicit Environment(CallGate& gate) : gate_(gate) {}
    virtual ~Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The value of a variable by its case-sensitive name; nothing when absent.
    std::optional<std::string> Get(std::string_view name) {
        gate_.Enter(CallKind::other);
        return DoGet(name);
    }
    // True when the variable is present and its value is not empty.
    bool HasValue(std::string_view name) {
        const std::optional<std::string> value = Get(name);
        return value && !value->empty();
    }
    // The text after the program name on the line that started the program
    // (the leading blank included, as DOS passes it).
    std::string CommandTail() {
        gate_.Enter(CallKind::other);
        return DoCommandTail();
    }

protected:
    virtual std::optional<std::string> DoGet(std::string_view name) = 0;
    virtual std::string DoCommandTail() = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
