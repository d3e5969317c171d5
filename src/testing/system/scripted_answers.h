// For tests: answers every key wait of the program (with the keys given, by
// the message in the status box, or with 'x'), and notes each wait with the
// status and prompt texts it was made for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil::testing {

// A text on screen: `width` cells of `row` from `column`, trailing blanks cut.
inline std::string ScreenWords(FakePc& fake, int row, int column, std::size_t width) {
    std::string text =
        fake.screen.RowBytes(row).substr(static_cast<std::size_t>(column - 1), width);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The status box's line: row 20 from column 15.
inline std::string StatusText(FakePc& fake) {
    return ScreenWords(fake, 20, 15, 52);
}

// The prompt box's 34 characters at (22, 24), as they stand.
inline std::string PromptText(FakePc& fake) {
    return fake.screen.RowBytes(22).substr(23, 34);
}

struct NotedWait {
    std::string status;
    std::string prompt;
    friend bool operator==(const NotedWait&, const NotedWait&) = default;
};

// Whenever the program polls an empty keyboard, a key is pushed to arrive
// two polls later (so a read that first empties the buffer still gets it):
// the next of `keys` while any are left, else the key given for the status
// message on screen, else 'x'. A loop that polls without waiting is
// answered too; its keys are noted like any other.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(FakePc& fake, std::vector<char> keys = {}) : keys_(std::move(keys)) {
        fake.keyboard.onPoll = [this, &fake](int /*poll*/) {
            if (fake.keyboard.pending() != 0) {
                return;
            }
            NotedWait wait{StatusText(fake), PromptText(fake)};
            char key = 'x';
            if (next_ < keys_.size()) {
                key = keys_[next_++];
            } else if (const auto found = byMessage.find(wait.status); found != byMessage.end()) {
                key = found->second;
            }
            waits.push_back(std::move(wait));
            fake.keyboard.PushCharacter(key, 1);
        };
    }

    // The key that answers a wait made while the status box shows a message.
    std::map<std::string, char> byMessage;
    std::vector<NotedWait> waits;

    // The status box messages of the waits, in order.
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (const NotedWait& wait : waits) {
            statuses.push_back(wait.status);
        }
        return statuses;
    }

private:
    std::vector<char> keys_;
    std::size_t next_ = 0;
};

inline constexpr char kEscape = 0x1B;

}  // namespace horvil::testing
