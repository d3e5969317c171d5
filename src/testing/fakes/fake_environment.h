// The program's environment and command tail for unit tests: variables by
// their case-sensitive names and the tail as DOS passes it, as a program start
// on the simulated PC receives them (the environment contract holds the two
// together).
//
// What it leaves out: the machine keeps its variables in the order they were
// first set, and COMMAND's Set changes them; here they are a plain map the
// test fills.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace horvil::testing {

class FakeEnvironment final : public platform::Environment {
public:
    explicit FakeEnvironment(platform::CallGate& gate) : Environment(gate) {}

    // Names are case-sensitive: "windir" and "WINDIR" are two variables.
    void Set(std::string_view name, std::string_view value) {
        variables_[std::string(name)] = std::string(value);
    }
    void Unset(std::string_view name) { variables_.erase(std::string(name)); }
    void SetTail(std::string_view tail) { tail_ = std::string(tail); }

protected:
    std::optional<std::string> DoGet(std::string_view name) override {
        const auto found = variables_.find(std::string(name));
        if (found == variables_.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::string DoCommandTail() override { return tail_; }

private:
    std::map<std::string, std::string> variables_;
    std::string tail_;
};

}  // namespace horvil::testing
