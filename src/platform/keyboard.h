// The keyboard, read without waiting. Each read says whether the program
// waits for a key there or only looks for one while it waits for something
// else, so that a keyboard with nobody at it can tell a program that needs a
// key from one that merely lets a key stop a timed wait.
//
// The operator's break is Ctrl-C or Ctrl-Break at the keyboard, or the host asking the
// program to end (a signal, a terminal that hung up). The poll that finds
// one calls the program's break handler, as DOS calls a program's INT 23h
// handler: the handler ends the program start its own way and does not
// return. A break that no handler takes (none is set, or the one set is
// running already) reads as the key it came as. Those that come without a
// key, poll after poll while the host asks the program to end, read in turn
// as Escape, nothing, Enter, nothing: every wait for a key ends (a typed
// line too), and so does every loop that empties the keyboard buffer. A
// second Ctrl-C soon after the first (the front end's break watch decides) throws
// `ProgramStop` from the poll: the program start stops where it stands.
#pragma once

#include <cstdint>
#include <functional>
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
inline constexpr std::uint8_t controlC = 0x03;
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

// Ctrl-C (03h) or Ctrl-Break (the BIOS's 0000h).
constexpr bool IsBreakKey(const KeyPress& key) {
    return key.character == ascii::controlC || (key.character == 0 && key.scanCode == 0);
}

// What the break watch makes of a poll.
enum class BreakKind : std::uint8_t {
    none,
    once,      // the run is to end the program's own way
    repeated,  // a second Ctrl-C soon after the first: stop at once
};

// The front end's part in breaks: the ones that do not come as keys, and
// which break repeats an earlier one.
class BreakWatch {
public:
    virtual ~BreakWatch() = default;
    // Called by every poll after its key (if any) was taken; `breakKey`
    // when that key was Ctrl-C or Ctrl-Break.
    virtual BreakKind Check(bool breakKey) = 0;
};

class Keyboard {
public:
    explicit Keyboard(CallGate& gate) : gate_(gate), machineCallsAsked_(gate.machineCalls()) {}
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The next key waiting in the buffer, taken from it; nothing when none.
    // A break is taken as the header says.
    std::optional<KeyPress> Poll(KeyRead read = KeyRead::awaited) {
        gate_.Enter(CallKind::keyboardPoll);
        const std::optional<KeyPress> key = DoPoll(read);
        // Without a watch, a poll that finds no break key has no break to take.
        if (breakWatch_ == nullptr && !(key && IsBreakKey(*key))) {
            return key;
        }
        return TakeBreak(key);
    }

    // The program's break handler; it stays until cleared.
    void SetBreakHandler(std::function<void()> handler) {
        breakHandler_ = std::move(handler);
        declinedHostBreaks_ = 0;
    }
    // The program's end has begun: a break from now on reads as Escape.
    void ClearBreakHandler() { breakHandler_ = nullptr; }
    // The front end's watch; without one, a break key is a break each time.
    void SetBreakWatch(BreakWatch* watch) { breakWatch_ = watch; }

protected:
    virtual std::optional<KeyPress> DoPoll(KeyRead read) = 0;
    const CallGate& gate() const { return gate_; }
    // Whether the program reached the machine's ports, interrupts or memory
    // (the only ways it reads a clock) since this was last asked: a poll loop
    // that does waits for a clock, one that does not is paced by its polls.
    bool ReadAClockSinceAsked() {
        const std::uint64_t calls = gate_.machineCalls();
        const bool read = calls != machineCallsAsked_;
        machineCallsAsked_ = calls;
        return read;
    }

private:
    std::optional<KeyPress> TakeBreak(std::optional<KeyPress> key);

    CallGate& gate_;
    std::uint64_t machineCallsAsked_;
    std::function<void()> breakHandler_;
    BreakWatch* breakWatch_ = nullptr;
    bool handlingBreak_ = false;
    unsigned declinedHostBreaks_ = 0;  // breaks without a key that no handler took
};

}  // namespace horvil::platform
