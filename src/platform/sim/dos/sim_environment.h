// The DOS environment of the simulated PC: the machine's own variables (what
// COMMAND holds and what AUTOEXEC.BAT's Set lines change) and the copy that
// each program start receives, with that start's command tail.
//
// Variables keep the order in which they were first set; names compare as
// they are written (case-sensitive), so "windir" and "WINDIR" are two names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/environment.h"

namespace horvil::sim {

// An ordered set of NAME=VALUE variables; a plain value, copied per start.
class EnvironmentBlock {
public:
    using Variable = std::pair<std::string, std::string>;

    EnvironmentBlock() = default;
    EnvironmentBlock(std::initializer_list<Variable> variables);

    std::optional<std::string> Get(std::string_view name) const;
    // Changes the value of an existing name in its place, or adds the name
    // at the end.
    void Set(std::string_view name, std::string_view value);
    // Removes the name; nothing happens when it is absent.
    void Unset(std::string_view name);
    const std::vector<Variable>& variables() const { return variables_; }
    bool empty() const { return variables_.empty(); }

    friend bool operator==(const EnvironmentBlock&, const EnvironmentBlock&) = default;

private:
    std::vector<Variable> variables_;
};

// The environment and command tail of one program start.
class SimEnvironment final : public platform::Environment {
public:
    SimEnvironment(platform::CallGate& gate, EnvironmentBlock variables, std::string commandTail)
        : Environment(gate),
          variables_(std::move(variables)),
          commandTail_(std::move(commandTail)) {}

    void Set(std::string_view name, std::string_view value) { variables_.Set(name, value); }
    void Unset(std::string_view name) { variables_.Unset(name); }
    EnvironmentBlock& variables() { return variables_; }
    const EnvironmentBlock& variables() const { return variables_; }
    const std::string& commandTail() const { return commandTail_; }

protected:
    std::optional<std::string> DoGet(std::string_view name) override {
        return variables_.Get(name);
    }
    std::string DoCommandTail() override { return commandTail_; }

private:
    EnvironmentBlock variables_;
    std::string commandTail_;
};

}  // namespace horvil::sim
