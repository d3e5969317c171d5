// The command interpreter for unit tests: records every command line and
// answers with a settable error level, or with a handler that may act on the
// other fakes (copy a file, throw MachineRestart).
//
// What it leaves out: it runs nothing itself. The machine's COMMAND copies
// files, asks for a date or time, runs batch files and programs; a test that
// needs any of that does it in the handler (or uses the machine's own
// interpreter over the fakes, as the COMMAND machine of the COMMAND tests
// does).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_interpreter.h"

namespace horvil::testing {

class RecordingCommands final : public platform::CommandInterpreter {
public:
    explicit RecordingCommands(platform::CallGate& gate) : CommandInterpreter(gate) {}

    const std::vector<std::string>& lines() const { return lines_; }
    // The error level of every command when no handler is set.
    int result = 0;
    std::function<int(std::string_view commandLine)> handler;

protected:
    int DoRun(std::string_view commandLine) override {
        lines_.emplace_back(commandLine);
        return handler ? handler(commandLine) : result;
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace horvil::testing
