// Keys typed into a pty reach the system as the BIOS delivers them.
#include "platform/term/term_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>

#include "testing/term/probe_program.h"
#include "testing/term/pty_harness.h"

namespace horvil::term {
namespace {

using platform::KeyPress;
using testing::PtySession;

// The key code text the system compares against: the character in hex, or
// "0" and the scan code of an extended key; upper case, no leading zeros.
std::string KeyCodeText(const KeyPress& key) {
    char text[8];
    if (key.extended()) {
        std::snprintf(text, sizeof text, "0%X", key.scanCode);
    } else {
        std::snprintf(text, sizeof text, "%X", key.character);
    }
    return text;
}

// How the test types a key: an emulator key, a character, or raw bytes.
using Typing = std::variant<VTermKey, char32_t, std::string>;

struct KeyCase {
    const char* name;
    Typing typing;
    KeyPress expected;
    const char* codeText;
};

const KeyCase kKeyCases[] = {
    {"F1", VTermKey(VTERM_KEY_FUNCTION(1)), {0, 0x3B}, "03B"},
    {"F2", VTermKey(VTERM_KEY_FUNCTION(2)), {0, 0x3C}, "03C"},
    {"F3", VTermKey(VTERM_KEY_FUNCTION(3)), {0, 0x3D}, "03D"},
    {"F4", VTermKey(VTERM_KEY_FUNCTION(4)), {0, 0x3E}, "03E"},
    {"F5", VTermKey(VTERM_KEY_FUNCTION(5)), {0, 0x3F}, "03F"},
    {"F6", VTermKey(VTERM_KEY_FUNCTION(6)), {0, 0x40}, "040"},
    {"F7", VTermKey(VTERM_KEY_FUNCTION(7)), {0, 0x41}, "041"},
    {"F8", VTermKey(VTERM_KEY_FUNCTION(8)), {0, 0x42}, "042"},
    {"F9", VTermKey(VTERM_KEY_FUNCTION(9)), {0, 0x43}, "043"},
    {"F10", VTermKey(VTERM_KEY_FUNCTION(10)), {0, 0x44}, "044"},
    {"Up", VTERM_KEY_UP, {0, 0x48}, "048"},
    {"Down", VTERM_KEY_DOWN, {0, 0x50}, "050"},
    {"Left", VTERM_KEY_LEFT, {0, 0x4B}, "04B"},
    {"Right", VTERM_KEY_RIGHT, {0, 0x4D}, "04D"},
    {"PageUp", VTERM_KEY_PAGEUP, {0, 0x49}, "049"},
    {"PageDown", VTERM_KEY_PAGEDOWN, {0, 0x51}, "051"},
    {"Home", VTERM_KEY_HOME, {0, 0x47}, "047"},
    {"End", VTERM_KEY_END, {0, 0x4F}, "04F"},
    {"Escape", VTERM_KEY_ESCAPE, {0x1B, 0}, "1B"},
    {"Enter", VTERM_KEY_ENTER, {0x0D, 0}, "D"},
    {"LineFeed", std::string("\n"), {0x0D, 0}, "D"},
    {"Backspace", VTERM_KEY_BACKSPACE, {0x08, 0}, "8"},
    {"ControlH", std::string("\b"), {0x08, 0}, "8"},
    {"Tab", VTERM_KEY_TAB, {0x09, 0}, "9"},
    {"Space", U' ', {0x20, 0}, "20"},
    {"LowerY", U'y', {0x79, 0}, "79"},
    {"UpperY", U'Y', {0x59, 0}, "59"},
    {"ControlC", std::string("\x03"), {0x03, 0}, "3"},
    // Characters of code page 437 typed as UTF-8 arrive as their byte.
    {"UUmlaut", U'ü', {0x81, 0}, "81"},
    {"SharpS", U'ß', {0xE1, 0}, "E1"},
};

// The probe shows each key it gets on row 1 as "<count> <character> <scan>".
int ShowEveryKey() {
    int count = 0;
    return testing::RunProbe([](platform::TextBuffer&) {},
                             [&count](platform::TextBuffer& buffer, KeyPress key) {
                                 char text[40];
                                 std::snprintf(text, sizeof text, "%d %02X %02X", ++count,
                                               key.character, key.scanCode);
                                 buffer.Locate(1, 1);
                                 buffer.Print(std::string(text) + "    ", false);
                                 return true;
                             });
}

std::string Shown(int count, const KeyPress& key) {
    char text[40];
    std::snprintf(text, sizeof text, "%d %02X %02X", count, key.character, key.scanCode);
    return text;
}

TEST(TermKeyboardTest, EveryKeyArrivesWithItsCodeText) {
    PtySession session(25, 80, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, ShowEveryKey);
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    int count = 0;
    for (const KeyCase& keyCase : kKeyCases) {
        SCOPED_TRACE(keyCase.name);
        EXPECT_EQ(KeyCodeText(keyCase.expected), keyCase.codeText);
        if (const auto* key = std::get_if<VTermKey>(&keyCase.typing)) {
            session.TypeKey(*key);
        } else if (const auto* character = std::get_if<char32_t>(&keyCase.typing)) {
            session.TypeCharacter(*character);
        } else {
            session.TypeBytes(std::get<std::string>(keyCase.typing));
        }
        const std::string expected = Shown(++count, keyCase.expected);
        EXPECT_TRUE(session.PumpUntil([&] { return session.RowText(0) == expected; },
                                      std::chrono::milliseconds(2000)))
            << "shown: " << session.RowText(0) << ", expected: " << expected;
        // Resynchronise the count on a missing or extra key.
        count = std::atoi(session.RowText(0).c_str());
    }
}

TEST(TermKeyboardTest, EscapeArrivesWithinAFractionOfASecond) {
    PtySession session(25, 80,
                       {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"ESCDELAY", {}}},
                       ShowEveryKey);
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    const auto typed = std::chrono::steady_clock::now();
    session.TypeKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(session.PumpUntil([&] { return session.RowText(0) == "1 1B 00"; }));
    // curses waits a whole second by default.
    EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(500));
}

