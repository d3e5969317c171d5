// The keyboard of a headless run: a key script plays the part of the person
// at the machine.
//
// A `ScriptPlayer` holds the script and how far it has got; it outlives the
// program starts (a machine restart makes a new program start and a new
// keyboard, and the same script goes on). A `ScriptKeyboard` is the keyboard
// of one program start: it hands the player's keys to the program and lets
// the player look at the screen each time the program polls.
//
// How the script plays, on the machine's time:
// - each key arrives 50 ms after the statement (or the key) before it is
//   done and goes into the keyboard buffer, where the program's next poll
//   takes it; a `key` or `type` statement is done when the program has taken
//   its last key. A program that empties the buffer before it waits for a
//   key takes (and discards) a key that arrived too early, as on the real
//   machine. Keys arrive only while a program polls: a key due while the
//   machine restarts is taken by the new program start's first poll;
// - an `expect` is checked at every poll and when the program start ends; it
//   fails when its text has not come within 120 s;
// - a `wait` lets its time pass, the keyboard giving nothing meanwhile;
// - a program that waits for a key (an awaited read) for 120 s with the
//   script used up waits for a key that never comes: the script fails. Polls
//   during a timed wait, which only let a key stop the wait, never fail it:
//   the wait ends by itself;
// - a run without any key script fails at its first awaited read, naming the
//   prompt the program waits at: the text around the cursor, between the
//   frame characters of its box.
// A failure is a `ScriptFailure` thrown from the poll (or the end-of-start
// check); only the program loader catches it.
//
// On the host's time a program's wait loop would spin: a poll that gives no
// key therefore rests until the script's next due moment (a key's arrival,
// a wait's end, an expect's limit) or, sooner, until the program can see
// something new:
// - after a pass that read a clock (a call to the machine's ports,
//   interrupts or memory), until the next moment one of the machine's clocks
//   moves on (`nextClockChange`): the program sees every change of its
//   clocks, as on virtual time, and sleeps in between;
// - after a pass that read none, whose loop counts its own polls, or without
//   `nextClockChange`, 1 ms of machine time, the poll's price on virtual
//   time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/headless/key_script.h"
#include "platform/keyboard.h"
#include "platform/text_buffer.h"

namespace horvil::headless {

// How long a key takes to arrive after the statement before it is done.
inline constexpr std::chrono::milliseconds kKeyDelay{50};
// How long an expect (or a program waiting for a key the script no longer
// has) may wait.
inline constexpr std::chrono::seconds kWaitLimit{120};
// The rest of a poll that gives no key in a loop paced by its polls (on the
// host's time).
inline constexpr std::chrono::milliseconds kPollPaceRest{1};

// A key script that failed. Not a std::exception on purpose: the system's
// own handling of unexpected failures must never take it for one of its own;
// it passes through the system to the program loader, like a program end.
struct ScriptFailure {
    std::string message;  // what went wrong, without the line number
    int line = 0;         // the statement's line; 0 when the script is empty
    // There was no key script at all: the message is the whole report and
    // names no line.
    bool withoutScript = false;
};

// The text the program loader prints to standard error: the failure and the
// screen as it stands, each row numbered and framed so that blanks show.
std::string FormatScriptFailure(const ScriptFailure& failure, const platform::TextBuffer& screen);

// The script and its progress, shared by the keyboards of all program starts.
class ScriptPlayer {
public:
    // A run without a key script: nobody gives a key.
    ScriptPlayer() = default;
    explicit ScriptPlayer(KeyScript script);

    // The program polls at machine time `now`: the script advances, and the
    // key in the buffer (if any) is taken.
    std::optional<platform::KeyPress> Poll(const platform::TextBuffer& screen,
                                           std::chrono::microseconds now,
                                           platform::KeyRead read = platform::KeyRead::awaited);
    // The program start ends: expects that the screen now shows are done.
    void CheckAtProgramEnd(const platform::TextBuffer& screen, std::chrono::microseconds now);
    // A new program start: the screen is another one.
    void BeginProgramStart() { checkedScreen_ = nullptr; }
    // After the last program start: fails when the script has statements
    // the run never reached (a wait aside).
    void CheckFinished() const;

