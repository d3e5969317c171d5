#include "records/report_storage.h"

#include <optional>
#include <string>
#include <vector>

#include "options/working_location.h"
#include "platform/result.h"
#include "records/report.h"
#include "records/results_database.h"
#include "records/transfer_file.h"
#include "run/unexpected_failure.h"
#include "screen/banners.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/line_editor.h"
#include "screen/read_key.h"
#include "screen/screen_text.h"
#include "y2k/finish.h"

namespace horvil {

namespace {

namespace colour = platform::colour;

constexpr int kLetters = 26;
constexpr char kFirstLetter = 'a';
constexpr std::string_view kNamePrefix = "Y2Kat";
constexpr std::string_view kNameSuffix = ".Rpt";
// The very first name is looked for in this spelling; the file system does
// not tell the two apart.
constexpr std::string_view kFirstNameSuffix = ".rpt";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kBackslash = '\\';
constexpr std::string_view kKeyLine = "Esc - Abort    F2 - Retry    F3 - Change";

// The new drive and path field.
constexpr int kPathRow = 11;
constexpr int kPathColumn = 14;
constexpr int kPathMinimum = 2;
constexpr int kPathMaximum = 64;

// The red box of a data location where the report cannot be stored: one
// that is not there, or (`readOnly`) one where no file may be created.
void ShowMissingDriveBox(Run& run, const std::string& copy, bool readOnly) {
    run.pc.screen.SetColour(colour::brightWhite, colour::red);
    DrawFrame(run.pc, 8, 15, 66, 16);
    CentreText(run.pc, 9, "The mapped drive and path specified");
    CentreText(run.pc, 11, "\"" + copy + (readOnly ? "\" is read-only." : "\" does not exist."));
    CentreText(run.pc, 13, "Save test results to a different location?");
    CentreText(run.pc, 15, kKeyLine);
}

// Redraws the same text at the same place in dark grey, so the keys look inactive while another
// box is waiting.
void DimKeyLine(Run& run) {
    run.pc.screen.SetColour(colour::darkGrey, colour::red);
    CentreText(run.pc, 15, kKeyLine);
}

// Any key will do and its value is dropped; the retry itself happens when the caller's loop comes
// round to its check again.
void WaitForRetry(Run& run, const std::string& copy) {
    DimKeyLine(run);
    run.pc.screen.SetColour(colour::yellow, colour::blue);
    DrawFrame(run.pc, 8, 10, 71, 11);
    CentreText(run.pc, 9, "Please press a key when ready to retry");
    run.pc.screen.Locate(10, 22);
    run.pc.screen.Print("The mapped drive:  " + copy, false);
    ReadKey(run.pc, run.status, run.actualTime, run.options);
}

void AskForNewPath(Run& run, std::string& copy) {
    DimKeyLine(run);
    run.pc.screen.SetColour(colour::yellow, colour::blue);
    DrawFrame(run.pc, 8, 12, 69, 12);
    CentreText(run.pc, 9, "Please enter the new drive and path");
    // The edited text ends up in `copy`, which is what MappedDriveReady checks and displays on its
    // next pass.
    EditField(run.pc, "", kPathRow, kPathColumn, kPathMinimum, kPathMaximum, true, copy,
              run.options, run.status);
    run.locations.mappedPath = copy;
    // mappedPath must end in a backslash because file names are appended to it directly: "F:\DATA"
    // becomes "F:\DATA\". The test for an empty text comes first, since back() may not be called
    // on an empty string.
    if (copy.empty() || copy.back() != kBackslash) {
        run.locations.mappedPath += kBackslash;
    }
}

// Of every report number, whether `directory` holds its name, from one look
// at it; none when it cannot be listed (each name is then tried on its own).
std::optional<std::vector<bool>> TakenNames(Run& run, const std::string& directory) {
    auto names = run.pc.files.DirectoryNames(directory);
    if (!names) {
        return std::nullopt;
    }
    std::vector<bool> taken(kReportNameCount, false);
    for (const std::string& name : names.value()) {
        if (const std::optional<int> number = StoredReportNumber(name)) {
            taken[static_cast<std::size_t>(*number)] = true;
        }
    }
    return taken;
}

// The first name from `number` on that no file in `directory` holds, by the
// listing `taken` when there is one; none when all are taken.
std::optional<int> FirstFreeName(Run& run, const std::string& directory,
                                 const std::optional<std::vector<bool>>& taken, int number) {
    for (; number < kReportNameCount; ++number) {
        if (taken) {
            if (!(*taken)[static_cast<std::size_t>(number)]) {
                return number;
            }
            continue;
        }
        std::string name = StoredReportName(number);
        if (number == 0) {
            name.replace(name.size() - kFirstNameSuffix.size(), kFirstNameSuffix.size(),
                         kFirstNameSuffix);
        }
        if (!FileExists(run.pc, directory + name)) {
            return number;
        }
    }
    return std::nullopt;
}

// Copies every line of the open source into the open destination.
bool CopyLines(platform::Files& files, platform::FileHandle source,
               platform::FileHandle destination) {
    for (;;) {
        auto line = files.ReadLine(source);
        // A failed read and the end of the file are different results: the first makes the copy a
        // failure, the second completes it.
        if (!line) {
            return false;
        }
        if (!line.value()) {
            return true;
        }
        std::string bytes = *line.value();
        bytes += kLineEnd;
        if (!files.Write(destination, bytes)) {
            return false;
        }
    }
}

// The transient report was only read: its close cannot lose anything.
void CloseSource(platform::Files& files, platform::FileHandle source) {
    platform::IgnoreResult(files.Close(source));
}

}  // namespace

// Writes the number as three base-26 digits with 'a' for zero. 731 is 1 * 676 + 2 * 26 + 3, which
// gives "bcd" and the name "Y2Katbcd.Rpt". The number must lie between 0 and 17575; beyond that
// the first character is no longer a letter.
std::string StoredReportName(int number) {
    std::string letters(3, kFirstLetter);
    letters[0] = static_cast<char>(kFirstLetter + number / (kLetters * kLetters));
    letters[1] = static_cast<char>(kFirstLetter + number / kLetters % kLetters);
    letters[2] = static_cast<char>(kFirstLetter + number % kLetters);
    return std::string(kNamePrefix) + letters + std::string(kNameSuffix);
}

std::optional<int> StoredReportNumber(std::string_view name) {
    const std::size_t letters = kNamePrefix.size();
    if (name.size() != letters + 3 + kNameSuffix.size()) {
        return std::nullopt;
    }
    // Letters in upper case, everything else as it is: a folder of
    // thousands of reports is looked through name by name.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    const auto same = [&](std::string_view text, std::string_view expected) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (upper(text[at]) != upper(expected[at])) {
                return false;
            }
        }
        return true;
    };
    if (!same(name.substr(0, letters), kNamePrefix) ||
        !same(name.substr(letters + 3), kNameSuffix)) {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : name.substr(letters, 3)) {
        const int letter = c >= 'a' && c <= 'z' ? c - 'a' : c - 'A';
        if (letter < 0 || letter >= kLetters) {
            return std::nullopt;
        }
        number = number * kLetters + letter;
    }
    return number;
}

