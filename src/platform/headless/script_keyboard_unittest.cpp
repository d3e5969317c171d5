#include "platform/headless/script_keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/fakes/stepped_time.h"

namespace horvil::headless {
namespace {

using platform::KeyPress;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

using horvil::testing::SteppedTime;

// One program start of a fake program: its screen and its keyboard.
struct ProgramStart {
    ProgramStart(platform::CallGate& gate, ScriptPlayer& player, SteppedTime& time)
        : screen(gate), keyboard(gate, player, screen, [&time] { return time.Elapsed(); }) {}
    platform::TextBuffer screen;
    ScriptKeyboard keyboard;
};

class ScriptKeyboardTest : public ::testing::Test {
protected:
    // Virtual time as the headless machine keeps it: a keyboard poll costs
    // 1 ms, a screen write 10 us; the program may also be busy without calling.
    ScriptKeyboardTest() {
        time.SetCost(platform::CallKind::keyboardPoll, milliseconds{1});
        time.SetCost(platform::CallKind::screenWrite, microseconds{10});
    }
    void Play(std::string_view scriptText) {
        const KeyScript script = ParseKeyScript(scriptText);
        ASSERT_TRUE(script.ok()) << FormatScriptErrors(script);
        start.reset();  // the keyboard refers to the player
        player = std::make_unique<ScriptPlayer>(script);
        NewProgramStart();
    }
    void NewProgramStart() {
        start.reset();
        start = std::make_unique<ProgramStart>(gate, *player, time);
    }
    void Show(int row, int column, std::string_view text) {
        start->screen.Locate(row, column);
        start->screen.Print(text, false);
    }
    // The system's key reader: empties the buffer, then polls until a key
    // comes (the script's failure ends the wait).
    KeyPress ReadKey() {
        while (start->keyboard.Poll()) {
            ++discarded;
        }
        for (;;) {
            if (auto key = start->keyboard.Poll()) {
                return *key;
            }
        }
    }
    // Polls for `span` of machine time; the keys that came.
    std::vector<KeyPress> PollFor(microseconds span,
                                  platform::KeyRead read = platform::KeyRead::awaited) {
        std::vector<KeyPress> keys;
        const auto end = time.Elapsed() + span;
        while (time.Elapsed() < end) {
            if (auto key = start->keyboard.Poll(read)) {
                keys.push_back(*key);
            }
        }
        return keys;
    }
    // Polls until the script fails; the failure, and the time is kept.
    ScriptFailure PollUntilFailure(platform::KeyRead read = platform::KeyRead::awaited) {
        try {
            for (;;) {
                start->keyboard.Poll(read);
            }
        } catch (const ScriptFailure& failure) {
            failedAt = time.Elapsed();
            return failure;
        }
    }

    // A run without a key script.
    void PlayNothing() {
        start.reset();
        player = std::make_unique<ScriptPlayer>();
        NewProgramStart();
    }

