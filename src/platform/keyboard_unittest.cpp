// The break taken at a keyboard poll: the handler called instead of a key,
// once at a time; a break no handler takes; the repeated break that stops.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/program_end.h"
#include "testing/fakes/fake_gate.h"

namespace horvil::platform {
namespace {

class ListKeyboard final : public Keyboard {
public:
    using Keyboard::Keyboard;
    std::deque<std::optional<KeyPress>> keys;

protected:
    // A scripted empty entry and a list that has run out both read as no key; what the poll is for
    // makes no difference.
    std::optional<KeyPress> DoPoll(KeyRead) override {
        if (keys.empty()) {
            return std::nullopt;
        }
        auto key = keys.front();
        keys.pop_front();
        return key;
    }
};

class ListedWatch final : public BreakWatch {
public:
    std::deque<BreakKind> kinds;
    // Counts the break key before looking at the list, so the count goes on after the verdicts run
    // out. From then on the answer is none, and a Ctrl-C reads as its key.
    BreakKind Check(bool breakKey) override {
        breakKeys += breakKey ? 1 : 0;
        if (kinds.empty()) {
            return BreakKind::none;
        }
        const BreakKind kind = kinds.front();
        kinds.pop_front();
        return kind;
    }
    int breakKeys = 0;
};

// Thrown by the test handlers to leave without returning; its own type keeps it apart from
// ProgramStop in EXPECT_THROW.
struct Ended {};

constexpr KeyPress kControlC{ascii::controlC, 0x2E};
constexpr KeyPress kControlBreak{0, 0};
constexpr KeyPress kLetter{'a', 0x1E};

class KeyboardBreakTest : public ::testing::Test {
protected:
    testing::FakeGate gate;
    ListKeyboard keyboard{gate.gate};
};

TEST_F(KeyboardBreakTest, CtrlCAndCtrlBreakCallTheHandlerAndOtherKeysDoNot) {
    int calls = 0;
    keyboard.SetBreakHandler([&] {
        ++calls;
        throw Ended{};
    });
    keyboard.keys = {kLetter, kControlC, kControlBreak};
    EXPECT_EQ(keyboard.Poll(), kLetter);
    EXPECT_THROW(keyboard.Poll(), Ended);
    // Needs the flag cleared while the first throw unwound through HandlingBreak; were it still
    // set, this poll would return the key and the handler would not run.
    EXPECT_THROW(keyboard.Poll(), Ended);
    EXPECT_EQ(calls, 2);
}

TEST_F(KeyboardBreakTest, ABreakDuringTheHandlerOrWithoutOneReadsAsItsKey) {
    std::optional<KeyPress> inside;
    keyboard.SetBreakHandler([&] {
        // The handler is already running, so this nested poll skips it and hands back the second
        // Ctrl-C.
        inside = keyboard.Poll();
        throw Ended{};
    });
    keyboard.keys = {kControlC, kControlC};
    EXPECT_THROW(keyboard.Poll(), Ended);
    EXPECT_EQ(inside, kControlC);
    keyboard.ClearBreakHandler();
    keyboard.keys = {kControlC};
    EXPECT_EQ(keyboard.Poll(), kControlC);
}

TEST_F(KeyboardBreakTest, BreaksWithoutAKeyThatNoHandlerTakesEndEveryWait) {
    ListedWatch watch;
    keyboard.SetBreakWatch(&watch);
    // One verdict for each expected read. The count of declined breaks runs from 0 to 5, and its
    // remainder by 4 picks the answer: 0 and 4 give Escape, 2 gives Enter, 1, 3 and 5 give
    // nothing.
    watch.kinds.assign(6, BreakKind::once);
    const std::optional<KeyPress> escape = KeyPress{ascii::escape, 0};
    const std::optional<KeyPress> enter = KeyPress{ascii::enter, 0};
    const std::vector<std::optional<KeyPress>> expected = {
        escape, std::nullopt, enter, std::nullopt, escape, std::nullopt};
    for (const auto& key : expected) {
        EXPECT_EQ(keyboard.Poll(), key);
    }
    EXPECT_EQ(watch.breakKeys, 0);
}

TEST_F(KeyboardBreakTest, TheWatchDecidesAndARepeatedBreakStops) {
    ListedWatch watch;
    keyboard.SetBreakWatch(&watch);
    int calls = 0;
    keyboard.SetBreakHandler([&] {
        ++calls;
        throw Ended{};
    });
    // The watch says no break for a Ctrl-C: it reads as its key.
    watch.kinds = {BreakKind::none, BreakKind::repeated};
    keyboard.keys = {kControlC, kControlC};
    EXPECT_EQ(keyboard.Poll(), kControlC);
    EXPECT_THROW(keyboard.Poll(), ProgramStop);
    // A repeated break throws before the handler is considered.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(watch.breakKeys, 2);
}

}  // namespace
}  // namespace horvil::platform
