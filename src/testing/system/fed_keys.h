// For unit tests of screens that wait for keys: hands the keyboard one key
// at a time, each only once the program polls an empty keyboard, so that a
// reader that empties the buffer before it waits still gets every key.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/keyboard.h"
#include "testing/fakes/queued_keyboard.h"

namespace horvil::testing {

class FedKeys {
public:
    explicit FedKeys(QueuedKeyboard& keyboard) : keyboard_(keyboard) {
        keyboard_.onPoll = [this](int /*poll*/) {
            if (keyboard_.pending() == 0 && !keys_.empty()) {
                keyboard_.Push(keys_.front(), 1);
                keys_.pop_front();
                if (onKey) {
                    onKey();
                }
            }
        };
        keyboard_.emptyPollLimit = 20000;
    }
    FedKeys(const FedKeys&) = delete;
    FedKeys& operator=(const FedKeys&) = delete;
    ~FedKeys() { keyboard_.onPoll = nullptr; }

    FedKeys& Character(char character) {
        keys_.push_back({static_cast<std::uint8_t>(character), 0});
        return *this;
    }
    FedKeys& Text(const std::string& text) {
        for (char c : text) {
            Character(c);
        }
        return *this;
    }
    FedKeys& Extended(std::uint8_t scanCode) {
        keys_.push_back({0, scanCode});
        return *this;
    }
    FedKeys& Escape() { return Character(static_cast<char>(platform::ascii::escape)); }
    FedKeys& Enter() { return Character(static_cast<char>(platform::ascii::enter)); }

    std::size_t left() const { return keys_.size() + keyboard_.pending(); }
    // Runs each time a key is handed over, while the program waits for it:
    // the screen then shows what the operator sees when pressing it.
    std::function<void()> onKey;

private:
    QueuedKeyboard& keyboard_;
    std::deque<platform::KeyPress> keys_;
};

}  // namespace horvil::testing
