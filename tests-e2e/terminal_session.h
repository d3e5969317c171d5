// For the end-to-end tests: a built program on a pseudo terminal read back
// through libvterm, with the texts and colours of the emulated screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/term/pty_harness.h"
#include "program_run.h"

namespace horvil::e2e {

using term::testing::EnvironmentSetting;
using term::testing::PtySession;

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// ANSI colour numbers of the PC colours the checks name, on a terminal of 16
// colours (PC blue 1 is ANSI 4, red 4 is 1; the bright ones are 8 higher).
namespace ansi {
inline constexpr int black = 0;
inline constexpr int red = 1;
inline constexpr int green = 2;
inline constexpr int blue = 4;
inline constexpr int brightYellow = 11;
inline constexpr int brightWhite = 15;
}  // namespace ansi

// A 16-colour UTF-8 terminal with the user's folders in `home`; nothing of
// the test's own environment that would change the run (a machine named,
// Windows' variables, a monochrome request).
inline std::vector<EnvironmentSetting> UserTerminalEnvironment(const fs::path& home) {
    return {{"TERM", "xterm-256color"},       {"LC_ALL", "C.UTF-8"},
            {"HOME", home.string()},          {"XDG_STATE_HOME", std::nullopt},
            {"HORVIL_MACHINE", std::nullopt}, {"NO_COLOR", std::nullopt},
            {"ESCDELAY", std::nullopt},       {"WINDIR", std::nullopt},
            {"windir", std::nullopt},         {"Y2KXORG", std::nullopt}};
}

inline std::unique_ptr<PtySession> StartOnTerminal(
    std::vector<std::string> arguments, const std::vector<EnvironmentSetting>& environment) {
    return std::make_unique<PtySession>(kRows, kColumns, environment,
                                        [arguments] { return ExecuteProgram(arguments); });
}

// The text of `length` cells from (row, column), both 1-based as the PC
// screen counts them.
inline std::string TextAt(const PtySession& session, int row, int column, std::size_t length) {
    std::string text = session.RowText(row - 1);
    text.resize(std::max(text.size(), static_cast<std::size_t>(kColumns) * 4), ' ');
    // RowText is UTF-8: walk the characters, not the bytes.
    std::size_t start = 0;
    for (int skipped = 1; skipped < column; ++skipped) {
        do {
            ++start;
        } while ((static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
    }
    std::size_t end = start;
    for (std::size_t taken = 0; taken < length; ++taken) {
        do {
            ++end;
        } while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    }
    return text.substr(start, end - start);
}

// Whether every cell of `length` from (row, column), 1-based, has these
// ANSI colours; the first cell that does not is named in `wrong`.
inline bool CellsInColours(const PtySession& session, int row, int column, int length,
                           int foreground, int background, std::string& wrong) {
    for (int at = column; at < column + length; ++at) {
        const VTermScreenCell cell = session.CellAt(row - 1, at - 1);
        const bool indexed = VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg);
        if (!indexed || cell.fg.indexed.idx != foreground || cell.bg.indexed.idx != background) {
            wrong = "cell " + std::to_string(row) + "," + std::to_string(at) + " is " +
                    (indexed ? std::to_string(cell.fg.indexed.idx) + " on " +
                                   std::to_string(cell.bg.indexed.idx)
                             : std::string("not in indexed colours"));
            return false;
        }
    }
    return true;
}

inline std::string WholeScreen(const PtySession& session) {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
        text += session.RowText(row) + "\n";
    }
    return text;
}

}  // namespace horvil::e2e
