#include "records/results_database.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/result.h"
#include "records/migration.h"
#include "records/report_storage.h"
#include "records/whole_file.h"
#include "run/announce_step.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = ", ";
constexpr char kQuote = '"';
constexpr char kQuoteStandIn = '\'';
// Names tried for the new file that carries the header into place.
constexpr int kHeaderFileNames = 100;
// Rounds over those names. Every name taken means that as many machines are
// putting the database in place at this moment: one of them will have done
// so by a later round, and this machine must not add a header of its own.
constexpr int kHeaderPlacementRounds = 20;
// One read of a header-less database being repaired.
constexpr std::size_t kRepairReadSize = 0xFFFF;

// The value as written between the quotes: the format has no escape for a
// double quote, so one that reaches a value becomes a single quote.
std::string QuotedValue(const std::string& value) {
    std::string text = value;
    std::replace(text.begin(), text.end(), kQuote, kQuoteStandIn);
    return kQuote + text + kQuote;
}

std::string HeaderFileName(const std::string& directory, int number) {
    return directory + "~Y2KH" + std::to_string(number) + ".Tmp";
}

enum class Placement : std::uint8_t {
    placed,      // the database exists now (by this machine or another)
    namesTaken,  // every header file name is another machine's
    failed,
};

// Puts a new database holding only the header line in place, in one step:
// the header is written to a file of its own and renamed to the database's
// name, which fails when another machine created the database meanwhile.
Placement PlaceHeaderFile(platform::Pc& pc, const std::string& directory, const std::string& path,
                          const std::string& header) {
    for (int number = 0; number < kHeaderFileNames; ++number) {
        const std::string name = HeaderFileName(directory, number);
        auto created = pc.files.Open(name, platform::OpenMode::createNew);
        if (!created) {
            if (created.error() == platform::FileError::fileExists) {
                continue;  // another machine's header file
            }
            return Placement::failed;
        }
        const bool written =
            pc.files.Write(created.value(), header).ok() && pc.files.Commit(created.value()).ok();
        const bool closed = pc.files.Close(created.value()).ok();
        const bool renamed = written && closed && pc.files.Rename(name, path).ok();
        if (!renamed) {
            // A header file that stays only takes one of the names tried; no
            // run ever reads it.
            platform::IgnoreResult(pc.files.Delete(name));
            return written && closed && FileExists(pc, path) ? Placement::placed
                                                             : Placement::failed;
        }
        return Placement::placed;
    }
    return Placement::namesTaken;
}

// True when the database now exists (by this machine or another).
bool PlaceNewDatabase(platform::Pc& pc, const std::string& directory, const std::string& path,
                      const std::string& header) {
    for (int round = 0; round < kHeaderPlacementRounds; ++round) {
        if (round > 0 && FileExists(pc, path)) {
            return true;
        }
        const Placement placement = PlaceHeaderFile(pc, directory, path, header);
        if (placement != Placement::namesTaken) {
            return placement == Placement::placed;
        }
    }
    return false;
}

// What the database's place holds: no file (or none that can be read), a
// database, or one without its header: an empty file (the disk filled as it
// was created) or one whose first line is a data line.
enum class DatabaseFound : std::uint8_t { none, whole, headerLess };

DatabaseFound LookForDatabase(platform::Pc& pc, const std::string& path) {
    auto opened = pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return DatabaseFound::none;
    }
    const auto first = pc.files.Read(opened.value(), 1);
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    const bool headerLess = first && (first.value().empty() || first.value().front() == kQuote);
    return headerLess ? DatabaseFound::headerLess : DatabaseFound::whole;
}

// Puts the header before the lines a header-less database holds, replacing
// the file whole. A repair that fails leaves the file as it was, for the
// next run to repair. (A line another machine appends while the lines are
// copied may be lost; a database is repaired once, after the disk filled.)
void PutHeaderFirst(platform::Pc& pc, const std::string& path, const std::string& header) {
    auto opened = pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return;
    }
    std::string content = header;
    bool readWhole = false;
    for (;;) {
        const auto bytes = pc.files.Read(opened.value(), kRepairReadSize);
        if (!bytes || bytes.value().empty()) {
            readWhole = bytes.ok();
            break;
        }
        content += bytes.value();
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    if (readWhole) {
        platform::IgnoreResult(WriteWholeFile(pc.files, path, content));
    }
}

}  // namespace

std::string DatabaseHeaderLine(const RunRecord& record) {
    std::string line;
    for (int number = 1; number <= field::count; ++number) {
        if (number > 1) {
            line += kSeparator;
        }
        line += record.Label(number);
    }
    return line + std::string(kLineEnd);
}

