/*
 * Runs a curses session in which cells reach the terminal by one of two routes. Start checks the
 * terminal, arms the restore, opens curses and creates a CellWriter only where WritesCellsItself
 * agrees. With a writer, DrawCell bypasses the curses window, so Erase and DrawText call
 * SettleForCurses first, and Refresh either lets curses paint or just flushes stdout. Without one,
 * DrawCell and DrawText fill stdscr and Refresh sends it. The destructor ends curses, writes the
 * kept screen, disarms the restore and prints the notices, in that order.
 */
#include "platform/term/terminal.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/term/glyphs.h"
#include "platform/term/kept_screen.h"
#include "platform/term/terminal_restore.h"
#include "platform/text_buffer.h"

namespace horvil::term {

namespace {

// How long curses waits after an Escape byte before it takes it for the key itself rather than the
// start of a key sequence.
constexpr int kEscapeDelayMs = 25;

bool IsSetAndNotEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The terminal's own string for capability `name`, or nothing.
std::string CapabilityText(const char* name) {
    // Needs the description that newterm loads, so call this only between newterm and delscreen.
    const char* text = tigetstr(name);
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability;
    // both become an empty string here.
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return text;
}

// The terminal's sequences for attributes and colours.
KeptScreenSequences TerminalSequences() {
    KeptScreenSequences sequences;
    // The capability is looked up once and its text is kept in the lambda. Where it is absent, the
    // lambda gives an empty string for every colour.
    sequences.foreground = [setForeground = CapabilityText("setaf")](int colour) -> std::string {
        return setForeground.empty() ? std::string() : tiparm(setForeground.c_str(), colour);
    };
    sequences.background = [setBackground = CapabilityText("setab")](int colour) -> std::string {
        return setBackground.empty() ? std::string() : tiparm(setBackground.c_str(), colour);
    };
    sequences.bold = CapabilityText("bold");
    sequences.reverse = CapabilityText("rev");
    sequences.reset = CapabilityText("sgr0");
    return sequences;
}

// Whether the cells can be written without curses' screen update: UTF-8
// characters, a cursor address, a reset, attributes that stay while the
// cursor moves, and no wrap before the character after the last column.
bool WritesCellsItself(bool unicode) {
    // tigetflag gives 0 for an absent flag and -1 for a name that is no flag, so only a value
    // above 0 counts as present.
    return unicode && !CapabilityText("cup").empty() && !CapabilityText("sgr0").empty() &&
           tigetflag("msgr") > 0 && tigetflag("xenl") > 0;
}

// A sequence with one parameter, or nothing when the terminal has none.
std::function<std::string(int)> OneParameter(const char* name) {
    std::string text = CapabilityText(name);
    if (text.empty()) {
        // An empty function, which tests as false, not a function that returns an empty string.
        return {};
    }
    return [text](int value) -> std::string { return tiparm(text.c_str(), value); };
}

CellWriter CursesCellWriter(ColourDepth depth) {
    CellWriterOutput output;
    // putp needs a terminated string, which a string_view does not promise, hence the copy. The
    // bytes go into stdout's buffer and wait there for a flush.
    output.write = [](std::string_view bytes) { putp(std::string(bytes).c_str()); };
    // The old position -1, -1 means unknown, so curses cannot choose a movement relative to where
    // it believes the cursor is.
    output.home = [] { mvcur(-1, -1, 0, 0); };
    output.sequences = TerminalSequences();
    output.cursor.address = [address = CapabilityText("cup")](int row, int column) -> std::string {
        return tiparm(address.c_str(), row, column);
    };
    output.cursor.row = OneParameter("vpa");
    output.cursor.column = OneParameter("hpa");
    output.cursor.up = CapabilityText("cuu1");
    output.cursor.right = CapabilityText("cuf1");
    output.cursor.left = CapabilityText("cub1");
    return CellWriter(std::move(output), depth, COLS);
}

ColourDepth StartColours(bool noColour) {
    // The order matters: with noColour set, start_color is not called, and COLORS and COLOR_PAIRS
    // below have their values only after it has succeeded.
    if (noColour || !has_colors() || start_color() == ERR) {
        return ColourDepth::monochrome;
    }
    const ColourDepth depth = DepthFor(COLORS, COLOR_PAIRS, false);
    // Pair 0 is written with explicit colours too, never the terminal's own.
    const PairColours defaultPair = ColoursOfPair(0, depth);
    // init_pair cannot be relied on to change pair 0, so that pair is set here and the loop starts
    // at 1.
    assume_default_colors(defaultPair.foreground, defaultPair.background);
    for (int pair = 1; pair < PairCountOf(depth); ++pair) {
        const PairColours colours = ColoursOfPair(pair, depth);
        init_pair(static_cast<short>(pair), static_cast<short>(colours.foreground),
                  static_cast<short>(colours.background));
    }
    return depth;
}

}  // namespace

TerminalSettings ReadTerminalSettings() {
    TerminalSettings settings;
    settings.noColour = IsSetAndNotEmpty("NO_COLOR");
    // Here an empty value counts as set, unlike NO_COLOR above.
    settings.escapeDelaySet = std::getenv("ESCDELAY") != nullptr;
    return settings;
}

TerminalStart Terminal::Start(const TerminalSettings& settings, EndingSignals ending) {
    // Must come before newterm, because curses takes the character encoding from the locale;
    // LocaleIsUtf8 is also asked only after it.
    std::setlocale(LC_ALL, "");
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return platform::ErrorText("standard input and output are not a terminal");
    }
    // Read before newterm changes the modes, so these are the settings the user had.
    termios saved{};
    if (tcgetattr(STDOUT_FILENO, &saved) != 0) {
        return platform::ErrorText("the terminal's settings cannot be read");
    }
    // Installed before curses starts, so that curses leaves these signals to us.
    ArmTerminalRestore(STDOUT_FILENO, saved, ending);
    SCREEN* cursesScreen = newterm(nullptr, stdout, stdin);
    if (cursesScreen == nullptr) {
        // No Terminal exists on this path, so no destructor would take the handlers away.
        DisarmTerminalRestore();
        const char* type = std::getenv("TERM");
        return platform::ErrorText(std::string("the terminal type \"") + (type ? type : "") +
                                   "\" is not known");
    }
    // The capabilities can be read only now that newterm has succeeded. Until this call the reset
    // bytes are empty, and a restore puts back only the terminal settings.
    SetTerminalResetBytes(CapabilityText("rmcup") + CapabilityText("sgr0") +
                          CapabilityText("cnorm") + CapabilityText("rmkx"));
    // Control-C and the like now arrive as input bytes instead of raising signals.
    raw();
    noecho();
    // Enter stays a carriage return and is not turned into a newline.
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    curs_set(0);
    if (!settings.escapeDelaySet) {
        set_escdelay(kEscapeDelayMs);
    }
    const ColourDepth depth = StartColours(settings.noColour);
    const bool unicode = LocaleIsUtf8();
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Terminal> terminal(
        new Terminal(cursesScreen, depth, unicode, settings.noColour));
    if (WritesCellsItself(unicode)) {
        terminal->writer_.emplace(CursesCellWriter(depth));
    }
    if (!unicode) {
        terminal->AddNotice(
            "The locale is not UTF-8, so box characters are drawn approximately; set a UTF-8 "
            "locale for exact box characters.");
    }
    return terminal;
}