    SteppedTime time;
    platform::TickDelivery ticks;
    platform::CallGate gate{time, ticks};
    std::unique_ptr<ScriptPlayer> player;
    std::unique_ptr<ProgramStart> start;
    int discarded = 0;
    microseconds failedAt{0};
};

constexpr KeyPress kEnter{platform::ascii::enter, 0};
constexpr KeyPress Char(char c) {
    return {static_cast<std::uint8_t>(c), 0};
}

TEST_F(ScriptKeyboardTest, AKeyArrives50msAfterTheExpectedTextCame) {
    Play("expect Press Enter\nkey Enter\n");
    // Two seconds of polling before the text is shown: no key comes.
    EXPECT_TRUE(PollFor(seconds{2}).empty());
    Show(24, 30, "Press Enter to go on");
    const auto shownAt = time.Elapsed();
    EXPECT_EQ(ReadKey(), kEnter);
    // The first poll after the text (1 ms later) finds it; 50 ms after that
    // the key arrives, at a poll, each 1 ms apart.
    EXPECT_EQ(time.Elapsed(), shownAt + milliseconds{1} + milliseconds{50});
    EXPECT_EQ(discarded, 0);
    EXPECT_TRUE(player->Finished());
}

TEST_F(ScriptKeyboardTest, AKeyThatArrivesWhileTheProgramIsBusyIsLostToTheBufferEmptying) {
    Play("key x\nkey y\nkey z\n");
    EXPECT_EQ(ReadKey(), Char('x'));
    time.Advance(milliseconds{200});  // working, not polling: y arrives meanwhile
    const auto busyEnd = time.Elapsed();
    EXPECT_EQ(ReadKey(), Char('z'));
    EXPECT_EQ(discarded, 1);  // y, taken by the emptying of the buffer
    // y was taken by the first poll after the busy time; z came 50 ms later.
    EXPECT_EQ(time.Elapsed(), busyEnd + milliseconds{1} + milliseconds{50});
}

TEST_F(ScriptKeyboardTest, TypedTextArrivesAsItsCharactersEach50msAfterTheLast) {
    Play("type Ab 1\nkey F10\n");
    std::vector<KeyPress> keys;
    std::vector<microseconds> times;
    for (int i = 0; i < 5; ++i) {
        keys.push_back(ReadKey());
        times.push_back(time.Elapsed());
    }
    const std::vector<KeyPress> expected = {
        Char('A'), Char('b'), Char(' '), Char('1'), {0, platform::scan::f10}};
    EXPECT_EQ(keys, expected);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(times[i] - times[i - 1], milliseconds{50}) << "key " << i;
    }
}

struct ExpectCase {
    const char* statement;
    bool matches;
};

TEST_F(ScriptKeyboardTest, ExpectFindsTheTextAnywhereOrAtItsPosition) {
    const ExpectCase cases[] = {
        {"expect 3,11 1999", true},
        {"expect 3,10 1999", false},  // one column off
        {"expect 4,11 1999", false},  // one row off
        {"expect 3,5 Date: 1999-03-12", true},
        {"expect Date: 1999", true},
        {"expect 1999-03-12 ", true},  // the blank after it counts
        {"expect 1999-03-12  X", false},
        {"expect abcd", false},  // "ab" ends row 1, "cd" begins row 2: never one text
        {"expect ab", true},
        {"expect 1,79 ab", true},
        {"expect ┌─╖", true},
        {"expect 25,78 end", true},
        {"expect Date:  1999", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.statement);
        Play(test.statement);
        Show(1, 79, "ab");
        Show(2, 1, "cd");
        Show(3, 5, "Date: 1999-03-12");
        Show(10, 1, "\xDA\xC4\xB7");
        Show(25, 78, "end");
        start->keyboard.CheckAtProgramEnd();
        EXPECT_EQ(player->Finished(), test.matches);
    }
}

TEST_F(ScriptKeyboardTest, AnExpectLooksAgainAtEveryRowThatChangedSinceItsLastLook) {
    struct ChangeCase {
        const char* name;
        void (*show)(platform::TextBuffer& screen);
    };
    const ChangeCase cases[] = {
        {"on a row not touched before",
         [](platform::TextBuffer& screen) {
             screen.Locate(9, 30);
             screen.Print("Ready", false);
         }},
        {"on the row that keeps changing",
         [](platform::TextBuffer& screen) {
             screen.Locate(1, 12);
             screen.Print("Ready", false);
         }},
        {"completing a part shown before",
         [](platform::TextBuffer& screen) {
             screen.Locate(5, 4);
             screen.Print("dy", false);
         }},
        {"moved up by a scroll from the last row, the rest of it printed after",
         [](platform::TextBuffer& screen) {
             screen.Locate(25, 1);
             screen.Print("Rea", true);  // the bottom row's "Rea" goes to row 24
             screen.Locate(24, 4);
             screen.Print("dy", false);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Play("expect Ready\n");
        Show(5, 1, "Rea");
        Show(25, 1, "Rea");
        for (int second = 0; second < 5; ++second) {
            Show(1, 1, "10:20:3" + std::to_string(second));  // a clock row
            EXPECT_FALSE(start->keyboard.Poll());
            ASSERT_FALSE(player->Finished());
        }
        test.show(start->screen);
        EXPECT_FALSE(start->keyboard.Poll());
        EXPECT_TRUE(player->Finished());
    }
}

TEST_F(ScriptKeyboardTest, AnExpectFails120sAfterTheStatementBeforeItWasDone) {
    Play("# waits for a text that never comes\n\nkey Enter\nexpect Never shown\n");
    EXPECT_EQ(ReadKey(), kEnter);
    const auto keyTakenAt = time.Elapsed();
    const ScriptFailure failure = PollUntilFailure();
    EXPECT_EQ(failure.line, 4);
    EXPECT_NE(failure.message.find("Never shown"), std::string::npos) << failure.message;
    // Not before the limit, and at the first poll after it.
    EXPECT_GT(failedAt - keyTakenAt, seconds{120});
    EXPECT_LE(failedAt - keyTakenAt, seconds{120} + milliseconds{1});
}

TEST_F(ScriptKeyboardTest, AnExpectIsCheckedWhenTheProgramStartEnds) {
    Play("expect Goodbye\n");
    time.Advance(seconds{119});
    Show(12, 1, "Goodbye");
    start->keyboard.CheckAtProgramEnd();  // without a single poll
    EXPECT_TRUE(player->Finished());
}

TEST_F(ScriptKeyboardTest, AProgramWaitingForAKeyAfterTheScriptIsUsedUpFails) {
    Play("key a\n# nothing more\n");
    EXPECT_EQ(ReadKey(), Char('a'));
    const auto usedUpAt = time.Elapsed();
    // Polling for less than the limit is no failure.
    EXPECT_TRUE(PollFor(seconds{100}).empty());
    const ScriptFailure failure = PollUntilFailure();
    EXPECT_EQ(failure.line, 1);
    EXPECT_GT(failedAt - usedUpAt, seconds{120});
    EXPECT_LE(failedAt - usedUpAt, seconds{120} + milliseconds{1});
}

// A timed wait (a 3-minute rollover, a wait past midnight) only looks for
// Escape: polls with the script used up never fail it. A wait for a key
// after it fails 120 s after that wait began, not after the script ended.
TEST_F(ScriptKeyboardTest, AUsedUpScriptLetsATimedWaitPassAndFailsOnlyAtAKeyWait) {
    Play("key a\n");
    EXPECT_EQ(ReadKey(), Char('a'));
    EXPECT_TRUE(PollFor(seconds{250}, platform::KeyRead::polled).empty());
    const auto keyWaitFrom = time.Elapsed();
    EXPECT_TRUE(PollFor(seconds{100}).empty());
    // Another timed wait: the next key wait starts its 120 s afresh.
    EXPECT_TRUE(PollFor(seconds{30}, platform::KeyRead::polled).empty());
    const auto secondKeyWaitFrom = time.Elapsed();
    EXPECT_GT(secondKeyWaitFrom - keyWaitFrom, seconds{120});
    const ScriptFailure failure = PollUntilFailure();
    EXPECT_EQ(failure.line, 1);
    EXPECT_FALSE(failure.withoutScript);
    EXPECT_GT(failedAt - secondKeyWaitFrom, seconds{120});
    // The wait begins at its first poll, itself 1 ms of machine time.
    EXPECT_LE(failedAt - secondKeyWaitFrom, seconds{120} + milliseconds{2});
}

// An empty script is a script: its program may wait for a key 120 s, as for
// any script used up.
TEST_F(ScriptKeyboardTest, AnEmptyScriptFailsAKeyWaitAfter120s) {
    Play("# nothing\n");
    const auto from = time.Elapsed();
    const ScriptFailure failure = PollUntilFailure();
    EXPECT_FALSE(failure.withoutScript);
    EXPECT_EQ(failure.line, 0);
    EXPECT_GT(failedAt - from, seconds{120});
    EXPECT_LE(failedAt - from, seconds{120} + milliseconds{2});
}

// Without a key script the first wait for a key fails at once, naming the
// text the program shows where it waits; timed waits before it pass.
TEST_F(ScriptKeyboardTest, WithoutAScriptTheFirstKeyWaitFailsNamingItsPrompt) {
    struct Case {
        const char* name;
        std::function<void(platform::TextBuffer&)> show;
        const char* prompt;
    };
    auto at = [](int row, int column, std::string text, bool endLine = false) {
        return [=](platform::TextBuffer& screen) {
            screen.Locate(row, column);
            screen.Print(text, endLine);
        };
    };
    const Case cases[] = {
        {"a box between frame characters, other text on its row",
         [&](platform::TextBuffer& screen) {
             at(22, 1, "CMOS 23:59")(screen);
             at(22, 23, "\xBA    Press Any Key To Continue     \xBA")(screen);
             at(22, 60, "outside")(screen);
             screen.Locate(22, 58);
         },
         "Press Any Key To Continue"},
        {"a line the cursor follows", at(5, 1, "Enter new date (mm-dd-yy): "),
         "Enter new date (mm-dd-yy):"},
        {"a line ended: the row above", at(7, 3, "Is this correct? (Y or N)", true),
         "Is this correct? (Y or N)"},
        {"nothing shown", [](platform::TextBuffer&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayNothing();
        c.show(start->screen);
        EXPECT_TRUE(PollFor(seconds{300}, platform::KeyRead::polled).empty());
        c.show(start->screen);  // the cursor back where the program waits
        const auto waitFrom = time.Elapsed();
        const ScriptFailure failure = PollUntilFailure();
        EXPECT_TRUE(failure.withoutScript);
        EXPECT_EQ(failure.message, std::string("no key script: the program waits for a key at \"") +
                                       c.prompt + "\"");
        EXPECT_LE(failedAt - waitFrom, milliseconds{1});
        const std::string text = FormatScriptFailure(failure, start->screen);
        EXPECT_EQ(text.rfind(failure.message + "\nThe screen:\n", 0), 0u) << text;
    }
}

TEST_F(ScriptKeyboardTest, WaitLetsMachineTimePassBeforeTheNextKey) {
    Play("wait 2.5\nkey a\n");
    const auto firstPoll = time.Elapsed() + milliseconds{1};
    EXPECT_EQ(ReadKey(), Char('a'));
    EXPECT_EQ(time.Elapsed(), firstPoll + milliseconds{2500} + milliseconds{50});
}

TEST_F(ScriptKeyboardTest, AWaitEndsOnTimeWhileTheProgramIsBusy) {
    Play("wait 1\nkey a\nkey b\n");
    EXPECT_FALSE(start->keyboard.Poll());  // the script starts
    time.Advance(seconds{3});              // busy: the wait ends, a arrives
    EXPECT_EQ(ReadKey(), Char('b'));
    EXPECT_EQ(discarded, 1);
}

TEST_F(ScriptKeyboardTest, TheScriptGoesOnAcrossAMachineRestart) {
    Play("expect first start\nkey a\nexpect second start\nkey b\n");
    Show(1, 1, "first start");
    EXPECT_EQ(ReadKey(), Char('a'));
    start->keyboard.CheckAtProgramEnd();
    time.Advance(seconds{3});  // the warm boot
    NewProgramStart();         // a new screen and keyboard, the same player
    EXPECT_TRUE(PollFor(seconds{1}).empty());
    Show(1, 1, "second start");
    EXPECT_EQ(ReadKey(), Char('b'));
    EXPECT_TRUE(player->Finished());
}

TEST_F(ScriptKeyboardTest, ARunThatEndsBeforeTheScriptIsDoneFailsAtTheFirstStatementLeft) {
    Play("key a\nexpect Report\nkey Esc\nwait 1\n");
    EXPECT_EQ(ReadKey(), Char('a'));
    start->keyboard.CheckAtProgramEnd();
    try {
        player->CheckFinished();
        ADD_FAILURE() << "no failure";
    } catch (const ScriptFailure& failure) {
        EXPECT_EQ(failure.line, 2);
    }
    // Only a wait left: the script is done.
    Play("key a\nwait 1\n");
    EXPECT_EQ(ReadKey(), Char('a'));
    EXPECT_NO_THROW(player->CheckFinished());
}

TEST_F(ScriptKeyboardTest, TheFailureTextNamesTheLineAndShowsTheScreenFramed) {
    Play("expect x\n");
    Show(3, 5, "Date: 1999-03-12");
    const std::string text =
        FormatScriptFailure(ScriptFailure{"the text did not come", 7}, start->screen);
    EXPECT_EQ(text.rfind("Key script failed at line 7: the text did not come\n", 0), 0u) << text;
    const std::string row3 = " 3 |    Date: 1999-03-12" + std::string(80 - 4 - 16, ' ') + "|\n";
    EXPECT_NE(text.find(row3), std::string::npos) << text;
    const std::string rule = "   +" + std::string(80, '-') + "+\n";
    EXPECT_NE(text.find(rule + " 1 |"), std::string::npos);
    EXPECT_NE(text.find("25 |" + std::string(80, ' ') + "|\n" + rule), std::string::npos);
}

// On the host's time a poll costs nothing: a poll that gives no key rests
// until the script's next due moment, at most 1 ms, and the key still comes
// at the moment it is due.
TEST(ScriptKeyboardOnHostTime, APollWithoutAKeyRestsUntilTheNextKeyIsDueAtMostAMillisecond) {
    SteppedTime time;  // every call free, as on the host's time
    platform::TickDelivery ticks;
    platform::CallGate gate{time, ticks};
    platform::TextBuffer screen(gate);
    ScriptPlayer player(ParseKeyScript("key x\nkey y\n"));
    std::vector<microseconds> rests;
    ScriptKeyboard keyboard(
        gate, player, screen, [&time] { return time.Elapsed(); },
        [&](microseconds rest) {
            rests.push_back(rest);
            time.Advance(rest);
        });

    const auto pollUntilKey = [&] {
        for (int polls = 0; polls < 1000; ++polls) {
            if (auto key = keyboard.Poll()) {
                return *key;
            }
        }
        ADD_FAILURE() << "no key came";
        return KeyPress{};
    };
    EXPECT_EQ(pollUntilKey(), Char('x'));
    EXPECT_EQ(time.Elapsed(), milliseconds{50});
    EXPECT_EQ(rests, std::vector<microseconds>(50, milliseconds{1}));

    // Busy for 0.4 ms after the key: the last rest before the next key is
    // the 0.6 ms that remain, not a whole millisecond.
    rests.clear();
    time.Advance(microseconds{400});
    EXPECT_EQ(pollUntilKey(), Char('y'));
    EXPECT_EQ(time.Elapsed(), milliseconds{100});
    ASSERT_EQ(rests.size(), 50U);
    EXPECT_EQ(rests.back(), microseconds{600});

    // The script used up: each empty poll rests the whole millisecond.
    rests.clear();
    EXPECT_FALSE(keyboard.Poll(platform::KeyRead::polled));
    EXPECT_EQ(rests, std::vector<microseconds>{milliseconds{1}});
}

// A loop that reads a clock between its polls waits for the clock: each
// empty poll rests until the machine's next clock change (here every 55 ms),
// or until the next key is due when that comes first. A loop that reads none
// counts its polls and keeps the millisecond.
TEST(ScriptKeyboardOnHostTime, AfterAClockReadAPollRestsUntilTheNextClockChange) {
    SteppedTime time;
    platform::TickDelivery ticks;
    platform::CallGate gate{time, ticks};
    platform::TextBuffer screen(gate);
    ScriptPlayer player(ParseKeyScript("wait 1\nkey x\n"));
    std::vector<microseconds> rests;
    static constexpr microseconds kChange{55'000};
    ScriptKeyboard keyboard(
        gate, player, screen, [&time] { return time.Elapsed(); },
        [&](microseconds rest) {
            rests.push_back(rest);
            time.Advance(rest);
        },
        [&time] { return (time.Elapsed() / kChange + 1) * kChange; });

    std::optional<KeyPress> key;
    int polls = 0;
    while (!key && polls++ < 100) {
        gate.Enter(platform::CallKind::portAccess);  // the loop reads the chip
        key = keyboard.Poll(platform::KeyRead::polled);
    }
    ASSERT_EQ(key, Char('x'));
    // 18 rests to the clock changes up to 990 ms, 10 ms to the wait's end at
    // 1 s, 45 ms to the change at 1045 ms, 5 ms to the key's arrival.
    std::vector<microseconds> expected(18, kChange);
    for (const int rest : {10'000, 45'000, 5'000}) {
        expected.push_back(microseconds{rest});
    }
    EXPECT_EQ(rests, expected);
    EXPECT_EQ(time.Elapsed(), microseconds{1'050'000});

    rests.clear();
    EXPECT_FALSE(keyboard.Poll(platform::KeyRead::polled));  // no clock read since
    EXPECT_EQ(rests, std::vector<microseconds>{milliseconds{1}});
}

}  // namespace
}  // namespace horvil::headless
