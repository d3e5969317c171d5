/*
 * Turns what curses reads from the terminal into BIOS key presses and gives each poll a bounded
 * wait. A poll refreshes the screen, asks curses for a key when it may hold one, and otherwise
 * sleeps in ppoll until input, a signal or the timeout. Reads go through ReadWaiting, which
 * handles resizes itself and passes other input to KeyPressOf. Failures in a row add up until the
 * terminal counts as gone; after that neither curses nor the renderer is used.
 */
#include "platform/term/term_keyboard.h"

#include <curses.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/term/glyphs.h"

namespace horvil::term {

namespace {

namespace ascii = platform::ascii;
namespace scan = platform::scan;

constexpr int kPollsBetweenReads = 32;
constexpr int kNul = 0x00;
constexpr int kLineFeed = 0x0A;
constexpr int kDelete = 0x7F;
constexpr int kFirstNonAscii = 0x80;
constexpr int kFunctionKeys = 10;

struct KeyCodeScan {
    int keyCode;
    std::uint8_t scanCode;
};
// The keypad's corner keys stand for Home, Page Up, End and Page Down.
constexpr std::array<KeyCodeScan, 14> kExtendedKeys = {{
    {KEY_UP, scan::up},
    {KEY_DOWN, scan::down},
    {KEY_LEFT, scan::left},
    {KEY_RIGHT, scan::right},
    {KEY_PPAGE, scan::pageUp},
    {KEY_NPAGE, scan::pageDown},
    {KEY_HOME, scan::home},
    {KEY_END, scan::end},
    {KEY_A1, scan::home},
    {KEY_A3, scan::pageUp},
    {KEY_C1, scan::end},
    {KEY_C3, scan::pageDown},
    {KEY_FIND, scan::home},
    {KEY_SELECT, scan::end},
}};

platform::KeyPress Character(std::uint8_t character) {
    return {character, 0};
}
platform::KeyPress Extended(std::uint8_t scanCode) {
    return {0, scanCode};
}

}  // namespace

std::optional<platform::KeyPress> KeyPressOf(int key, bool isKeyCode) {
    if (isKeyCode) {
        if (key >= KEY_F(1) && key <= KEY_F(kFunctionKeys)) {
            // Both numberings run in step, so the offset from F1 carries over: F3 is 2 past F1,
            // and 0x3B + 2 gives 0x3D.
            return Extended(static_cast<std::uint8_t>(scan::f1 + (key - KEY_F(1))));
        }
        if (key == KEY_ENTER) {
            return Character(ascii::enter);
        }
        if (key == KEY_BACKSPACE) {
            return Character(ascii::backspace);
        }
        for (const KeyCodeScan& entry : kExtendedKeys) {
            if (entry.keyCode == key) {
                return Extended(entry.scanCode);
            }
        }
        return std::nullopt;
    }
    switch (key) {
        // A zero character marks an extended key, so NUL cannot be delivered as a character.
        case kNul:
            return std::nullopt;
        case ascii::enter:
        case kLineFeed:
            return Character(ascii::enter);
        case ascii::backspace:
        case kDelete:
            return Character(ascii::backspace);
        default:
            break;
    }
    if (key > kNul && key < kFirstNonAscii) {
        return Character(static_cast<std::uint8_t>(key));
    }
    // From 0x80 up, a character counts only if code page 437 has it: ü arrives as 0x81.
    if (const std::optional<std::uint8_t> byte = Cp437ByteOf(static_cast<char32_t>(key))) {
        return Character(*byte);
    }
    return std::nullopt;
}

TermKeyboard::TermKeyboard(platform::CallGate& gate, Renderer& renderer,
                           std::function<void()> onTerminalGone, UntilClockChange untilClockChange)
    : Keyboard(gate),
      renderer_(renderer),
      onTerminalGone_(std::move(onTerminalGone)),
      untilClockChange_(std::move(untilClockChange)) {
    // Makes reads return ERR at once when no key waits; a blocking read would override the timeout
    // that DoPoll gives ppoll.
    nodelay(stdscr, TRUE);
}

std::chrono::nanoseconds TermKeyboard::WaitTime(bool readClock) const {
    if (!readClock || !untilClockChange_) {
        return kPollPace;
    }
    // A change already past gives no wait, one 40 ms off gives 40 ms, and one 10 s off gives 250
    // ms.
    return std::clamp(untilClockChange_(), std::chrono::nanoseconds::zero(),
                      std::chrono::nanoseconds(kLongestWait));
}

// Tells three cases apart: nothing there, input without a key for the program (a resize or an
// unmapped key), and a key. Input of either kind sets `arrived`, which clears the failure count in
// DoPoll.
TermKeyboard::Read TermKeyboard::ReadWaiting() {
    wint_t key = 0;
    const int kind = wget_wch(stdscr, &key);
    if (kind == ERR) {
        return {};
    }
    const bool isKeyCode = kind == KEY_CODE_YES;
    if (isKeyCode && key == KEY_RESIZE) {
        renderer_.Resize();
        return {true, std::nullopt};
    }
    return {true, KeyPressOf(static_cast<int>(key), isKeyCode)};
}

void TermKeyboard::NoteFailure() {
    // The first two failures only count; the third sets the flag before the callback runs, so the
    // callback already sees terminalGone() as true.
    if (++failures_ < kFailuresUntilGone || gone_) {
        return;
    }
    gone_ = true;
    if (onTerminalGone_) {
        onTerminalGone_();
    }
}

// A person is at the terminal: every read is the same to it.
std::optional<platform::KeyPress> TermKeyboard::DoPoll(platform::KeyRead /*read*/) {
    if (gone_) {
        poll(nullptr, 0, static_cast<int>(kPollPace.count()));
        return std::nullopt;
    }
    const bool readClock = ReadAClockSinceAsked();
    renderer_.RefreshNow();
    // Curses may hold keys it has read already; it has none after a read
    // that found nothing. Now and then it is asked all the same, for a resize
    // that it noticed outside the wait.
    if (mayHoldKeys_ || ++pollsSinceRead_ % kPollsBetweenReads == 0) {
        const Read read = ReadWaiting();
        if (read.arrived) {
            failures_ = 0;
            return read.key;
        }
        // ppoll cannot see keys that curses has already taken from stdin, so polls may skip curses
        // only after a read found none.
        mayHoldKeys_ = false;
    }
    pollfd input{fileno(stdin), POLLIN, 0};
    const std::chrono::nanoseconds wait = WaitTime(readClock);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    // The nanosecond field must stay below one second, hence the split: 250 ms becomes 0 s and
    // 250,000,000 ns.
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((wait - seconds).count())};
    const int ready = ppoll(&input, 1, &timeout, nullptr);
    if (ready < 0) {
        // A signal came (a resize, say): curses has something to report.
        mayHoldKeys_ = true;
        return std::nullopt;
    }
    if (ready == 0) {
        return std::nullopt;
    }
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        NoteFailure();
        return std::nullopt;
    }
    const Read read = ReadWaiting();
    if (!read.arrived) {
        // Readable, yet no key: the end of the input.
        NoteFailure();
        return std::nullopt;
    }
    failures_ = 0;
    // One read may have pulled several keys into curses, so the next poll asks it before waiting.
    mayHoldKeys_ = true;
    return read.key;
}

}  // namespace horvil::term
