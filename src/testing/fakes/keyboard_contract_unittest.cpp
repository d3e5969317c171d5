// The keyboard fake held to the keyboards a program start on the simulated
// PC reads: the key script's keyboard of a headless run, and the empty
// keyboard of a machine that nobody watches. The same cases run against
// each, so the fake cannot drift from them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/headless/script_keyboard.h"
#include "platform/keyboard.h"
#include "platform/text_buffer.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/queued_keyboard.h"
#include "testing/sim/new_machine.h"

namespace horvil::testing {
namespace {

using platform::KeyPress;
namespace ascii = platform::ascii;
namespace scan = platform::scan;

using Keys = std::vector<KeyPress>;

// The fake with the keys in its buffer before the program polls.
class PushedKeys {
public:
    explicit PushedKeys(const Keys& keys) {
        for (const KeyPress& key : keys) {
            keyboard_.Push(key);
        }
    }
    platform::Keyboard& keyboard() { return keyboard_; }

private:
    FakeGate gate_;
    QueuedKeyboard keyboard_{gate_.gate};
};

// The fake with the keys typed one at a time while the program waits.
class FedKeys {
public:
    explicit FedKeys(const Keys& keys) {
        for (const KeyPress& key : keys) {
            keyboard_.Feed(key);
        }
    }
    platform::Keyboard& keyboard() { return keyboard_; }

private:
    FakeGate gate_;
    QueuedKeyboard keyboard_{gate_.gate};
};

// A headless run's keyboard, its key script one `key` statement of the keys,
// on virtual time (a poll costs 1 ms, as on the headless machine).
class ScriptedKeys {
public:
    explicit ScriptedKeys(const Keys& keys) : player_(ScriptOf(keys)) {
        gate_.time.SetCost(platform::CallKind::keyboardPoll, std::chrono::milliseconds{1});
    }
    platform::Keyboard& keyboard() { return keyboard_; }

private:
    static headless::KeyScript ScriptOf(const Keys& keys) {
        headless::KeyScript script;
        if (!keys.empty()) {
            headless::Statement statement;
            statement.kind = headless::StatementKind::key;
            statement.line = 1;
            statement.source = "key ...";
            statement.keys = keys;
            script.statements.push_back(statement);
        }
        return script;
    }

    FakeGate gate_;
    platform::TextBuffer screen_{gate_.gate};
    headless::ScriptPlayer player_;
    headless::ScriptKeyboard keyboard_{gate_.gate, player_, screen_,
                                       [this] { return gate_.time.Elapsed(); }};
};

// The keyboard of a simulated PC opened without a front end: nobody presses
// a key on it.
class UnwatchedMachineKeys {
public:
    explicit UnwatchedMachineKeys(const Keys& keys) {
        EXPECT_TRUE(keys.empty()) << "nobody presses keys on a machine without a front end";
    }
    platform::Keyboard& keyboard() { return machine_.pc().keyboard; }

private:
    sim::testing::NewMachine machine_;
};

// Polls like a program that waits: until `count` keys came or `polls` polls
// were made; `read` gives each poll's kind by its number.
Keys PollFor(
    platform::Keyboard& keyboard, std::size_t count, int polls = 10000,
    platform::KeyRead (*read)(int poll) = [](int) { return platform::KeyRead::awaited; }) {
    Keys keys;
    for (int poll = 0; poll < polls && keys.size() < count; ++poll) {
        if (const std::optional<KeyPress> key = keyboard.Poll(read(poll))) {
            keys.push_back(*key);
        }
    }
    return keys;
}

template <typename Subject>
class EmptyKeyboardContract : public ::testing::Test {};

using EveryKeyboard = ::testing::Types<PushedKeys, FedKeys, ScriptedKeys, UnwatchedMachineKeys>;
TYPED_TEST_SUITE(EmptyKeyboardContract, EveryKeyboard);

TYPED_TEST(EmptyKeyboardContract, GivesNothingPollAfterPoll) {
    TypeParam subject{Keys{}};
    EXPECT_EQ(PollFor(subject.keyboard(), 1, 1000), Keys{});
}

// A timed wait polls for minutes: nothing comes, and nothing stops it.
TYPED_TEST(EmptyKeyboardContract, GivesNothingToPollsOfATimedWait) {
    TypeParam subject{Keys{}};
    EXPECT_EQ(PollFor(subject.keyboard(), 1, 200000, [](int) { return platform::KeyRead::polled; }),
              Keys{});
}

template <typename Subject>
class KeyboardContract : public ::testing::Test {};

using KeyboardsWithKeys = ::testing::Types<PushedKeys, FedKeys, ScriptedKeys>;
TYPED_TEST_SUITE(KeyboardContract, KeyboardsWithKeys);

TYPED_TEST(KeyboardContract, CharacterKeysComeAsTheirCharacterWithScanCodeZero) {
    const Keys keys = {{'a', 0},
                       {'Z', 0},
                       {'7', 0},
                       {ascii::space, 0},
                       {ascii::enter, 0},
                       {ascii::escape, 0},
                       {ascii::backspace, 0},
                       {ascii::tab, 0},
                       {0xE1, 0}};
    TypeParam subject{keys};
    EXPECT_EQ(PollFor(subject.keyboard(), keys.size()), keys);
}

TYPED_TEST(KeyboardContract, ExtendedKeysComeAsZeroAndTheirScanCode) {
    const Keys keys = {{0, scan::f1},   {0, scan::f10},   {0, scan::up},     {0, scan::down},
                       {0, scan::left}, {0, scan::right}, {0, scan::pageUp}, {0, scan::pageDown},
                       {0, scan::home}, {0, scan::end}};
    TypeParam subject{keys};
    const Keys taken = PollFor(subject.keyboard(), keys.size());
    EXPECT_EQ(taken, keys);
    for (const KeyPress& key : taken) {
        EXPECT_TRUE(key.extended());
    }
}

// Whether the program waits for the key or only polls, the same keys come.
TYPED_TEST(KeyboardContract, PollsOfATimedWaitTakeTheKeysAsReadsDo) {
    const Keys keys = {{ascii::escape, 0}, {'x', 0}, {0, scan::f1}, {ascii::enter, 0}};
    TypeParam subject{keys};
    EXPECT_EQ(PollFor(subject.keyboard(), keys.size(), 10000,
                      [](int poll) {
                          return poll % 3 == 0 ? platform::KeyRead::awaited
                                               : platform::KeyRead::polled;
                      }),
              keys);
}

TYPED_TEST(KeyboardContract, EachKeyIsTakenOnceInTheOrderPressedThenNothing) {
    const Keys keys = {{'y', 0}, {0, scan::f2}, {'y', 0}, {ascii::enter, 0}};
    TypeParam subject{keys};
    EXPECT_EQ(PollFor(subject.keyboard(), keys.size()), keys);
    EXPECT_EQ(PollFor(subject.keyboard(), 1, 1000), Keys{}) << "a key taken never comes again";
}

}  // namespace
}  // namespace horvil::testing
