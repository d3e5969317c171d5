/*
 * Stores the variables in a vector and searches it from the front by exact name. Set changes a
 * found name where it stands and appends a new one, so a name occurs at most once and the order of
 * first setting is kept.
 */
#include "platform/sim/dos/sim_environment.h"

#include <algorithm>

namespace horvil::sim {

// Going through Set means a name repeated in the list keeps its first place and takes its last
// value.
EnvironmentBlock::EnvironmentBlock(std::initializer_list<Variable> variables) {
    for (const auto& [name, value] : variables) {
        Set(name, value);
    }
}

std::optional<std::string> EnvironmentBlock::Get(std::string_view name) const {
    const auto found = std::find_if(variables_.begin(), variables_.end(),
                                    [name](const Variable& v) { return v.first == name; });
    if (found == variables_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void EnvironmentBlock::Set(std::string_view name, std::string_view value) {
    const auto found = std::find_if(variables_.begin(), variables_.end(),
                                    [name](const Variable& v) { return v.first == name; });
    if (found != variables_.end()) {
        found->second = std::string(value);
        return;
    }
    variables_.emplace_back(std::string(name), std::string(value));
}

void EnvironmentBlock::Unset(std::string_view name) {
    std::erase_if(variables_, [name](const Variable& v) { return v.first == name; });
}

}  // namespace horvil::sim