// A program that reads a clock between its polls waits for the next clock
// change, here far off (the wait stops at kLongestWait, 250 ms); a key ends
// the wait as it comes.
TEST(TermKeyboardTest, AKeyEndsAWaitForTheNextClockChangeAtOnce) {
    PtySession session(25, 80, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, [] {
        int count = 0;
        return testing::RunProbe([](platform::TextBuffer&) {},
                                 [&count](platform::TextBuffer& buffer, KeyPress key) {
                                     buffer.Locate(1, 1);
                                     buffer.Print(Shown(++count, key), false);
                                     return true;
                                 },
                                 [](platform::TextBuffer&) {}, testing::ProbeClock{[] {
                                     return std::chrono::nanoseconds(std::chrono::seconds(10));
                                 }});
    });
    session.PumpUntilQuiet(std::chrono::milliseconds(300));
    const auto typed = std::chrono::steady_clock::now();
    session.TypeCharacter(U'a');
    ASSERT_TRUE(session.PumpUntil([&] { return session.RowText(0) == "1 61 00"; }));
    EXPECT_LT(std::chrono::steady_clock::now() - typed, TermKeyboard::kLongestWait);
}

TEST(TermKeyboardTest, TerminalThatHangsUpIsReportedAndEndsTheWait) {
    // The hang-up signal is ignored, so only the keyboard can notice.
    PtySession session(25, 80, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, [] {
        signal(SIGHUP, SIG_IGN);
        return ShowEveryKey();
    });
    session.PumpUntilQuiet(std::chrono::milliseconds(200));
    session.CloseSlave();
    session.CloseMaster();
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), testing::kProbeTerminalGone);
}

}  // namespace
}  // namespace horvil::term