std::string DatabaseDataLine(const RunRecord& record) {
    std::string line;
    for (int number = 1; number <= field::count; ++number) {
        if (number > 1) {
            line += kSeparator;
        }
        line += QuotedValue(record.Value(number));
    }
    return line + std::string(kLineEnd);
}

std::optional<RunRecord> ParseDatabaseDataLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    RunRecord record;
    std::size_t at = 0;
    for (int number = 1; number <= field::count; ++number) {
        if (number > 1) {
            // The separator: a comma, then the blanks a reader skips.
            if (at >= line.size() || line[at] != kSeparator.front()) {
                return std::nullopt;
            }
            at = line.find_first_not_of(' ', at + 1);
        }
        if (at == std::string_view::npos || at >= line.size() || line[at] != kQuote) {
            return std::nullopt;
        }
        const std::size_t close = line.find(kQuote, at + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        record.ReplaceValue(number, line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    if (at != line.size()) {
        return std::nullopt;
    }
    return record;
}

void WriteResultsDatabase(Run& run) {
    if (run.options.personalUse || run.status.resultsNotSaved) {
        return;
    }
    // A run that ends before its data location is fixed (a bad working
    // directory, say) has no results to save and no place to save them:
    // asking the operator for a drive would only confuse.
    if (run.locations.mappedPath.empty()) {
        run.status.resultsNotSaved = true;
        return;
    }
    if (!MappedDriveReady(run)) {
        run.status.testsIncomplete = true;
        run.status.gridShown = false;
        run.status.resultsNotSaved = true;
        AnnounceStep(run, step::question, "Couldn't find mapped drive");
        DeleteLocalCopies(run);
        ShowFinalScreen(run);
        EndProgram(run.pc, run.options, run.log, kIncompleteExitCode);
    }
    const std::string& directory = run.locations.mappedPath;
    const std::string path = directory + std::string(kResultsDatabaseName);
    bool headerPending = false;
    const DatabaseFound found = LookForDatabase(run.pc, path);
    if (found == DatabaseFound::none) {
        const std::string header = DatabaseHeaderLine(run.record);
        headerPending = !PlaceNewDatabase(run.pc, directory, path, header);
    } else if (found == DatabaseFound::headerLess) {
        PutHeaderFirst(run.pc, path, DatabaseHeaderLine(run.record));
    }
    std::optional<platform::FileHandle> handle;
    // A database whose header could not be placed is made here with the
    // header and the line together; one that cannot be written is deleted
    // again, so no empty or header-less database stays behind.
    bool createdHere = false;
    if (headerPending) {
        auto created = run.pc.files.Open(path, platform::OpenMode::createNew);
        if (created) {
            handle = created.value();
            createdHere = true;
        } else if (created.error() == platform::FileError::fileExists) {
            headerPending = false;  // another machine placed it meanwhile
        }
    }
    for (int attempt = 0; attempt < kDatabaseOpenAttempts && !handle; ++attempt) {
        auto opened = run.pc.files.Open(path, platform::OpenMode::append);
        if (opened) {
            handle = opened.value();
        }
    }
    if (!handle) {
        run.status.resultsNotSaved = true;
        run.resultsFailure = "Could not open " + path + " to save the test results";
        AnnounceStep(run, step::question, run.resultsFailure);
        return;
    }
    bool written = true;
    if (createdHere) {
        // No other machine appends to a file before it exists: one write.
        written = run.pc.files
                      .Write(*handle, DatabaseHeaderLine(run.record) + DatabaseDataLine(run.record))
                      .ok() &&
                  run.pc.files.Commit(*handle).ok();
    } else {
        if (headerPending) {
            written = run.pc.files.AppendRecord(*handle, DatabaseHeaderLine(run.record)).ok();
        }
        written = written && run.pc.files.AppendRecord(*handle, DatabaseDataLine(run.record)).ok();
    }
    written = run.pc.files.Close(*handle).ok() && written;
    if (!written) {
        if (createdHere) {
            platform::IgnoreResult(run.pc.files.Delete(path));
        }
        run.status.resultsNotSaved = true;
        run.resultsFailure = "Could not write " + path + " to save the test results";
        AnnounceStep(run, step::question, run.resultsFailure);
        return;
    }
    TraceValue(run, 0, "Wrote data file succesfully");
}

void EndRunIncomplete(Run& run, std::string_view message) {
    // The end has begun: a break no longer starts it again.
    run.pc.keyboard.ClearBreakHandler();
    DeleteLocalCopies(run);
    run.status.testsIncomplete = true;
    run.status.gridShown = false;
    TraceFinish(run, kIncompleteFinishFlag, message);
    AnnounceStep(run, step::question, message);
    WriteResultsDatabase(run);
    ShowFinalScreen(run);
    // The final screen comes back only when a restart did not take place.
    EndProgram(run.pc, run.options, run.log, kIncompleteExitCode);
}

}  // namespace horvil
