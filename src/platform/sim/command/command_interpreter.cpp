/*
 * Turns one command line into an action: a built-in command, or a program file that is searched
 * for and started. DoRun and Call enter ExecuteLine without a batch state, while a batch file's
 * line brings its own. ExecuteLine tries the built-in names first and hands what is left to
 * RunProgram, which finds the file through FindProgram and starts it by its kind. The current
 * drive and directory live in the machine's files and the variables in the shared environment, so
 * a change made by one line holds for the next. Each command reports its result as an error level.
 */
#include "platform/sim/command/command_interpreter.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/dos_path.h"
#include "platform/result.h"
#include "platform/sim/command/batch_file.h"
#include "platform/sim/command/command_copy.h"
#include "platform/sim/command/command_date_time.h"
#include "platform/sim/command/command_file_io.h"
#include "platform/sim/command/command_paths.h"
#include "platform/sim/command/command_words.h"

namespace horvil::sim {

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kInvalidDrive = "Invalid drive specified";

// Characters that end a command's name when it is one of COMMAND's own
// ("cd\", "cd..", "echo.").
constexpr std::string_view kNameDelimiters = " \t/\\.;,=+\"[]<>|";
// Characters that end a program file's name: the command tail starts here.
constexpr std::string_view kProgramNameDelimiters = " \t/;,=+\"<>|";

enum class ProgramKind { com, exe, bat };

struct ProgramExtension {
    std::string_view extension;
    ProgramKind kind;
};

// In the order DOS tries them for a name without an extension.
constexpr std::array<ProgramExtension, 3> kProgramExtensions{{
    {".COM", ProgramKind::com},
    {".EXE", ProgramKind::exe},
    {".BAT", ProgramKind::bat},
}};

// Plain ASCII ranges, so the answer does not depend on the host's locale.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "C:" alone.
bool IsDriveChange(std::string_view word) {
    return word.size() == 2 && IsLetter(word[0]) && word[1] == ':';
}

// Without a delimiter find_first_of gives npos, and the minimum makes that the whole text. A text
// that begins with a delimiter gives an empty result.
std::string_view UpToDelimiter(std::string_view text, std::string_view delimiters) {
    return text.substr(0, std::min(text.find_first_of(delimiters), text.size()));
}

// Any error of opening counts as "not there", so the search simply moves on to the next candidate.
bool FileExists(platform::Files& files, const std::string& path) {
    auto handle = files.Open(path, platform::OpenMode::input);
    if (!handle) {
        return false;
    }
    // Only opened to see it is there: the close cannot lose anything.
    platform::IgnoreResult(files.Close(handle.value()));
    return true;
}

// The extension of a program name, when it is one a program file has.
std::optional<ProgramKind> KindOf(std::string_view name) {
    // The last dot decides, and the comparison includes it: "RUN.com" is a .COM, while "RUN.TXT"
    // and "RUN." have no program kind.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    for (const auto& known : kProgramExtensions) {
        if (EqualsIgnoringCase(name.substr(dot), known.extension)) {
            return known.kind;
        }
    }
    return std::nullopt;
}

struct FoundProgram {
    AbsolutePath path;
    ProgramKind kind;
};

// The program file `name` stands for in `directory`: the name itself when it
// has an extension, else the name with each program extension in turn.
std::optional<FoundProgram> FindProgramIn(platform::Files& files, const AbsolutePath& named) {
    const std::string_view name = named.Name();
    // A word that ends in a separator or names a device such as CON cannot be a program file.
    if (name.empty() || named.trailingSeparator || named.device != platform::DosDevice::none) {
        return std::nullopt;
    }
    // A dot anywhere in the name rules out adding an extension: "RUN.TXT" is refused here and
    // "RUN.TXT.COM" is never tried.
    if (name.find('.') != std::string_view::npos) {
        const auto kind = KindOf(name);
        if (kind && FileExists(files, named.Text())) {
            return FoundProgram{named, *kind};
        }
        return std::nullopt;
    }
    for (const auto& known : kProgramExtensions) {
        // A fresh copy for each try; appending to the same path would turn "RUN.COM" into
        // "RUN.COM.EXE" on the second round.
        AbsolutePath candidate = named;
        candidate.components.back() += known.extension;
        if (FileExists(files, candidate.Text())) {
            return FoundProgram{candidate, known.kind};
        }
    }
    return std::nullopt;
}

