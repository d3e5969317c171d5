// The generated Autoexec.bat, the names of the three autoexec files, and the
// repair that puts the machine's own Autoexec.bat back.
#include <optional>
#include <string>

#include "clock/clock_access.h"
#include "options/product_name.h"
#include "records/cleanup_message.h"
#include "records/whole_file.h"
#include "run/unexpected_failure.h"
#include "screen/file_checks.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBackupName = "~Autoexe.Y2k";
constexpr std::string_view kNoAutoexecMarkerName = "~Y2KGone.Tmp";
// Filler lines push the program line far into the file.
constexpr std::size_t kFillerWidth = 64;

struct AutoexecVariant {
    bool fromWorkingLocation = false;  // lines 5 and 6 name the working location
    bool setsRestartMarker = false;    // "Set Y2KXORG=TRUE"
    int fillerLines = 0;
    // " -FB" after the command line: the start after the restart is the run
    // after the restart test. Every variant passes the run's command line,
    // so the start after the restart goes on with the run's own options.
    bool marksRestartRun = false;
};

// Variants 1 to 4; index 0 unused. 1 and 3 are the restart before testing
// that option X asks for, 2 and 4 the restart test's.
constexpr AutoexecVariant kVariants[] = {
    {},
    {true, true, 206, false},
    {false, false, 200, true},
    {false, true, 203, false},
    {true, false, 200, true},
};

void AddLine(std::string& content, std::string_view line) {
    content += line;
    content += kLineEnd;
}

// Whether the file is there, whether it is one the program generated, and
// the error of a file that is there but cannot be read (neither ours nor
// another's for sure).
struct FileState {
    bool present = false;
    bool generated = false;
    std::optional<platform::FileError> unreadable;
};

FileState StateOf(platform::Pc& pc, std::string_view path) {
    using platform::FileError;
    FileState state;
    auto opened = pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        const FileError error = opened.error();
        // Only these say the file is not there.
        if (error != FileError::fileNotFound && error != FileError::pathNotFound &&
            error != FileError::invalidDrive && error != FileError::invalidName) {
            state.present = true;
            state.unreadable = error;
        }
        return state;
    }
    state.present = true;
    const auto line = pc.files.ReadLine(opened.value());
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    if (!line) {
        state.unreadable = line.error();
    } else {
        state.generated = line.value().has_value() && *line.value() == kOwnFileMarker;
    }
    return state;
}

FileState ReadableOrNone(const FileState& state) {
    return state.unreadable ? FileState{} : state;
}

// The failure of a repair that cannot tell what a file is.
platform::TextStatus Unreadable(const FileState& state, std::string_view path) {
    if (state.unreadable) {
        return FileFailure("read", path, *state.unreadable);
    }
    return {};
}

platform::TextStatus Delete(platform::Pc& pc, const std::string& path) {
    return StepOf(pc.files.Delete(path), "delete", path);
}

// The backup renamed back to Autoexec.bat. A rename that fails leaves the
// backup for the next repair.
platform::TextStatus PutBackOwnAutoexec(Run& run) {
    const RunLocations& locations = run.locations;
    if (platform::TextStatus renamed =
            StepOf(run.pc.files.Rename(locations.autoexecBackupPath, locations.autoexecPath),
                   "rename", locations.autoexecBackupPath);
        !renamed) {
        return renamed;
    }
    ShowCleanUpMessage(run, "Restored original autoexec");
    ShowCleanUpMessage(run, "Reboot when done to fix configuration");
    return {};
}

}  // namespace

void SetAutoexecNames(RunLocations& locations) {
    locations.autoexecPath = locations.runDrive + "\\Autoexec.Bat";
    locations.autoexecBackupPath = locations.runDrive + "\\" + std::string(kBackupName);
    locations.noAutoexecMarkerPath = locations.runDrive + "\\" + std::string(kNoAutoexecMarkerName);
}

