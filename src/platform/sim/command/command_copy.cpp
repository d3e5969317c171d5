/*
 * Checks the arguments of a Copy command, works out the full source and target paths, and only
 * then lets CopyFileBytes move the data. The steps build on each other: words, source, target,
 * folder, sameness, copy; the first that fails prints its reason and ends the command. Mistakes in
 * the parameters print the reason alone, while failures about the files go through Fail, which
 * adds the count line.
 */
#include "platform/sim/command/command_copy.h"

#include <array>
#include <string>
#include <vector>

#include "platform/sim/command/command_file_io.h"
#include "platform/sim/command/command_paths.h"
#include "platform/sim/command/command_words.h"

namespace horvil::sim {

namespace {

constexpr std::string_view kOneCopied = "        1 file(s) copied";
constexpr std::string_view kNoneCopied = "        0 file(s) copied";
constexpr std::array<std::string_view, 5> kKnownSwitches{"/A", "/B", "/V", "/Y", "/-Y"};

bool IsKnownSwitch(std::string_view word) {
    for (std::string_view known : kKnownSwitches) {
        if (EqualsIgnoringCase(word, known)) {
            return true;
        }
    }
    return false;
}

// An invalid name counts as not found for a source, as no file can have it. For a target the same
// error is shown as itself.
bool MeansNotFound(platform::FileError error) {
    return error == platform::FileError::fileNotFound ||
           error == platform::FileError::pathNotFound || error == platform::FileError::invalidName;
}

int Fail(platform::Screen& screen, std::string_view reason) {
    screen.Print(reason, true);
    screen.Print(kNoneCopied, true);
    return kCopyFailed;
}

int FailSource(platform::Screen& screen, platform::FileError error, std::string_view name) {
    if (MeansNotFound(error)) {
        return Fail(screen, "File not found - " + std::string(name));
    }
    return Fail(screen, platform::FileErrorText(error));
}

}  // namespace

int RunCopyCommand(platform::Files& files, platform::Screen& screen, std::string_view arguments) {
    std::vector<std::string_view> names;
    for (std::string_view word : SplitWords(arguments)) {
        // A switch may stand anywhere among the names, and an unknown one ends the command before
        // any name is looked at.
        if (word.front() != '/') {
            names.push_back(word);
        } else if (!IsKnownSwitch(word)) {
            screen.Print("Invalid switch - " + std::string(word), true);
            return kCopyFailed;
        }
    }
    if (names.empty()) {
        screen.Print("Required parameter missing", true);
        return kCopyFailed;
    }
    if (names.size() > 2) {
        screen.Print("Too many parameters - " + std::string(names[2]), true);
        return kCopyFailed;
    }

    auto source = MakeAbsolute(files, names[0]);
    if (!source) {
        return FailSource(screen, source.error(), names[0]);
    }
    // A root or a name ending in a separator cannot be a file. Past this point the source has a
    // last component, which Name() supplies for a folder target.
    if (source.value().components.empty() || source.value().trailingSeparator) {
        return Fail(screen, "File not found - " + std::string(names[0]));
    }
    const platform::FileResult<bool> sourceIsFolder = IsDirectory(files, source.value());
    if (!sourceIsFolder) {
        return Fail(screen, platform::FileErrorText(sourceIsFolder.error()));
    }
    if (sourceIsFolder.value()) {
        return Fail(screen, "File not found - " + std::string(names[0]));
    }
    auto target = MakeAbsolute(files, names.size() == 2 ? names[1] : std::string_view("."));
    if (!target) {
        return Fail(screen, platform::FileErrorText(target.error()));
    }
    // A closing separator settles the question without a look at the disk; if that folder does not
    // exist, the copy itself reports it.
    bool intoFolder = target.value().trailingSeparator;
    if (!intoFolder) {
        const platform::FileResult<bool> folder = IsDirectory(files, target.value());
        if (!folder) {
            return Fail(screen, platform::FileErrorText(folder.error()));
        }
        intoFolder = folder.value();
    }
    if (intoFolder) {
        target = target.value().Child(source.value().Name());
    }
    // Compared only after the folder step, so that "Copy X" and "Copy X ." in the source's own
    // folder are caught too.
    if (SamePath(source.value(), target.value())) {
        return Fail(screen, "File cannot be copied onto itself");
    }

    // Tells whose error came back. Before the source is open, the message names the source;
    // afterwards the error's own text is shown, as for a full disk.
    bool sourceOpened = false;
    const platform::FileStatus copied =
        CopyFileBytes(files, source.value().Text(), target.value().Text(), sourceOpened);
    if (!copied) {
        return sourceOpened ? Fail(screen, platform::FileErrorText(copied.error()))
                            : FailSource(screen, copied.error(), names[0]);
    }
    screen.Print(kOneCopied, true);
    return kCopyDone;
}

}  // namespace horvil::sim
