// The host directory that holds one simulated PC: its settings and saved
// state (machine.toml), its drive folders and its printer output.
//
//   MACHINE/machine.toml   profile, settings and the saved running state
//   MACHINE/drives/A/      drive A: (a diskette), when present
//   MACHINE/drives/C/      drive C:
//   MACHINE/lpt1.txt       printer output when the printer is the file
//
// A machine is used by one run at a time: `MachineLock` holds an exclusive
// lock on the directory for as long as it lives.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace horvil::sim {

class MachineDirectory {
public:
    explicit MachineDirectory(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path settingsFile() const { return root_ / "machine.toml"; }
    std::filesystem::path drivesFolder() const { return root_ / "drives"; }
    std::filesystem::path driveFolder(char letter) const {
        return drivesFolder() / std::string(1, letter);
    }
    std::filesystem::path printerFile() const { return root_ / "lpt1.txt"; }
    std::filesystem::path lockFile() const { return root_ / ".lock"; }

private:
    std::filesystem::path root_;
};

// An exclusive lock on a machine directory (released when destroyed, or when
// the process ends). Two runs never share one machine.
class MachineLock {
public:
    // The lock, or an error text ("in use by another run", or why the lock
    // file could not be opened).
    static platform::TextResult<MachineLock> Acquire(const MachineDirectory& directory);
    MachineLock(MachineLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    MachineLock& operator=(MachineLock&& other) noexcept;
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;
    ~MachineLock();

private:
    explicit MachineLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Replaces `path` whole with `content`: a temporary file in the same folder
// (`.NAME.horvil-XXXXXX.tmp`, locked while it lives: leftover_files.h),
// flushed to the disk, renamed over the old one, and the folder flushed. On
// failure the old file is untouched and the error names the failure.
platform::TextStatus ReplaceFileAtomically(const std::filesystem::path& path,
                                           std::string_view content);

// The process's umask, read without changing it; 022 where the kernel does
// not show it (before Linux 4.7).
unsigned ProcessUmask();

}  // namespace horvil::sim
