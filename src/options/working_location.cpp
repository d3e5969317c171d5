#include "options/working_location.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/registers.h"
#include "platform/result.h"

namespace horvil {

namespace {

// INT 21h function 19h: the current default drive in AL, 0 for A.
constexpr std::uint8_t kGetCurrentDrive = 0x19;
constexpr char kFirstDriveLetter = 'A';
constexpr std::string_view kDriveSeparator = ":";
constexpr std::string_view kRoot = "\\";
constexpr char kBackslash = '\\';
constexpr std::string_view kUnknownDirectory = ":";
constexpr std::string_view kProbeFileName = "~y2ktemp.tmp";

// A directory with its separator: empty after the root, else a backslash.
std::string SeparatorAfter(std::string_view directory) {
    return directory == kRoot ? std::string() : std::string(kRoot);
}

}  // namespace

std::string CurrentDriveName(platform::Pc& pc) {
    platform::Registers in;
    platform::SetHighByte(in.ax, kGetCurrentDrive);
    const platform::Registers out = pc.interrupts.Call(platform::kDosInterrupt, in);
    std::string name(1, static_cast<char>(platform::LowByte(out.ax) + kFirstDriveLetter));
    name += kDriveSeparator;
    return name;
}

std::string CurrentDirectoryName(platform::Pc& pc, std::string_view /*directory*/) {
    platform::FileResult<std::string> current = pc.files.CurrentDirectory();
    if (!current) {
        return std::string(kUnknownDirectory);
    }
    return current.value();
}

bool CanCreateFileIn(platform::Pc& pc, std::string& directory) {
    return CreateProbeFileIn(pc, directory).ok();
}

platform::FileStatus CreateProbeFileIn(platform::Pc& pc, std::string& directory) {
    if (directory.empty()) {
        return platform::FileError::pathNotFound;
    }
    if (directory.back() != kBackslash) {
        directory.push_back(kBackslash);
    }
    const std::string probe = directory + std::string(kProbeFileName);
    const platform::FileResult<platform::FileHandle> opened =
        pc.files.Open(probe, platform::OpenMode::output);
    if (!opened) {
        return opened.error();
    }
    // A folder where even an empty file cannot be closed is no place for
    // the run's files. The probe's delete may fail because another machine
    // probing the same folder deleted it first; a probe left behind is an
    // empty file that the next probe takes over.
    const platform::FileStatus closed = pc.files.Close(opened.value());
    platform::IgnoreResult(pc.files.Delete(probe));
    return closed;
}

bool SetUpWorkingLocation(platform::Pc& pc, RunLocations& locations, const RunOptions& options) {
    if (options.tempDirectory) {
        std::string& dir = locations.workDir;
        if (dir.size() > 2 && dir[1] == kDriveSeparator[0]) {
            locations.workDrive = dir.substr(0, 2);
            dir.erase(0, 2);
        } else {
            // A value without a drive lies on the run drive, not the home
            // drive; a value that is only a drive fails the probe below.
            locations.workDrive = locations.runDrive;
        }
        if (dir == kRoot) {
            locations.workSep.clear();
        } else {
            if (!dir.empty() && dir.back() == kBackslash) {
                dir.pop_back();
            }
            locations.workSep = std::string(kRoot);
        }
        std::string probe = locations.WorkLocation();
        return CanCreateFileIn(pc, probe);
    }
    if (options.networkReboot || options.getFromNetwork) {
        std::string probe = locations.runDrive + std::string(kRoot);
        if (!CanCreateFileIn(pc, probe)) {
            return false;
        }
        locations.workDrive = locations.runDrive;
        locations.workDir = std::string(kRoot);
        locations.workSep.clear();
        return true;
    }
    return true;
}

bool SetUpRunLocations(platform::Pc& pc, RunLocations& locations, const RunOptions& options) {
    locations.homeDrive = CurrentDriveName(pc);
    locations.runDrive = std::string(locations.homeDrive == kDisketteRunDrive ? kDisketteRunDrive
                                                                              : kFixedDiskRunDrive);
    if (!SetUpWorkingLocation(pc, locations, options)) {
        return false;
    }
    locations.homeDir = CurrentDirectoryName(pc, locations.WorkLocation());
    locations.homeSep = SeparatorAfter(locations.homeDir);
    if (!options.tempDirectory && !options.networkReboot && !options.getFromNetwork) {
        locations.workDrive = locations.homeDrive;
        locations.workDir = locations.homeDir;
        locations.workSep = locations.homeSep;
    }
    return true;
}

}  // namespace horvil