platform::TextStatus WriteTempAutoexec(Run& run, int variant) {
    if (variant < 1 || variant > 4) {
        return {};
    }
    const AutoexecVariant& form = kVariants[variant];
    const RunLocations& locations = run.locations;

    std::string content;
    AddLine(content, kOwnFileMarker);
    AddLine(content, "@Rem Created " + DosDateText(run.pc) + " / " + DosTimeText(run.pc));
    AddLine(content, "@echo off");
    AddLine(content, "rem Original autoexec.bat is renamed " + std::string(kBackupName));
    AddLine(content, form.fromWorkingLocation ? locations.workDrive : locations.homeDrive);
    AddLine(content, "cd " + (form.fromWorkingLocation ? locations.workDir : locations.homeDir));
    if (form.setsRestartMarker) {
        AddLine(content, "Set " + std::string(kRestartMarkerName) + "=TRUE");
    }
    const std::string filler(kFillerWidth, ':');
    for (int i = 0; i < form.fillerLines; ++i) {
        AddLine(content, filler);
    }
    std::string programLine = std::string(kProductName) + ".exe " + locations.commandLine;
    if (form.marksRestartRun) {
        programLine += " -FB";
    }
    AddLine(content, programLine);

    // Until Close the machine's boot drive keeps the old file whole.
    return WriteWholeFile(run.pc.files, locations.autoexecPath, content);
}

platform::TextStatus RestoreAutoexec(Run& run) {
    platform::Pc& pc = run.pc;
    const RunLocations& locations = run.locations;

    if (FileExists(pc, locations.noAutoexecMarkerPath)) {
        // The generated file goes before the marker that names it ours: a
        // start that ends between the two then still finds the marker, and
        // never a generated Autoexec.bat that nothing explains.
        // An Autoexec.bat that cannot be read may be the generated one: the
        // marker stays for a later repair.
        const FileState autoexec = StateOf(pc, locations.autoexecPath);
        if (platform::TextStatus unknown = Unreadable(autoexec, locations.autoexecPath); !unknown) {
            return unknown;
        }
        if (autoexec.generated) {
            if (platform::TextStatus deleted = Delete(pc, locations.autoexecPath); !deleted) {
                return deleted;
            }
        }
        if (platform::TextStatus deleted = Delete(pc, locations.noAutoexecMarkerPath); !deleted) {
            return deleted;
        }
        ShowCleanUpMessage(run, "Deleted old flag file");
        if (autoexec.generated) {
            ShowCleanUpMessage(run, "Deleted temporary Autoexec.Bat file");
        } else if (autoexec.present) {
            ShowCleanUpMessage(run, "Extra Autoexec.bat file left in place");
        } else {
            ShowCleanUpMessage(run,
                               "Autoexec.bat file by " + std::string(kProductName) + " missing");
        }
        return {};
    }

    // Without the marker a file that cannot be read is taken as not there:
    // nothing is deleted on its account, and a rename onto it is refused.
    const FileState autoexec = ReadableOrNone(StateOf(pc, locations.autoexecPath));
    const FileState backup = ReadableOrNone(StateOf(pc, locations.autoexecBackupPath));
    if (autoexec.generated) {
        if (!backup.present) {
            ShowCleanUpMessage(run, "Backup of Autoexec.bat file may be missing");
        } else if (backup.generated) {
            ShowCleanUpMessage(run, "Backup of Autoexec.bat file may be corrupt");
        } else {
            if (platform::TextStatus deleted = Delete(pc, locations.autoexecPath); !deleted) {
                return deleted;
            }
            ShowCleanUpMessage(run, "Deleted temporary autoexec");
            return PutBackOwnAutoexec(run);
        }
        return {};
    }
    // A run that ended between setting the machine's own file aside and
    // writing the generated one: the backup alone is the machine's file.
    if (!autoexec.present && backup.present && !backup.generated) {
        return PutBackOwnAutoexec(run);
    }
    return {};
}

}  // namespace horvil
