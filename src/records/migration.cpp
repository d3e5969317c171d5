#include "records/migration.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "options/command_file.h"
#include "options/product_name.h"
#include "options/program_documents.h"
#include "platform/result.h"
#include "records/cleanup_message.h"
#include "records/report.h"
#include "records/site_settings.h"
#include "records/whole_file.h"
#include "run/unexpected_failure.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/screen_text.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

using platform::colour::black;
using platform::colour::brown;
using platform::colour::lightGrey;

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kCategoryFiles = 6;

// The record of the names `CopyProgramFiles` placed in the working location:
// the marker line, then one name a line.
constexpr std::string_view kCopyRecordName = "~Y2KCopy.Tmp";

// One of the program's companion files.
struct CompanionFile {
    std::string name;
    // What a clean-up start shows when it deletes a copy; empty: nothing.
    std::string deletionMessage;
    int copyRow = 0;  // where the copy command's output starts
};

// The companion files in the order they are handled.
std::vector<CompanionFile> CompanionFiles() {
    std::vector<CompanionFile> files = {
        {ProductFileName(".exe"), "Deleted local copy of program file", 10},
        // The site settings go along: the report of the start after the
        // restart reads them in its own home location, the copies. Their
        // copy goes without a message of its own.
        {std::string(kSiteSettingsName), "", 11},
        {std::string(kCommandFileName), "Deleted local copy of command file", 12},
        {FullDocumentName(), "Deleted local copy of program documentation", 13},
        {std::string(kCategoryDocumentName), "Deleted local copy of category documentation", 14},
        {std::string(kSpecialDocumentName), "Deleted local copy of special instructions", 15},
    };
    for (int n = 1; n <= kCategoryFiles; ++n) {
        const std::string digits = std::to_string(n);
        // The number as signed decimal text: a blank stands in the sign's place.
        files.push_back({CategoryTextName(n),
                         "Deleted local copy of Category " + std::string(" ") + digits + " data",
                         15 + n});
    }
    return files;
}

bool SameLocation(const RunLocations& locations) {
    return locations.WorkLocation() == locations.HomeLocation();
}

// The names a copy record in the working location lists; none when there is
// no record or it is not one of ours.
std::set<std::string> RecordedCopies(Run& run) {
    std::set<std::string> names;
    const std::string path = run.locations.WorkLocation() + std::string(kCopyRecordName);
    if (!FileExists(run.pc, path) || !IsOwnTempFile(run.pc, path)) {
        return names;
    }
    auto opened = run.pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return names;
    }
    // The marker line first; a record that cannot be read lists nothing.
    const auto marker = run.pc.files.ReadLine(opened.value());
    for (bool reading = marker.ok() && marker.value().has_value(); reading;) {
        auto line = run.pc.files.ReadLine(opened.value());
        reading = line.ok() && line.value().has_value();
        if (reading) {
            names.insert(*line.value());
        }
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(run.pc.files.Close(opened.value()));
    return names;
}

platform::TextStatus WriteCopyRecord(Run& run, const std::vector<std::string>& names) {
    std::string content = std::string(kOwnFileMarker) + std::string(kLineEnd);
    for (const std::string& name : names) {
        content += name;
        content += kLineEnd;
    }
    const std::string path = run.locations.WorkLocation() + std::string(kCopyRecordName);
    return WriteWholeFile(run.pc.files, path, content);
}

// Deletes `path` when it is there; true when it was deleted.
bool DeleteIfPresent(Run& run, const std::string& path) {
    return FileExists(run.pc, path) && run.pc.files.Delete(path).ok();
}

void DeleteAndTell(Run& run, const std::string& path, std::string_view message) {
    if (DeleteIfPresent(run, path) && !message.empty()) {
        ShowCleanUpMessage(run, message);
    }
}

}  // namespace

