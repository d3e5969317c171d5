/*
 * Plays a parsed key script against the screen, driven by the program's own keyboard polls. Each
 * poll first passes the expect and wait statements that are fulfilled, then yields at most one key
 * of a key or type statement. The current step's start time is the base for waits, key delays and
 * the limit on an expect, so it moves with each finished step. ScriptKeyboard supplies the clock
 * and, when no key comes, rests until something may change. Failures leave as a thrown
 * ScriptFailure.
 */
#include "platform/headless/script_keyboard.h"

#include <algorithm>
#include <utility>

namespace horvil::headless {

namespace {

using std::chrono::microseconds;

// Whether row `row` shows `text` from column `column` on.
bool RowShowsAt(const platform::TextBuffer& screen, int row, int column,
                const std::u32string& text) {
    // Columns count from 1: three characters at column 5 end at 5 + 3 - 1 = 7. Checking the end
    // first keeps the loop below inside the row.
    if (column + static_cast<int>(text.size()) - 1 > platform::kScreenColumns) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int at = column + static_cast<int>(i);
        if (platform::Cp437ToCodePoint(screen.At(row, at).character) != text[i]) {
            return false;
        }
    }
    return true;
}

// Whether row `row` shows `text` anywhere.
bool RowShows(const platform::TextBuffer& screen, int row, const std::u32string& text) {
    for (int column = 1; column + static_cast<int>(text.size()) - 1 <= platform::kScreenColumns;
         ++column) {
        if (RowShowsAt(screen, row, column, text)) {
            return true;
        }
    }
    return false;
}

// Frame, shade and block characters of code page 437: the edges of a box.
bool IsFrameCharacter(std::uint8_t character) {
    return character >= 0xB0 && character <= 0xDF;
}

// The text the program waits at: on the cursor's row, the run of cells
// around the character before the cursor (the end of the row above when the
// cursor stands at its start) up to the frame characters on either side,
// without its outer blanks.
std::string PromptAt(const platform::TextBuffer& screen) {
    int row = screen.row();
    int column = screen.column() - 1;
    // Row 1 has no row above, so there the end of row 1 itself is taken.
    if (column < 1) {
        row = std::max(1, row - 1);
        column = platform::kScreenColumns;
    }
    const std::string cells = screen.RowBytes(row);
    auto isText = [&](int at) {
        return !IsFrameCharacter(
            static_cast<std::uint8_t>(cells[static_cast<std::size_t>(at - 1)]));
    };
    int first = column;
    while (first > 1 && isText(first - 1)) {
        --first;
    }
    int last = column;
    while (last < platform::kScreenColumns && isText(last + 1)) {
        ++last;
    }
    std::string text;
    // When the start cell is itself a frame character the text stays empty, whatever the two loops
    // found beside it.
    if (isText(column)) {
        for (int at = first; at <= last; ++at) {
            text += platform::Cp437ToUtf8(
                static_cast<std::uint8_t>(cells[static_cast<std::size_t>(at - 1)]));
        }
    }
    const std::size_t begin = text.find_first_not_of(' ');
    // Must come before the substr below, which throws when it starts at npos.
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

std::string FormatScriptFailure(const ScriptFailure& failure, const platform::TextBuffer& screen) {
    std::string out =
        failure.withoutScript
            ? failure.message
            : "Key script failed at line " + std::to_string(failure.line) + ": " + failure.message;
    out += "\nThe screen:\n";
    const std::string rule = "   +" + std::string(platform::kScreenColumns, '-') + "+\n";
    out += rule;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        std::string number = std::to_string(row);
        // Row 7 becomes " 7", which keeps the bars under the corners of the rule; the padding
        // holds for row numbers of one or two digits.
        out += std::string(2 - number.size(), ' ') + number + " |" + screen.RowText(row) + "|\n";
    }
    out += rule;
    return out;
}

ScriptPlayer::ScriptPlayer(KeyScript script) : script_(std::move(script)), scripted_(true) {}

int ScriptPlayer::CurrentLine() const {
    return Finished() ? 0 : statements()[next_].line;
}

// Advance goes first because an expect or wait may end at this very poll, and because it sets
// stepStart_, which is read below.
std::optional<platform::KeyPress> ScriptPlayer::Poll(const platform::TextBuffer& screen,
                                                     microseconds now, platform::KeyRead read) {
    Advance(screen, now);
    if (Finished()) {
        CheckUsedUp(screen, now, read);
        return std::nullopt;
    }
    const Statement& statement = statements()[next_];
    const bool pressesKeys =
        statement.kind == StatementKind::key || statement.kind == StatementKind::type;
    if (!pressesKeys || now < *stepStart_ + kKeyDelay) {
        return std::nullopt;  // an expect or wait not done, or a key not arrived yet
    }
    const platform::KeyPress key = statement.keys[nextKey_];
    // Either branch restarts the delay, so a key given at time t puts the next one, of this
    // statement or a following one, at t + kKeyDelay or later.
    if (++nextKey_ == statement.keys.size()) {
        CompleteStatement(now);
    } else {
        stepStart_ = now;
    }
    return key;
}

void ScriptPlayer::CheckUsedUp(const platform::TextBuffer& screen, microseconds now,
                               platform::KeyRead read) {
    // A program that merely polls is not stuck, so the time it has waited starts afresh.
    if (read == platform::KeyRead::polled) {
        awaitedSince_.reset();
        return;
    }
    if (!scripted_) {
        throw ScriptFailure{
            "no key script: the program waits for a key at \"" + PromptAt(screen) + "\"", 0, true};
    }
    // Already set when a statement was completed and no polled read came since; otherwise the wait
    // counts from this read.
    if (!awaitedSince_) {
        awaitedSince_ = now;
    }
    if (now - *awaitedSince_ > kWaitLimit) {
        Fail(statements().empty() ? nullptr : &statements().back(),
             "the script is used up and the program has waited for a key for 120 s "
             "of machine time");
    }
}

// A last look lets an expect met by the program's final output count as done before CheckFinished
// judges the rest.
void ScriptPlayer::CheckAtProgramEnd(const platform::TextBuffer& screen, microseconds now) {
    Advance(screen, now);
}

// Leftover waits are passed over, since nothing was missed by not waiting; the first leftover of
// another kind fails, a half-pressed key statement included.
void ScriptPlayer::CheckFinished() const {
    for (std::size_t i = next_; i < statements().size(); ++i) {
        if (statements()[i].kind != StatementKind::wait) {
            Fail(&statements()[i],
                 "the run ended before this statement was done: " + statements()[i].source);
        }
    }
}

// Runs through as many statements as are fulfilled at this moment and stops at a key or type
// statement, whose keys Poll hands out.
void ScriptPlayer::Advance(const platform::TextBuffer& screen, microseconds now) {
    if (!stepStart_) {
        stepStart_ = now;
    }
    while (!Finished()) {
        const Statement& statement = statements()[next_];
        switch (statement.kind) {
            case StatementKind::expect:
                if (ScreenShowsExpected(screen, statement)) {
                    CompleteStatement(now);
                    continue;
                }
                // Tested after the look at the screen, so a text that stands there now is accepted
                // even past the limit.
                if (now - *stepStart_ > kWaitLimit) {
                    Fail(&statement,
                         statement.source + ": the text did not come within 120 s of machine time");
                }
                return;
            case StatementKind::wait:
                if (now < *stepStart_ + statement.duration) {
                    return;
                }
                // Ends at the due time, not at now, so late polls add no drift: waits of 1 s and 2
                // s begun at 10 s end at 11 s and 13 s, both within one call at 14 s.
                CompleteStatement(*stepStart_ + statement.duration);
                continue;
            case StatementKind::key:
            case StatementKind::type:
                return;
        }
    }
}

// The moment at which time alone next matters to the current statement; a change of the screen may
// fulfil an expect sooner. RestAfter uses it to avoid sleeping past that moment.
std::optional<microseconds> ScriptPlayer::NextDue() const {
    if (Finished() || !stepStart_) {
        return std::nullopt;
    }
    const Statement& statement = statements()[next_];
    switch (statement.kind) {
        case StatementKind::expect:
            return *stepStart_ + kWaitLimit;
        case StatementKind::wait:
            return *stepStart_ + statement.duration;
        case StatementKind::key:
        case StatementKind::type:
            break;
    }
    return *stepStart_ + kKeyDelay;
}

void ScriptPlayer::CompleteStatement(microseconds at) {
    ++next_;
    nextKey_ = 0;
    stepStart_ = at;
    // The last statement done: a program that waits for a key from here on
    // waits since now.
    awaitedSince_ = at;
    // The last look was for another text, so the next expect must search all rows, not just
    // changed ones.
    checkedScreen_ = nullptr;
}

bool ScriptPlayer::ScreenShowsExpected(const platform::TextBuffer& screen,
                                       const Statement& statement) {
    const bool looked = checkedScreen_ == &screen;
    // The last look found nothing and the screen has not changed since, so the answer is still no.
    if (looked && checkedVersion_ == screen.version()) {
        return false;
    }
    if (statement.row != 0) {
        if (RowShowsAt(screen, statement.row, statement.column, statement.text)) {
            return true;
        }
    } else {
        // A text found nowhere at the last look can come only on a row that
        // has changed since.
        for (int row = 1; row <= platform::kScreenRows; ++row) {
            // TakeRow must stand first: after !looked it would be skipped on a first look, and the
            // next look would compare with stale characters.
            if ((TakeRow(screen, row) || !looked) && RowShows(screen, row, statement.text)) {
                return true;
            }
        }
    }
    checkedScreen_ = &screen;
    checkedVersion_ = screen.version();
    return false;
}

bool ScriptPlayer::TakeRow(const platform::TextBuffer& screen, int row) {
    bool changed = false;
    // Runs to the end of the row even once a difference is found, as the whole row must be kept
    // for the next comparison. Only characters count, not the other contents of a cell.
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
        std::uint8_t& kept = checkedCharacters_[CellIndex(row, column)];
        const std::uint8_t shown = screen.At(row, column).character;
        changed = changed || kept != shown;
        kept = shown;
    }
    return changed;
}

