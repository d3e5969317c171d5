// The terminal the front end draws on, through curses: started in the state
// the screen needs (raw keys, no echo, no cursor, a short Escape delay, the
// colour pairs of the text colours) and put back when it goes, on every way
// out of the process (see terminal_restore.h). When it goes the ordinary
// way, the screen it was asked to keep is written into the terminal's normal
// screen after curses has left (see kept_screen.h).
//
// On a UTF-8 terminal that keeps its attributes while the cursor moves and
// does not wrap before the next character, the cells are written by a
// `CellWriter` through curses' cursor movement and the terminal's own
// sequences, without curses' screen update, which puts the attributes back
// to normal after every refresh: on a terminal of 8 colours the bold of the
// clock's bright yellow would be switched on and off for every digit.
// Curses still clears the screen and shows the size request.
//
// Only one terminal exists at a time; curses itself is process-wide.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/screen.h"
#include "platform/term/cell_writer.h"
#include "platform/term/colour_map.h"
#include "platform/term/terminal_restore.h"
#include "platform/text_buffer.h"

struct screen;  // the curses screen

namespace horvil::term {

// What the user has asked of the terminal through the host environment.
struct TerminalSettings {
    bool noColour = false;        // NO_COLOR is set and not empty
    bool escapeDelaySet = false;  // ESCDELAY is set: curses takes it itself
};
TerminalSettings ReadTerminalSettings();

class Terminal;

// The result of starting the terminal: the terminal, or why there is none.
using TerminalStart = platform::TextResult<std::unique_ptr<Terminal>>;

class Terminal {
public:
    // Starts curses on standard input and output. Fails, with a reason, when
    // either is not a terminal or the terminal type is unknown.
    // `ending` as ArmTerminalRestore takes it.
    static TerminalStart Start(const TerminalSettings& settings,
                               EndingSignals ending = EndingSignals::restoreAndEnd);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int rows() const;
    int columns() const;
    ColourDepth depth() const { return depth_; }
    bool unicode() const { return unicode_; }

    // Draws a screen cell at the 0-based terminal position (row, column).
    void DrawCell(int row, int column, platform::Cell cell);
    // Blanks the whole terminal in the default colours.
    void Erase();
    // Writes ASCII text at a 0-based position in the default colours.
    void DrawText(int row, int column, std::string_view text);
    // Sends what changed to the terminal.
    void Refresh();
    void Bell();

    // Messages for the user about how the terminal is shown, each once;
    // written to standard error after the terminal is put back.
    void AddNotice(std::string_view notice);
    const std::vector<std::string>& notices() const { return notices_; }

    // The screen to leave in the terminal when it goes: the cells of
    // `screen` as they stand now (a later call replaces them).
    void KeepScreen(const platform::TextBuffer& screen);
    bool keepsScreen() const { return kept_.has_value(); }

private:
    using Cells = std::array<platform::Cell, platform::kScreenRows * platform::kScreenColumns>;
    Terminal(::screen* cursesScreen, ColourDepth depth, bool unicode, bool plain);
    void WriteKeptScreen();
    // Before curses writes itself: the writer's attributes and cursor put
    // where curses believes them.
    void SettleForCurses();

    ::screen* screen_;
    ColourDepth depth_;
    bool unicode_;
    bool plain_;  // NO_COLOR: the kept screen is plain text
    std::vector<std::string> notices_;
    std::optional<Cells> kept_;
    std::optional<CellWriter> writer_;
};

}  // namespace horvil::term
