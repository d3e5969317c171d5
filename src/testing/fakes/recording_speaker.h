// The PC speaker and the printer LPT1 for unit tests: every note and every
// line sent is recorded; the printer can be switched to fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/speaker.h"

namespace horvil::testing {

struct Note {
    int frequencyHz = 0;
    int ticks = 0;
    friend bool operator==(const Note&, const Note&) = default;
};

class RecordingSpeaker final : public platform::Speaker {
public:
    explicit RecordingSpeaker(platform::CallGate& gate) : Speaker(gate) {}
    const std::vector<Note>& notes() const { return notes_; }
    void ClearNotes() { notes_.clear(); }

protected:
    void DoPlay(int frequencyHz, int ticks) override { notes_.push_back({frequencyHz, ticks}); }

private:
    std::vector<Note> notes_;
};

class FakePrinter final : public platform::Printer {
public:
    explicit FakePrinter(platform::CallGate& gate) : Printer(gate) {}

    // While set, every operation fails and nothing is printed.
    bool failing = false;
    // The lines sent with SendLine, without their CR LF.
    const std::vector<std::string>& lines() const { return lines_; }
    // Every byte that reached the printer, CR LF included.
    const std::string& output() const { return output_; }
    bool isOpen() const { return open_; }
    int opens() const { return opens_; }

protected:
    bool DoOpen() override {
        if (failing) {
            return false;
        }
        open_ = true;
        ++opens_;
        return true;
    }
    bool DoSendLine(std::string_view bytes) override {
        if (failing || !open_) {
            return false;
        }
        lines_.emplace_back(bytes);
        output_ += bytes;
        output_ += "\r\n";
        return true;
    }
    bool DoSend(std::string_view bytes) override {
        if (failing || !open_) {
            return false;
        }
        output_ += bytes;
        return true;
    }
    bool DoClose() override {
        if (failing) {
            return false;
        }
        open_ = false;
        return true;
    }

private:
    std::vector<std::string> lines_;
    std::string output_;
    bool open_ = false;
    int opens_ = 0;
};

}  // namespace horvil::testing