void ScriptPlayer::Fail(const Statement* statement, const std::string& problem) const {
    throw ScriptFailure{problem, statement == nullptr ? 0 : statement->line};
}

ScriptKeyboard::ScriptKeyboard(platform::CallGate& gate, ScriptPlayer& player,
                               const platform::TextBuffer& screen, Clock now, Rest rest,
                               Clock nextClockChange)
    : Keyboard(gate),
      player_(player),
      screen_(screen),
      now_(std::move(now)),
      rest_(std::move(rest)),
      nextClockChange_(std::move(nextClockChange)) {
    player_.BeginProgramStart();
}

// With now at 1000, a clock change at 5000 and a statement due at 3000, the rest is min(4000,
// 2000) = 2000 microseconds. A due time not after now is ignored, so it cannot make the rest zero
// or negative.
microseconds ScriptKeyboard::RestAfter(microseconds now, bool readClock) const {
    microseconds rest = kPollPaceRest;
    if (readClock && nextClockChange_) {
        // Replaces the usual pace, longer or shorter: a program watching the clock sees nothing
        // new before it changes. A change already past gives zero.
        rest = std::max(nextClockChange_() - now, microseconds::zero());
    }
    if (const std::optional<microseconds> due = player_.NextDue(); due && *due > now) {
        rest = std::min(rest, *due - now);
    }
    return rest;
}

std::optional<platform::KeyPress> ScriptKeyboard::DoPoll(platform::KeyRead read) {
    const bool readClock = ReadAClockSinceAsked();
    const microseconds now = now_();
    std::optional<platform::KeyPress> key = player_.Poll(screen_, now, read);
    // Resting after Poll lets NextDue speak of the statement now current; a key is returned
    // without any rest.
    if (!key && rest_) {
        rest_(RestAfter(now, readClock));
    }
    return key;
}

}  // namespace horvil::headless
