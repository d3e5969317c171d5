// The printer LPT1 for unit tests.
//
// It records every line and byte it is sent and behaves as the machine's
// LPT1 does (the printer contract holds the two together): nothing is
// printed before Open or after Close, a line ends in CR LF, and Close fails
// when the printer is not open. It can be switched to fail (a printer that is
// off line, or none), at once or from a given line on, and a hook sees every
// operation as it is made, so a test can look at the screen at that moment.
// What it leaves out: no file, no spooler, no job.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace horvil::testing {

class FakePrinter final : public platform::Printer {
public:
    explicit FakePrinter(platform::CallGate& gate) : Printer(gate) {}

    // While set, every operation fails and nothing is printed.
    bool failing = false;
    // The printer starts failing when sent this line (counted from 1; 0: never).
    int failFromLine = 0;
    // Called at every operation (Open, SendLine, Send, Close) before it acts.
    std::function<void()> onOperation;
    // The lines sent with SendLine, without their CR LF.
    const std::vector<std::string>& lines() const { return lines_; }
    // Every byte that reached the printer, CR LF included.
    const std::string& output() const { return output_; }
    bool isOpen() const { return open_; }
    int opens() const { return opens_; }

protected:
    bool DoOpen() override {
        Note();
        if (failing) {
            return false;
        }
        open_ = true;
        ++opens_;
        return true;
    }
    bool DoSendLine(std::string_view bytes) override {
        Note();
        if (failFromLine > 0 && static_cast<int>(lines_.size()) + 1 >= failFromLine) {
            failing = true;
        }
        if (failing || !open_) {
            return false;
        }
        lines_.emplace_back(bytes);
        output_ += bytes;
        output_ += "\r\n";
        return true;
    }
    bool DoSend(std::string_view bytes) override {
        Note();
        if (failing || !open_) {
            return false;
        }
        output_ += bytes;
        return true;
    }
    bool DoClose() override {
        Note();
        if (failing || !open_) {
            return false;
        }
        open_ = false;
        return true;
    }

private:
    void Note() {
        if (onOperation) {
            onOperation();
        }
    }

    std::vector<std::string> lines_;
    std::string output_;
    bool open_ = false;
    int opens_ = 0;
};

}  // namespace horvil::testing
