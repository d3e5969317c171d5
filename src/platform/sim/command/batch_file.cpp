/*
 * Runs a batch file one line at a time: the reader fetches a raw line, RunBatchFile drops leading
 * blanks and labels, the percent signs are expanded and the interpreter executes the result. The
 * file is closed again before a line is executed, so the command may replace or delete it. Between
 * lines only the reader's state, above all its byte offset, and the BatchState are carried on; the
 * interpreter gets the latter by pointer.
 */
#include "platform/sim/command/batch_file.h"

#include <cctype>

#include "platform/dos_path.h"
#include "platform/result.h"
#include "platform/sim/command/command_interpreter.h"
#include "platform/sim/command/command_words.h"

namespace horvil::sim {

namespace {

constexpr char kEndOfFile = 0x1A;  // Ctrl-Z
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kParameterCount = 10;  // %0 to %9

// Separators between a batch file's parameters.
bool IsParameterSeparator(char c) {
    return IsBlank(c) || c == ',' || c == ';' || c == '=';
}

// The typed name becomes entry 0. A run of separators counts as one, so "/C,,X" gives two
// parameters and never an empty one.
std::vector<std::string> SplitParameters(std::string_view typedName, std::string_view tail) {
    std::vector<std::string> params{std::string(typedName)};
    std::size_t index = 0;
    while (index < tail.size()) {
        while (index < tail.size() && IsParameterSeparator(tail[index])) {
            ++index;
        }
        const std::size_t start = index;
        while (index < tail.size() && !IsParameterSeparator(tail[index])) {
            ++index;
        }
        if (index > start) {
            params.emplace_back(tail.substr(start, index - start));
        }
    }
    return params;
}

}  // namespace

std::optional<std::string> BatchLineReader::NextLine() {
    if (atEnd_ || missing_) {
        return std::nullopt;
    }
    auto handle = files_.Open(path_, platform::OpenMode::input);
    if (!handle) {
        missing_ = true;
        return std::nullopt;
    }
    // Skip what earlier lines took. A read that fails leaves the file as
    // missing as one that cannot be opened.
    std::size_t skipped = 0;
    bool fileEnded = false;
    bool readFailed = false;
    // The loop copes with reads that return fewer bytes than asked for, and asking for just the
    // rest keeps it from passing offset_. If the file is now shorter than offset_, an empty chunk
    // ends the batch without calling the file missing.
    while (skipped < offset_) {
        auto chunk = files_.Read(handle.value(), offset_ - skipped);
        readFailed = !chunk;
        if (!chunk || chunk.value().empty()) {
            fileEnded = true;
            break;
        }
        skipped += chunk.value().size();
    }
    std::string line;
    bool lineEnded = false;
    while (!fileEnded && !lineEnded) {
        auto chunk = files_.Read(handle.value(), kReadChunk);
        readFailed = !chunk;
        if (!chunk || chunk.value().empty()) {
            fileEnded = true;
            break;
        }
        const std::string& bytes = chunk.value();
        const std::size_t stop = bytes.find_first_of(std::string_view("\n\x1A", 2));
        if (stop == std::string::npos) {
            line += bytes;
            continue;
        }
        // Bytes after the stop are dropped here and read again by the next call.
        line.append(bytes, 0, stop);
        if (bytes[stop] == kEndOfFile) {
            fileEnded = true;
        } else {
            lineEnded = true;
        }
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(files_.Close(handle.value()));
    if (readFailed) {
        missing_ = true;
        return std::nullopt;
    }
    // Must come before the CR is dropped, since the CR counts in the file: "cd \Y2K" with its CR
    // LF is 8 + 1 = 9 bytes.
    offset_ = skipped + line.size() + (lineEnded ? 1 : 0);
    if (fileEnded) {
        atEnd_ = true;
        // A last line without a line end is still returned; the next call then finds atEnd_ set.
        if (line.empty()) {
            return std::nullopt;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// One pass from left to right: replaced text is not scanned again, so a % inside a variable's
// value stays. A digit after % wins over a name: %1AB% is parameter 1 followed by "AB%".
std::string ExpandBatchLine(std::string_view line, const BatchState& state,
                            const EnvironmentBlock& environment) {
    std::string expanded;
    std::size_t index = 0;
    while (index < line.size()) {
        const char c = line[index];
        if (c != '%' || index + 1 >= line.size()) {
            expanded += c;
            ++index;
            continue;
        }
        const char next = line[index + 1];
        if (next == '%') {
            expanded += '%';
            index += 2;
        } else if (next >= '0' && next <= '9') {
            const auto number = static_cast<std::size_t>(next - '0');
            if (number < state.params.size() && number < kParameterCount) {
                expanded += state.params[number];
            }
            index += 2;
        } else {
            const std::size_t close = line.find('%', index + 1);
            // Without a closing % the sign is kept as text.
            if (close == std::string_view::npos) {
                expanded += c;
                ++index;
                continue;
            }
            const std::string name =
                platform::DosUpperCase(line.substr(index + 1, close - index - 1));
            expanded += environment.Get(name).value_or("");
            index = close + 1;
        }
    }
    return expanded;
}

int RunBatchFile(SimCommandInterpreter& interpreter, std::string_view path,
                 std::string_view typedName, std::string_view tail) {
    platform::Screen& screen = interpreter.services().screen;
    BatchState state;
    state.params = SplitParameters(typedName, tail);
    BatchLineReader reader(interpreter.services().files, std::string(path));
    int errorLevel = kCommandDone;
    while (!state.ended) {
        const auto raw = reader.NextLine();
        if (!raw) {
            break;
        }
        std::string_view line = *raw;
        while (!line.empty() && IsBlank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line.front() == ':') {
            continue;
        }
        // Taken before the line runs, so an "echo off" that turns echo off is itself still shown.
        bool shown = state.echoOn;
        if (line.front() == '@') {
            shown = false;
            line.remove_prefix(1);
        }
        const std::string expanded = ExpandBatchLine(line, state, interpreter.environment());
        // Printed before execution, so the prompt names the directory the line starts in.
        if (shown) {
            screen.Print(interpreter.PromptText() + expanded, true);
        }
        errorLevel = interpreter.ExecuteLine(expanded, &state);
    }
    // The error level of the lines already run is still returned.
    if (reader.missing()) {
        screen.Print("Batch file missing", true);
    }
    return errorLevel;
}

}  // namespace horvil::sim
