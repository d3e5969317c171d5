// The keyboard, read without waiting. Each read says whether the program
// waits for a key there or only looks for one while it waits for something
// else, so that a keyboard with nobody at it can tell a program that needs a
// key from one that merely lets a key stop a timed wait.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/call_gate.h"

namespace horvil::platform {

// One key as the BIOS delivers it: a character, or character 0 and the scan
// code of an extended key (F1 to F10, the arrows, Home, End, Page Up/Down).
struct KeyPress {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
    bool extended() const { return character == 0; }
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Scan codes of the extended keys the system reads.
namespace scan {
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
}  // namespace scan

// Characters of the ordinary keys that have a name.
namespace ascii {
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t enter = 0x0D;
inline constexpr std::uint8_t escape = 0x1B;
inline constexpr std::uint8_t space = 0x20;
}  // namespace ascii

// Why the program looks at the keyboard.
enum class KeyRead : std::uint8_t {
    // It waits for a key and goes on only when one comes (a question, a
    // menu, a field being typed, emptying the buffer before such a wait).
    awaited,
    // It takes a key when there is one while it waits for a time or a clock
    // (a rollover wait that Escape may stop); no key is needed.
    polled,
};

class Keyboard {
public:
    explicit Keyboard(CallGate& gate) : gate_(gate) {}
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The next key waiting in the buffer, taken from it; nothing when none.
    std::optional<KeyPress> Poll(KeyRead read = KeyRead::awaited) {
        gate_.Enter(CallKind::keyboardPoll);
        return DoPoll(read);
    }

protected:
    virtual std::optional<KeyPress> DoPoll(KeyRead read) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