bool MappedDriveReady(Run& run) {
    std::string copy = run.locations.mappedPath;
    for (;;) {
        const platform::FileStatus probed = CreateProbeFileIn(run.pc, copy);
        if (probed) {
            return true;
        }
        // A folder that is there but fails the disk's own way (full, or a
        // failing disk) is no question for the operator: the run ends as an
        // unexpected failure. Its results cannot be saved there, so the
        // termination does not come back here.
        if (probed.error() == platform::FileError::diskFull ||
            probed.error() == platform::FileError::ioError) {
            run.status.resultsNotSaved = true;
            FailUnexpectedly(FileFailure("create a file in", copy, probed.error()));
        }
        run.status.gridShown = false;
        ShowMissingDriveBox(run, copy, probed.error() == platform::FileError::accessDenied);
        const std::string key = ReadKey(run.pc, run.status, run.actualTime, run.options);
        if (key == keycode::escape) {
            const std::string transient =
                run.locations.WorkLocation() + std::string(kTransientReportName);
            if (!run.options.justData && FileExists(run.pc, transient)) {
                // A report that stays is offered again as leftover data by
                // the next start: nothing is lost.
                platform::IgnoreResult(run.pc.files.Delete(transient));
            }
            return false;
        }
        if (key == keycode::f2) {
            WaitForRetry(run, copy);
        } else if (key == keycode::f3) {
            AskForNewPath(run, copy);
        }
    }
}

std::string StoreReport(Run& run, std::string_view sourceFile) {
    if (!MappedDriveReady(run)) {
        run.status.resultsNotSaved = true;
        EndRunIncomplete(run, "Can't find mapped drive");
    }
    ResetScreen(run.pc);
    ShowTitleBanner(run.pc);
    if (!run.status.savingLeftover) {
        RedrawResultsGrid(run);
    }
    if (!FileExists(run.pc, sourceFile)) {
        EndRunIncomplete(run, "Can't find temporary report file");
    }
    const std::string& directory = run.locations.mappedPath;
    platform::Files& files = run.pc.files;
    auto source = files.Open(sourceFile, platform::OpenMode::input);
    if (!source) {
        EndRunIncomplete(run, "Can't open temporary report file");
    }
    // The folder is looked at once: the first name it does not hold is
    // taken with an exclusive create, and a name another machine took
    // meanwhile passes to the next free one in the same listing.
    std::optional<std::vector<bool>> taken = TakenNames(run, directory);
    int from = 0;
    for (int attempt = 1; attempt <= kReportCreateAttempts;) {
        const std::optional<int> number = FirstFreeName(run, directory, taken, from);
        if (!number && from > 0) {
            // The names after the listing's were all taken meanwhile: a
            // new look from the first name.
            taken = TakenNames(run, directory);
            from = 0;
            continue;
        }
        if (!number) {
            CloseSource(files, source.value());
            EndRunIncomplete(run, "Can't write report.  Out of names");
        }
        const std::string name = StoredReportName(*number);
        const std::string destinationPath = directory + name;
        auto destination = files.Open(destinationPath, platform::OpenMode::createNew);
        if (!destination) {
            // A name taken since it was looked at is another machine's: the
            // next free name is tried without counting an attempt.
            if (destination.error() == platform::FileError::fileExists) {
                from = *number + 1;
            } else {
                ++attempt;
                taken = TakenNames(run, directory);
                from = 0;
            }
            continue;
        }
        const bool copied = CopyLines(files, source.value(), destination.value());
        const bool closed = files.Close(destination.value()).ok();
        if (copied && closed) {
            CloseSource(files, source.value());
            return name;
        }
        // A copy that broke off is removed and made again from the start;
        // one that cannot be removed would stand as a stored report.
        if (const platform::FileStatus deleted = files.Delete(destinationPath); !deleted) {
            CloseSource(files, source.value());
            FailUnexpectedly(FileFailure("delete", destinationPath, deleted.error()));
        }
        ++attempt;
        taken = TakenNames(run, directory);
        from = 0;
        CloseSource(files, source.value());
        source = files.Open(sourceFile, platform::OpenMode::input);
        if (!source) {
            EndRunIncomplete(run, "Can't open temporary report file");
        }
    }
    CloseSource(files, source.value());
    TerminateRun(run, "Time out writing to network");
}

}  // namespace horvil
