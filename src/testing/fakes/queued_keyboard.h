// The keyboard for unit tests: the BIOS keyboard buffer, filled by the test.
//
// Each poll takes at most one key, in the order the keys came; a character key
// is its character with scan code 0, an extended key character 0 and its scan
// code, as the headless machine's keyboard hands them out (the keyboard
// contract holds the two together). Keys reach the buffer in one of two ways:
// - pushed: in the buffer at once, or only after a number of further polls,
//   so a test can tell a key pressed before a read began from one pressed
//   while the program waits;
// - fed, as a person types: each key is handed to the buffer only when a
//   poll finds it empty, and arrives one poll later, so a reader that
//   empties the buffer before it waits still gets every key; `onKeyFed`
//   runs as each is handed over, while the program waits for it.
// A hook runs on every poll. Polls are counted by kind, so a test can tell a
// program that waits for a key from one that only looks for one during a
// timed wait. A program that waits for a key on an empty keyboard for too
// long ends the test with `KeyboardExhausted` instead of hanging; a timed
// wait, which needs no key, may poll far longer first (as the headless
// machine lets it poll as long as it likes).
//
// What it leaves out: the machine's keys arrive on machine time (a key
// script's 50 ms a key), here they arrive by polls; there is no key script
// and no expect.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/keyboard.h"

namespace horvil::testing {

struct KeyboardExhausted : std::runtime_error {
    KeyboardExhausted() : std::runtime_error("the program waits for a key no test gave") {}
};

class QueuedKeyboard final : public platform::Keyboard {
public:
    explicit QueuedKeyboard(platform::CallGate& gate) : Keyboard(gate) {}

    // The key is in the buffer after `afterPolls` more polls (0: at once).
    void Push(platform::KeyPress key, int afterPolls = 0) {
        queue_.push_back({key, polls_ + afterPolls});
    }
    void PushCharacter(char character, int afterPolls = 0) {
        Push(CharacterKey(character), afterPolls);
    }
    void PushExtended(std::uint8_t scanCode, int afterPolls = 0) {
        Push({0, scanCode}, afterPolls);
    }
    // Each character of `text` in the buffer at once ("\r" is Enter, "\b"
    // Backspace).
    void PushText(std::string_view text) {
        for (char c : text) {
            PushCharacter(c);
        }
    }

    // Keys typed by the person at the machine, handed over one at a time.
    QueuedKeyboard& Feed(platform::KeyPress key) {
        fed_.push_back(key);
        return *this;
    }
    QueuedKeyboard& FeedCharacter(char character) { return Feed(CharacterKey(character)); }
    QueuedKeyboard& FeedText(std::string_view text) {
        for (char c : text) {
            FeedCharacter(c);
        }
        return *this;
    }
    QueuedKeyboard& FeedExtended(std::uint8_t scanCode) { return Feed({0, scanCode}); }
    QueuedKeyboard& FeedEscape() {
        return FeedCharacter(static_cast<char>(platform::ascii::escape));
    }
    QueuedKeyboard& FeedEnter() { return FeedCharacter(static_cast<char>(platform::ascii::enter)); }
    // Runs each time a fed key is handed to the buffer.
    std::function<void()> onKeyFed;

    int polls() const { return polls_; }
    int polls(platform::KeyRead read) const {
        return read == platform::KeyRead::awaited ? awaitedPolls_ : polls_ - awaitedPolls_;
    }
    // The kind of the last poll; nothing before the first.
    std::optional<platform::KeyRead> lastRead() const { return lastRead_; }
    // Keys in the buffer or due there.
    std::size_t pending() const { return queue_.size(); }
    // Keys the program has not taken yet: pending and still to be fed.
    std::size_t left() const { return queue_.size() + fed_.size(); }
    // Called at the start of every poll with the poll's number (from 1).
    std::function<void(int poll)> onPoll;
    // Consecutive polls with an empty buffer before KeyboardExhausted: waits
    // for a key, and polls of a timed wait.
    int emptyPollLimit = 100000;
    int emptyPolledLimit = 10000000;

protected:
    std::optional<platform::KeyPress> DoPoll(platform::KeyRead read) override;

private:
    struct QueuedKey {
        platform::KeyPress key;
        int availableAtPoll = 0;
    };
    static platform::KeyPress CharacterKey(char character) {
        return {static_cast<std::uint8_t>(character), 0};
    }

    std::deque<QueuedKey> queue_;
    std::deque<platform::KeyPress> fed_;
    int polls_ = 0;
    int awaitedPolls_ = 0;
    std::optional<platform::KeyRead> lastRead_;
    int emptyPolls_ = 0;
    int emptyPolled_ = 0;
};

}  // namespace horvil::testing
