// A key script: the statements that drive a run without a person at the
// keyboard, read from a UTF-8 text file.
//
// One statement a line; blank lines are ignored and a line whose first
// non-blank character is "#" is a comment (a "#" further on is text, so
// `type a#b` and `key #` mean what they say). Keywords and key names are read
// without regard to case:
//
//   expect TEXT          wait until TEXT stands somewhere on the screen
//   expect ROW,COL TEXT  wait until TEXT stands at that row and column
//   key NAME...          press keys: Esc Enter Backspace Space Tab F1..F10 Up
//                        Down Left Right PgUp PgDn Home End, or one character
//   type TEXT            type the characters of TEXT
//   wait SECONDS         let machine time pass (decimals allowed)
//
// TEXT runs to the end of the line as written: only the one blank that
// separates it from the keyword (or the position) is dropped, the rest, inner
// and trailing blanks included, is part of it. A word of the form N,N after
// `expect` is always a position.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace horvil::headless {

enum class StatementKind : std::uint8_t { expect, key, type, wait };

struct Statement {
    StatementKind kind = StatementKind::expect;
    int line = 0;                           // line number in the script, from 1
    std::string source;                     // the line as written, for messages
    std::u32string text;                    // expect: the characters to find
    int row = 0;                            // expect: 0 when anywhere on the screen
    int column = 0;                         // expect: 0 when anywhere on the screen
    std::vector<platform::KeyPress> keys;   // key and type: the keys in order
    std::chrono::microseconds duration{0};  // wait
};

struct ScriptError {
    int line = 0;
    std::string message;
    friend bool operator==(const ScriptError&, const ScriptError&) = default;
};

// The statements of a script, or every error found in it (then no
// statements).
struct KeyScript {
    std::vector<Statement> statements;
    std::vector<ScriptError> errors;
    bool ok() const { return errors.empty(); }
};

// Reads the statements of a script text.
KeyScript ParseKeyScript(std::string_view text);

// Reads a script file; an unreadable file gives one error at line 0.
KeyScript ReadKeyScriptFile(const std::filesystem::path& path);

// "line 12: unknown key name \"Ctrl\"" for each error, one a line.
std::string FormatScriptErrors(const KeyScript& script);

// The key a key name (or a single character) stands for; nothing when the
// name is unknown.
std::optional<platform::KeyPress> KeyOfName(std::string_view name);

}  // namespace horvil::headless