AutoexecBackupResult BackUpAutoexec(Run& run) {
    const RunLocations& locations = run.locations;
    platform::Files& files = run.pc.files;
    if (FileExists(run.pc, locations.autoexecBackupPath)) {
        return AutoexecBackup::existsAlready;
    }
    if (FileExists(run.pc, locations.autoexecPath)) {
        // A rename: the machine's own file is never copied and deleted.
        if (const platform::FileStatus renamed =
                files.Rename(locations.autoexecPath, locations.autoexecBackupPath);
            !renamed) {
            return FileFailure("rename", locations.autoexecPath, renamed.error());
        }
        return AutoexecBackup::made;
    }
    // Without the marker a generated Autoexec.bat could not be told from the
    // machine's own afterwards.
    const std::string& marker = locations.noAutoexecMarkerPath;
    auto opened = files.Open(marker, platform::OpenMode::output);
    if (!opened) {
        return FileFailure("create", marker, opened.error());
    }
    const platform::FileStatus written =
        files.Write(opened.value(), std::string(kOwnFileMarker) + std::string(kLineEnd));
    const platform::FileStatus closed = files.Close(opened.value());
    if (!written) {
        return FileFailure("write", marker, written.error());
    }
    if (!closed) {
        return FileFailure("write", marker, closed.error());
    }
    return AutoexecBackup::made;
}

platform::TextStatus CopyProgramFiles(Run& run) {
    platform::Pc& pc = run.pc;
    const std::string source = run.locations.HomeLocation();
    const std::string destination = run.locations.workDrive + run.locations.workDir;

    pc.screen.SetColour(black, brown);
    DrawFrame(pc, 5, 6, 42, 23);
    pc.screen.Locate(6, 7);
    pc.screen.Print("            Now Copying            ", false);
    pc.screen.Locate(7, 7);
    pc.screen.Print("          Temporary Files          ", false);
    pc.screen.SetColour(lightGrey, black);
    DrawFrame(pc, 8, 7, 39, 22);

    std::vector<std::string> copied;
    bool first = true;
    for (const CompanionFile& file : CompanionFiles()) {
        // The program file is copied whatever; the others only when present.
        if (!first && !FileExists(pc, source + file.name)) {
            continue;
        }
        first = false;
        pc.screen.Locate(file.copyRow, 8);
        pc.commands.Run("Copy " + source + file.name + " " + destination);
        if (FileExists(pc, run.locations.WorkLocation() + file.name)) {
            copied.push_back(file.name);
        }
    }
    // A copy onto the home location itself copies nothing: the files there
    // are the installation's own and are never put in the record.
    if (!SameLocation(run.locations)) {
        return WriteCopyRecord(run, copied);
    }
    return {};
}

void DeleteLocalCopies(Run& run) {
    const bool same = SameLocation(run.locations);
    const auto marker = run.pc.environment.Get(kRestartMarkerName);
    const bool afterRestart = (marker && !marker->empty()) || run.options.restartRun;
    if (same && !afterRestart) {
        return;
    }
    const std::string work = run.locations.WorkLocation();
    // In the home location only what the program copied there may go.
    std::optional<std::set<std::string>> allowed;
    if (same) {
        allowed = RecordedCopies(run);
    }
    for (const CompanionFile& file : CompanionFiles()) {
        if (allowed && allowed->count(file.name) == 0) {
            continue;
        }
        DeleteAndTell(run, work + file.name, file.deletionMessage);
    }
    DeleteIfPresent(run, work + std::string(kCopyRecordName));
}

void DeleteOldTemporaryFiles(Run& run) {
    if (run.options.cleanUpMode) {
        DeleteLocalCopies(run);
    }
    const std::string work = run.locations.WorkLocation();
    DeleteAndTell(run, work + "~Y2KDir.Tmp", "Deleted old temporary utility file");
    DeleteAndTell(run, run.locations.noAutoexecMarkerPath, "Deleted old temporary flag file");
    DeleteAndTell(run, work + std::string(kRestartProgramName), "Deleted old rebooting utility");
    if (run.options.cleanUpMode) {
        DeleteAndTell(run, work + std::string(kTransferFileName),
                      "Deleted old temporary data file");
        DeleteAndTell(run, work + std::string(kTransientReportName),
                      "Deleted transient report file");
    }
}

}  // namespace horvil