    bool Finished() const { return next_ == statements().size(); }
    // The machine time at which the statement being played next falls due
    // (its key arrives, its wait ends, its expect reaches the limit); nothing
    // when the script is done or its step has not begun.
    std::optional<std::chrono::microseconds> NextDue() const;
    // The line of the statement being played; 0 when the script is done.
    int CurrentLine() const;

private:
    const std::vector<Statement>& statements() const { return script_.statements; }
    // Plays the expects and waits that are done by `now`, up to the next key
    // statement or the first that is not done yet.
    void Advance(const platform::TextBuffer& screen, std::chrono::microseconds now);
    // The statement is done at `at`: the next one starts.
    void CompleteStatement(std::chrono::microseconds at);
    bool ScreenShowsExpected(const platform::TextBuffer& screen, const Statement& statement);
    // Copies row `row`'s characters into `checkedCharacters_`; whether they
    // differ from the copy there.
    bool TakeRow(const platform::TextBuffer& screen, int row);
    static std::size_t CellIndex(int row, int column) {
        return static_cast<std::size_t>((row - 1) * platform::kScreenColumns + (column - 1));
    }
    [[noreturn]] void Fail(const Statement* statement, const std::string& problem) const;

    // The script used up: an awaited read fails after the wait limit, or at
    // once without a script.
    void CheckUsedUp(const platform::TextBuffer& screen, std::chrono::microseconds now,
                     platform::KeyRead read);

    KeyScript script_;
    bool scripted_ = false;    // a script was given (it may be empty)
    std::size_t next_ = 0;     // the statement being played
    std::size_t nextKey_ = 0;  // of a key or type statement, the key being pressed
    // When the step being played began (the step before it was done); set
    // at the first look at the clock when unknown.
    std::optional<std::chrono::microseconds> stepStart_;
    // With the script used up: when the program's current wait for a key
    // began (the end of the script, or its first awaited read after a timed
    // wait); nothing while it only polls during a timed wait.
    std::optional<std::chrono::microseconds> awaitedSince_;
    // The screen, its version and its characters last found without the
    // expected text: the text is looked for again only when the screen has
    // changed, and only on the rows that changed.
    const platform::TextBuffer* checkedScreen_ = nullptr;
    std::uint64_t checkedVersion_ = 0;
    std::array<std::uint8_t, platform::kScreenRows * platform::kScreenColumns> checkedCharacters_{};
};

// The keyboard of one program start.
class ScriptKeyboard final : public platform::Keyboard {
public:
    using Clock = std::function<std::chrono::microseconds()>;
    // Lets machine time pass while the program waits for a key.
    using Rest = std::function<void(std::chrono::microseconds)>;

    // `now` gives the machine's time, which keeps running across program
    // starts; on virtual time each poll costs 1 ms of it. `rest`, given on
    // the host's time, is called after a poll that gives no key;
    // `nextClockChange` gives the machine time at which one of the machine's
    // clocks next moves on.
    ScriptKeyboard(platform::CallGate& gate, ScriptPlayer& player,
                   const platform::TextBuffer& screen, Clock now, Rest rest = {},
                   Clock nextClockChange = {});

    // The program start is ending (a program end or a restart).
    void CheckAtProgramEnd() { player_.CheckAtProgramEnd(screen_, now_()); }

protected:
    std::optional<platform::KeyPress> DoPoll(platform::KeyRead read) override;

private:
    // The rest after a poll at `now` that gave no key.
    std::chrono::microseconds RestAfter(std::chrono::microseconds now, bool readClock) const;

    ScriptPlayer& player_;
    const platform::TextBuffer& screen_;
    Clock now_;
    Rest rest_;
    Clock nextClockChange_;
};

}  // namespace horvil::headless