// The program file a command word names: where the word says, then, for a
// bare name, in each directory of PATH.
std::optional<FoundProgram> FindProgram(platform::Files& files, std::string_view word,
                                        const EnvironmentBlock& environment) {
    // A word that cannot be made absolute is not yet a failure: a bare name still gets its search
    // through PATH.
    if (auto named = MakeAbsolute(files, word)) {
        if (auto found = FindProgramIn(files, named.value())) {
            return found;
        }
    }
    // A drive or directory in the word fixes the place, so PATH has no say.
    if (word.find_first_of("\\/:") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string path = environment.Get("PATH").value_or("");
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find(';', start), path.size());
        const std::string_view directory =
            TrimBlanks(std::string_view(path).substr(start, end - start));
        // Moved on before the checks below, so that their `continue` cannot repeat an entry. For
        // "C:\DOS;;C:\Y2K" start goes 0, 7, 8, 15: the empty entry at 7 is skipped, and 15 is past
        // the 14 characters and ends the loop.
        start = end + 1;
        if (directory.empty()) {
            continue;
        }
        auto inDirectory = MakeAbsolute(files, directory);
        if (!inDirectory) {
            continue;
        }
        if (auto found = FindProgramIn(files, inDirectory.value().Child(word))) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace

// The services hold references and the environment is kept by reference, so what they refer to
// must outlive the interpreter. The loader may be empty; RunProgram then answers a .EXE as a bad
// command.
SimCommandInterpreter::SimCommandInterpreter(platform::CallGate& gate, CommandServices services,
                                             EnvironmentBlock& environment, ProgramLoader loader)
    : CommandInterpreter(gate),
      services_(services),
      environment_(environment),
      loader_(std::move(loader)) {}

// A current directory that cannot be read is shown as the root, so there is a prompt even then:
// "A:\>".
std::string SimCommandInterpreter::PromptText() {
    const char drive = services_.files.CurrentDrive();
    auto directory = services_.files.CurrentDirectory(drive);
    return std::string{drive, ':'} + (directory ? directory.value() : std::string("\\")) + ">";
}

int SimCommandInterpreter::ExecuteLine(std::string_view line, BatchState* batch) {
    // Leading blanks go; trailing ones stay: they belong to a value of Set
    // and to a program's command tail.
    while (!line.empty() && IsBlank(line.front())) {
        line.remove_prefix(1);
    }
    if (line.empty() || line.front() == ':') {
        return kCommandDone;
    }
    // Cut at blanks only, so "C:\RUN" stays longer than two characters and is not taken for a
    // drive change.
    const std::string_view firstWord = UpToDelimiter(line, " \t");
    if (IsDriveChange(firstWord)) {
        return ChangeDrive(UpperCase(firstWord[0]));
    }
    // The delimiter stays at the front of `rest`: "cd.." gives "cd" and "..", "echo.Hi" gives
    // "echo" and ".Hi". A line that begins with "\" gives an empty name, matches no built-in
    // command and goes on to RunProgram. Because these names are compared before any file is
    // looked for, a DATE.COM is reached only with a path in front, as in "C:\DATE".
    const std::string_view name = UpToDelimiter(line, kNameDelimiters);
    const std::string_view rest = line.substr(name.size());
    if (EqualsIgnoringCase(name, "rem")) {
        return kCommandDone;
    }
    if (EqualsIgnoringCase(name, "echo")) {
        return RunEcho(rest, batch);
    }
    if (EqualsIgnoringCase(name, "set")) {
        return RunSet(rest);
    }
    if (EqualsIgnoringCase(name, "cd") || EqualsIgnoringCase(name, "chdir")) {
        return ChangeDirectory(rest);
    }
    if (EqualsIgnoringCase(name, "copy")) {
        return RunCopyCommand(services_.files, services_.screen, rest);
    }
    if (EqualsIgnoringCase(name, "date")) {
        return RunDateCommand(services_.interrupts, services_.keyboard, services_.screen, rest);
    }
    if (EqualsIgnoringCase(name, "time")) {
        return RunTimeCommand(services_.interrupts, services_.keyboard, services_.screen, rest);
    }
    if (EqualsIgnoringCase(name, "call")) {
        // The null batch keeps RunProgram from marking the calling batch file as ended. The blank
        // in front of `rest` is removed by the inner call.
        return ExecuteLine(rest, nullptr);
    }
    // Gets the whole line, as a program's name is cut by other delimiters: `name` has already lost
    // the ".COM" of "RUN.COM /A".
    return RunProgram(line, batch);
}

int SimCommandInterpreter::ChangeDrive(char drive) {
    if (!services_.files.ChangeDrive(drive)) {
        services_.screen.Print(kInvalidDrive, true);
        return kCommandFailed;
    }
    return kCommandDone;
}

int SimCommandInterpreter::ChangeDirectory(std::string_view arguments) {
    const std::string_view target = TrimBlanks(arguments);
    // "cd" alone and "cd D:" only show a directory. The second asks for that drive's own directory
    // and leaves the current drive as it is.
    if (target.empty() || IsDriveChange(target)) {
        const char drive =
            target.empty() ? services_.files.CurrentDrive() : UpperCase(target.front());
        auto directory = services_.files.CurrentDirectory(drive);
        if (!directory) {
            services_.screen.Print(kInvalidDrive, true);
            return kCommandFailed;
        }
        services_.screen.Print(std::string{drive, ':'} + directory.value(), true);
        return kCommandDone;
    }
    const platform::FileStatus changed = services_.files.ChangeDirectory(target);
    if (!changed) {
        services_.screen.Print(changed.error() == platform::FileError::invalidDrive
                                   ? kInvalidDrive
                                   : std::string_view("Invalid directory"),
                               true);
        return kCommandFailed;
    }
    return kCommandDone;
}

int SimCommandInterpreter::RunSet(std::string_view arguments) {
    const std::string_view assignment = TrimBlanks(arguments);
    if (assignment.empty()) {
        for (const auto& [name, value] : environment_.variables()) {
            services_.screen.Print(name + "=" + value, true);
        }
        return kCommandDone;
    }
    const std::size_t equals = assignment.find('=');
    // Both a missing "=" and an empty name are refused; "set PATH" does not show the variable.
    if (equals == std::string_view::npos || equals == 0) {
        services_.screen.Print("Syntax error", true);
        return kCommandFailed;
    }
    // DOS keeps the name in upper case and the value exactly as typed.
    const std::string name = platform::DosUpperCase(assignment.substr(0, equals));
    // Taken from the untrimmed arguments, as `assignment` has lost its trailing blanks: for " A=x
    // " the value is "x " and not "x". A single blank after "=" is thus a value, and only nothing
    // at all removes the variable.
    const std::string_view value = arguments.substr(arguments.find('=') + 1);
    if (value.empty()) {
        environment_.Unset(name);
    } else {
        environment_.Set(name, value);
    }
    return kCommandDone;
}

int SimCommandInterpreter::RunEcho(std::string_view rest, BatchState* batch) {
    // A reference, so On and Off below change the batch file's own state when there is one, and
    // otherwise the interpreter's.
    bool& echoOn = batch != nullptr ? batch->echoOn : echoOn_;
    const std::string_view word = TrimBlanks(rest);
    if (word.empty() && (rest.empty() || rest.front() != '.')) {
        services_.screen.Print(echoOn ? "ECHO is on" : "ECHO is off", true);
    } else if (EqualsIgnoringCase(word, "off")) {
        echoOn = false;
    } else if (EqualsIgnoringCase(word, "on")) {
        echoOn = true;
    } else {
        // Drops just the one character that ended the name: "echo.Hi" prints "Hi", "echo." an
        // empty line, and of two blanks before the text the second is printed. `rest` cannot be
        // empty here, since `word` is not.
        services_.screen.Print(rest.substr(1), true);
    }
    return kCommandDone;
}

int SimCommandInterpreter::RunProgram(std::string_view line, BatchState* batch) {
    // Backslash, colon and dot do not end the word, so "C:\Y2K\RUN.COM/A" splits into the full
    // path and the tail "/A".
    const std::string_view word = UpToDelimiter(line, kProgramNameDelimiters);
    const std::string_view tail = line.substr(word.size());
    const auto found =
        word.empty() ? std::nullopt : FindProgram(services_.files, word, environment_);
    if (!found) {
        services_.screen.Print(kBadCommand, true);
        return kCommandFailed;
    }
    const std::string path = found->path.Text();
    switch (found->kind) {
        case ProgramKind::com: {
            // The read may return one byte more than the limit, which is enough for RunComProgram
            // to see that the file is too big and say so.
            auto bytes = ReadFileBytes(services_.files, path, kComMaxSize);
            if (!bytes) {
                services_.screen.Print(platform::FileErrorText(bytes.error()), true);
                return kCommandFailed;
            }
            return RunComProgram(bytes.value(), tail, services_.hardware,
                                 ProgramMachine{services_.files, services_.interrupts,
                                                services_.screen, services_.keyboard});
        }
        case ProgramKind::exe:
            if (!loader_) {
                services_.screen.Print(kBadCommand, true);
                return kCommandFailed;
            }
            return loader_(ProgramStart{path, std::string(tail), environment_});
        case ProgramKind::bat:
            if (batch != nullptr) {
                // Starting a batch file from another without Call does not return to the first.
                // The flag is set before the new file runs, so it already holds when control comes
                // back.
                batch->ended = true;
            }
            return RunBatchFile(*this, path, word, tail);
    }
    // Each kind returns in its own case; this line only serves a value outside the enumeration.
    return kCommandFailed;
}

}  // namespace horvil::sim
