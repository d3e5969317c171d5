/*
 * Turns the text of a key script into a list of statements: wait for a text on the screen, press
 * keys, type a text, or pause. ParseKeyScript cuts the text into lines and hands those that are
 * neither blank nor comments to a LineParser, which chooses a branch by the first word and yields
 * a statement or records an error. Parsing goes on after an error, so one run reports the problems
 * of all lines, but a script with errors keeps no statements. Characters pass from UTF-8 through
 * code points to code page 437 bytes, so one that cannot be shown or typed is refused while
 * parsing.
 */
#include "platform/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/screen.h"
#include "platform/text_buffer.h"

namespace horvil::headless {

namespace {

using platform::KeyPress;

// A key has either a character and a zero, as "enter" does, or a zero and a scan code, as "f1"
// does. The names in the table must be lower case, since KeyOfName lowers what it looks up before
// comparing.
struct NamedKey {
    std::string_view name;
    KeyPress key;
};

// The named keys; names compare without regard to case.
constexpr std::array<NamedKey, 23> kNamedKeys = {{
    {"esc", {platform::ascii::escape, 0}},
    {"enter", {platform::ascii::enter, 0}},
    {"backspace", {platform::ascii::backspace, 0}},
    {"space", {platform::ascii::space, 0}},
    {"tab", {platform::ascii::tab, 0}},
    {"f1", {0, platform::scan::f1}},
    {"f2", {0, platform::scan::f2}},
    {"f3", {0, platform::scan::f3}},
    {"f4", {0, platform::scan::f4}},
    {"f5", {0, platform::scan::f5}},
    {"f6", {0, platform::scan::f6}},
    {"f7", {0, platform::scan::f7}},
    {"f8", {0, platform::scan::f8}},
    {"f9", {0, platform::scan::f9}},
    {"f10", {0, platform::scan::f10}},
    {"up", {0, platform::scan::up}},
    {"down", {0, platform::scan::down}},
    {"left", {0, platform::scan::left}},
    {"right", {0, platform::scan::right}},
    {"pgup", {0, platform::scan::pageUp}},
    {"pgdn", {0, platform::scan::pageDown}},
    {"home", {0, platform::scan::home}},
    {"end", {0, platform::scan::end}},
}};

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastAscii = 0x7F;
constexpr int kCodePageSize = 256;
constexpr std::chrono::microseconds::rep kMicrosecondsPerSecond = 1000000;
// Six decimals reach down to one microsecond. With a seventh, the scale in ParseSeconds would fall
// to zero and the digit would be lost.
constexpr int kMaxDecimals = 6;

std::string Lowered(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, so the bytes are passed as unsigned
    // char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Decodes UTF-8; false on a malformed sequence.
bool DecodeUtf8(std::string_view text, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // Checked before the loop below, which would otherwise read past the end when the last
        // character is cut short.
        if (i + static_cast<std::size_t>(length) > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by that length. It refuses
        // sequences longer than necessary: C0h 80h decodes to 0, which is below 80h. Surrogates
        // and values above 10FFFFh are refused as well.
        constexpr std::array<char32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[static_cast<std::size_t>(length)] || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        out += cp;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The code page 437 byte that shows `cp`; a blank is 20h.
std::optional<std::uint8_t> ByteShowing(char32_t cp) {
    // The search begins at 20h and wraps round, so bytes 00h to 1Fh are tried last: step 0 tests
    // 20h, step 223 tests FFh and step 224 tests 00h. A character shown by both a low byte and a
    // later one therefore gives the later one.
    for (int i = 0; i < kCodePageSize; ++i) {
        const auto byte = static_cast<std::uint8_t>((i + kFirstPrintable) % kCodePageSize);
        if (platform::Cp437ToCodePoint(byte) == cp) {
            return byte;
        }
    }
    return std::nullopt;
}

// The key that types `cp`: a printable character of code page 437.
std::optional<KeyPress> KeyTyping(char32_t cp) {
    const auto byte = ByteShowing(cp);
    // Bytes below 20h have a picture on the screen, but as key presses they would be control
    // characters. An expect text may therefore hold characters that a type text may not.
    if (!byte || *byte < kFirstPrintable || *byte == kLastAscii) {
        return std::nullopt;
    }
    return KeyPress{*byte, 0};
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Reads "SECONDS" (digits with an optional fraction) as microseconds.
std::optional<std::chrono::microseconds> ParseSeconds(std::string_view text) {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    const auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty()) ||
        fraction.size() > static_cast<std::size_t>(kMaxDecimals) || whole.size() > 9) {
        return std::nullopt;
    }
    std::chrono::microseconds::rep micros = 0;
    for (char c : whole) {
        micros = micros * 10 + (c - '0');
    }
    micros *= kMicrosecondsPerSecond;
    std::chrono::microseconds::rep scale = kMicrosecondsPerSecond;
    for (char c : fraction) {
        scale /= 10;
        micros += (c - '0') * scale;
    }
    return std::chrono::microseconds{micros};
}

// Reads "ROW,COL"; nothing when `word` is not of that form.
std::optional<std::pair<int, int>> ParsePosition(std::string_view word) {
    const auto comma = word.find(',');
    // There must be something on both sides of the comma, so a word such as "Yes," is no position.
    if (comma == std::string_view::npos || comma == 0 || comma + 1 == word.size()) {
        return std::nullopt;
    }
    int values[2] = {0, 0};
    const std::string_view parts[2] = {word.substr(0, comma), word.substr(comma + 1)};
    for (int k = 0; k < 2; ++k) {
        if (parts[k].size() > 4) {
            values[k] = 9999;  // out of range, reported by the caller
            continue;
        }
        for (char c : parts[k]) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            values[k] = values[k] * 10 + (c - '0');
        }
    }
    return std::pair{values[0], values[1]};
}

// Parses one line of a script. Each of the private Parse functions fills the statement it is given
// and returns a description of the problem, empty on success. Parse drops the statement when there
// is a problem, so a half-filled one never reaches the caller. The source is held as a view, so
// the script text must outlive the parser.
class LineParser {
public:
    LineParser(int line, std::string_view source) : line_(line), source_(source) {}

    // The statement of a line that is neither blank nor a comment.
    std::optional<Statement> Parse(std::vector<ScriptError>& errors) {
        // The caller has already skipped blank lines. On one, `start` would be npos and substr
        // would throw.
        const auto start = source_.find_first_not_of(" \t");
        const std::string_view rest = source_.substr(start);
        // Only one blank is taken as the separator, so any further ones belong to the argument:
        // "type" followed by two blanks and an A types a blank and then the A.
        const auto end = rest.find_first_of(" \t");
        const std::string keyword = Lowered(rest.substr(0, end));
        // The argument: everything after the one separating blank.
        const std::string_view argument =
            end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        Statement statement;
        statement.line = line_;
        // Copied, so that the statement does not depend on the script text staying in memory.
        statement.source = std::string(source_);
        std::string problem;
        if (keyword == "expect") {
            statement.kind = StatementKind::expect;
            problem = ParseExpect(argument, statement);
        } else if (keyword == "key") {
            statement.kind = StatementKind::key;
            problem = ParseKeys(argument, statement);
        } else if (keyword == "type") {
            statement.kind = StatementKind::type;
            problem = ParseType(argument, statement);
        } else if (keyword == "wait") {
            statement.kind = StatementKind::wait;
            problem = ParseWait(argument, statement);
        } else {
            problem = "unknown statement " + Quoted(rest.substr(0, end)) +
                      " (expected expect, key, type or wait)";
        }
        if (!problem.empty()) {
            errors.push_back({line_, problem});
            return std::nullopt;
        }
        return statement;
    }

private:
    static std::string ParseExpect(std::string_view argument, Statement& statement) {
        std::string_view text = argument;
        const auto blank = argument.find(' ');
        const auto position = ParsePosition(argument.substr(0, blank));
        // With a position, the text begins after the blank that follows it: "3,10 Ready" looks for
        // "Ready" at row 3, column 10. Without one, the whole argument is the text, its first word
        // included.
        if (position) {
            const auto [row, column] = *position;
            if (row < 1 || row > platform::kScreenRows || column < 1 ||
                column > platform::kScreenColumns) {
                return "position " + std::string(argument.substr(0, blank)) +
                       " is off the screen (rows 1 to 25, columns 1 to 80)";
            }
            statement.row = row;
            statement.column = column;
            text =
                blank == std::string_view::npos ? std::string_view{} : argument.substr(blank + 1);
        }
        if (text.empty()) {
            return "expect needs a text to wait for";
        }
        if (!DecodeUtf8(text, statement.text)) {
            return "the text is not valid UTF-8";
        }
        for (char32_t cp : statement.text) {
            if (!ByteShowing(cp)) {
                return "the text has a character the screen cannot show (U+" + Hex(cp) + ")";
            }
        }
        // Row 0 is read as no position, which is unambiguous because accepted rows start at 1. On
        // a screen of 80 columns, a text placed at column 78 has room for 3 characters. The length
        // counts decoded characters, so an accented letter takes one column however many bytes it
        // has in UTF-8.
        const int room = statement.row == 0 ? platform::kScreenColumns
                                            : platform::kScreenColumns - statement.column + 1;
        if (static_cast<int>(statement.text.size()) > room) {
            return "the text is longer than the " + std::to_string(room) +
                   " columns it can stand in";
        }
        return {};
    }

    static std::string ParseKeys(std::string_view argument, Statement& statement) {
        std::size_t i = 0;
        while (i < argument.size()) {
            if (argument[i] == ' ' || argument[i] == '\t') {
                ++i;
                continue;
            }
            // The last name has no blank after it; min then turns npos into the end of the
            // argument.
            const auto end = std::min(argument.find_first_of(" \t", i), argument.size());
            const std::string_view name = argument.substr(i, end - i);
            const auto key = KeyOfName(name);
            if (!key) {
                return "unknown key name " + Quoted(name);
            }
            statement.keys.push_back(*key);
            i = end;
        }
        if (statement.keys.empty()) {
            return "key needs at least one key name";
        }
        return {};
    }

    // The argument is taken as it stands, blanks at either end included, and each character
    // becomes one key press in the order written.
    static std::string ParseType(std::string_view argument, Statement& statement) {
        std::u32string characters;
        if (argument.empty()) {
            return "type needs a text to type";
        }
        if (!DecodeUtf8(argument, characters)) {
            return "the text is not valid UTF-8";
        }
        for (char32_t cp : characters) {
            const auto key = KeyTyping(cp);
            if (!key) {
                return "the text has a character no key types (U+" + Hex(cp) + ")";
            }
            statement.keys.push_back(*key);
        }
        return {};
    }

    static std::string ParseWait(std::string_view argument, Statement& statement) {
        // Unlike the text of type, the number may have blanks around it. An argument of blanks
        // alone becomes an empty number, which ParseSeconds refuses.
        const auto first = argument.find_first_not_of(" \t");
        const auto last = argument.find_last_not_of(" \t");
        const std::string_view number = first == std::string_view::npos
                                            ? std::string_view{}
                                            : argument.substr(first, last - first + 1);
        const auto seconds = ParseSeconds(number);
        if (!seconds) {
            return "wait needs a number of seconds such as 5 or 0.25, not " + Quoted(number);
        }
        statement.duration = *seconds;
        return {};
    }

    static std::string Hex(char32_t cp) {
        std::ostringstream out;
        out << std::uppercase << std::hex;
        // Pads to at least four digits, as code points are usually written: E9h gives 00E9, while
        // a longer value such as 1F600 keeps all its digits.
        out.width(4);
        out.fill('0');
        out << static_cast<std::uint32_t>(cp);
        return out.str();
    }

    int line_;
    std::string_view source_;
};

}  // namespace

// The table is searched first, and only then is the name taken as a single character. That
// character is read from the name as given, so "A" and "a" are different keys although "ESC" and
// "esc" are the same.
std::optional<KeyPress> KeyOfName(std::string_view name) {
    const std::string lowered = Lowered(name);
    for (const auto& named : kNamedKeys) {
        if (named.name == lowered) {
            return named.key;
        }
    }
    std::u32string characters;
    // The size is that of the decoded text, so a letter of two or three UTF-8 bytes still counts
    // as one character.
    if (DecodeUtf8(name, characters) && characters.size() == 1) {
        return KeyTyping(characters.front());
    }
    return std::nullopt;
}

KeyScript ParseKeyScript(std::string_view text) {
    KeyScript script;
    int line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // Blank lines and comments are counted too, so the numbers in errors match those a text
        // editor shows.
        ++line;
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view source = text.substr(start, end - start);
        // Moved on before the line is examined, so that the skip below cannot repeat the same
        // line. After a last line without a newline it stands one past the size, which ends the
        // loop.
        start = end + 1;
        // Scripts with CR LF line ends are accepted; a CR left in place would become part of the
        // text of an expect or type statement.
        if (!source.empty() && source.back() == '\r') {
            source.remove_suffix(1);
        }
        const auto first = source.find_first_not_of(" \t");
        // A "#" starts a comment only as the first character that is not a blank; in "type #1" it
        // is typed.
        if (first == std::string_view::npos || source[first] == '#') {
            continue;
        }
        if (auto statement = LineParser(line, source).Parse(script.errors)) {
            script.statements.push_back(std::move(*statement));
        }
    }
    // Clearing the statements keeps a caller from running the correct lines of a script that has
    // errors in others.
    if (!script.errors.empty()) {
        script.statements.clear();
    }
    return script;
}

KeyScript ReadKeyScriptFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        KeyScript script;
        script.errors.push_back({0, "cannot read the key script " + path.string()});
        return script;
    }
    std::ostringstream content;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still returns an
    // empty text, which parses to a script without statements or errors.
    content << in.rdbuf();
    return ParseKeyScript(content.str());
}

// Each error ends in a newline, and a script without errors gives an empty text.
std::string FormatScriptErrors(const KeyScript& script) {
    std::string out;
    for (const auto& error : script.errors) {
        out += "line " + std::to_string(error.line) + ": " + error.message + "\n";
    }
    return out;
}

}  // namespace horvil::headless
