// The keyboard for unit tests: keys the test pushes, taken in order.
//
// A key may be pushed to arrive only after a number of further polls, so a
// test can tell a key pressed before a read began (in the buffer at once)
// from one pressed while the program waits. A hook runs on every poll. A
// program that polls an empty keyboard for too long ends the test with
// `KeyboardExhausted` instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/keyboard.h"

namespace horvil::testing {

struct KeyboardExhausted : std::runtime_error {
    KeyboardExhausted() : std::runtime_error("the program waits for a key no test pushed") {}
};

class QueuedKeyboard final : public platform::Keyboard {
public:
    explicit QueuedKeyboard(platform::CallGate& gate) : Keyboard(gate) {}

    // The key is in the buffer after `afterPolls` more polls (0: at once).
    void Push(platform::KeyPress key, int afterPolls = 0) {
        queue_.push_back({key, polls_ + afterPolls});
    }
    void PushCharacter(char character, int afterPolls = 0) {
        Push({static_cast<std::uint8_t>(character), 0}, afterPolls);
    }
    void PushExtended(std::uint8_t scanCode, int afterPolls = 0) {
        Push({0, scanCode}, afterPolls);
    }

    int polls() const { return polls_; }
    std::size_t pending() const { return queue_.size(); }
    // Called at the start of every poll with the poll's number (from 1).
    std::function<void(int poll)> onPoll;
    // Consecutive polls with an empty queue before KeyboardExhausted.
    int emptyPollLimit = 100000;

protected:
    std::optional<platform::KeyPress> DoPoll() override;

private:
    struct QueuedKey {
        platform::KeyPress key;
        int availableAtPoll = 0;
    };
    std::deque<QueuedKey> queue_;
    int polls_ = 0;
    int emptyPolls_ = 0;
};

}  // namespace horvil::testing