Terminal::Terminal(::screen* cursesScreen, ColourDepth depth, bool unicode, bool plain)
    : screen_(cursesScreen), depth_(depth), unicode_(unicode), plain_(plain) {}

Terminal::~Terminal() {
    // The writer may have left the cursor and attributes where curses does not expect them, so
    // they are settled before endwin writes its own sequences.
    if (writer_) {
        SettleForCurses();
    }
    endwin();
    // After curses has left its screen, while the terminal's description is
    // still at hand.
    WriteKeptScreen();
    delscreen(screen_);
    // Disarmed only after the kept screen is out, so a handled signal during the steps above still
    // finds the restore armed.
    DisarmTerminalRestore();
    for (const std::string& notice : notices_) {
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
}

int Terminal::rows() const {
    return LINES;
}
int Terminal::columns() const {
    return COLS;
}

void Terminal::SettleForCurses() {
    writer_->Settle(CellLook{});
}

void Terminal::DrawCell(int row, int column, platform::Cell cell) {
    if (writer_) {
        writer_->Put(row, column, cell);
        return;
    }
    // From here on the cell goes into the curses window and shows at the next Refresh.
    const CellLook look = LookOf(cell.attribute, depth_);
    const attr_t attributes =
        (look.bold ? A_BOLD : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL);
    if (unicode_) {
        const wchar_t text[2] = {static_cast<wchar_t>(platform::Cp437ToCodePoint(cell.character)),
                                 L'\0'};
        cchar_t wide{};
        // The colour pair is an argument of its own here; the narrow path below has to merge it
        // into the character's bits.
        setcchar(&wide, text, attributes, static_cast<short>(look.pair), nullptr);
        // The bottom-right cell reports ERR although it is drawn.
        mvwadd_wch(stdscr, row, column, &wide);
        return;
    }
    const NarrowGlyph glyph = NarrowGlyphOf(cell.character);
    const chtype character =
        glyph.acsKey != 0 ? NCURSES_ACS(glyph.acsKey) : static_cast<unsigned char>(glyph.ascii);
    mvwaddch(stdscr, row, column, character | attributes | COLOR_PAIR(look.pair));
}

void Terminal::Erase() {
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    if (writer_) {
        // Curses clears the terminal at once; the cells come after it.
        SettleForCurses();
        // Curses does not know of the cells the writer has put out, so by its own record there may
        // be nothing to blank. clearok makes the next refresh clear the terminal regardless.
        clearok(stdscr, TRUE);
        wrefresh(stdscr);
        // COLS may have changed since the writer was made.
        writer_->SetColumns(COLS);
    }
}

void Terminal::DrawText(int row, int column, std::string_view text) {
    if (writer_) {
        SettleForCurses();
    }
    wattrset(stdscr, A_NORMAL);
    // The length is passed along, so the text needs no terminator.
    mvwaddnstr(stdscr, row, column, text.data(), static_cast<int>(text.size()));
}

void Terminal::Refresh() {
    if (!writer_) {
        wrefresh(stdscr);
        return;
    }
    // The window is touched when something was drawn through curses, such as by DrawText. That
    // refresh moves the cursor and sets attributes behind the writer's back, hence Forget.
    if (is_wintouched(stdscr)) {
        wrefresh(stdscr);
        writer_->Forget();
        return;
    }
    // Nothing of curses' own to show: what the writer has put into the
    // output goes out.
    std::fflush(stdout);
}

void Terminal::Bell() {
    beep();
}

void Terminal::KeepScreen(const platform::TextBuffer& screen) {
    Cells cells;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        for (int column = 1; column <= platform::kScreenColumns; ++column) {
            // Rows and columns count from 1 and the array from 0: row 25, column 80 goes to 24 *
            // 80 + 79 = 1999, the last cell.
            cells[static_cast<std::size_t>((row - 1) * platform::kScreenColumns + column - 1)] =
                screen.At(row, column);
        }
    }
    kept_ = cells;
}

void Terminal::WriteKeptScreen() {
    if (!kept_) {
        return;
    }
    const KeptScreenSequences sequences = TerminalSequences();
    KeptScreenLook look;
    // A terminal without colour sequences gets plain text, as NO_COLOR asks.
    look.plain = plain_ || sequences.reset.empty();
    look.depth = depth_;
    look.unicode = unicode_;
    look.columns = COLS;
    const std::string bytes = KeptScreenBytes(*kept_, look, sequences);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // Flushed here so that the screen comes out before the notices, which go to stderr.
    std::fflush(stdout);
}

void Terminal::AddNotice(std::string_view notice) {
    // Notices keep the order in which they were first added; an equal text is dropped.
    if (std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) {
        notices_.emplace_back(notice);
    }
}

}  // namespace horvil::term
