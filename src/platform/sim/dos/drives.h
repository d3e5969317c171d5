// The drive table of the simulated PC: drives A: to Z:, each absent, a host
// folder, or a diskette drive with no diskette in it; the current directory
// of every drive and the current drive.
//
// A current directory is kept as the names of its directories from the
// drive's root, in their host spelling.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace horvil::sim {

enum class DriveState : std::uint8_t {
    absent,      // no such drive
    folder,      // a host folder holds the drive's files
    noDiskette,  // a diskette drive with no diskette in it
};

struct Drive {
    DriveState state = DriveState::absent;
    std::filesystem::path folder;               // for DriveState::folder
    std::vector<std::string> currentDirectory;  // empty at the root

    friend bool operator==(const Drive&, const Drive&) = default;
};

class Drives {
public:
    static constexpr int kDriveCount = 26;

    // Every drive absent; C: is the current drive.
    Drives() = default;

    // The drive's number 0 to 25 for a letter in either case, else -1.
    static int DriveIndex(char letter);

    // Makes `letter` a drive whose files live in `folder`, at its root.
    // Returns false for a letter that names no drive.
    bool MapFolder(char letter, std::filesystem::path folder);
    // Makes `letter` a diskette drive with no diskette in it.
    bool RemoveDiskette(char letter);

    // The drive a letter names, or nullptr for a letter that names none.
    Drive* Find(char letter);
    const Drive* Find(char letter) const;

    // The current drive's letter, upper case.
    char CurrentDrive() const { return current_; }
    // Makes `letter` current; false for a letter that names no drive.
    bool SetCurrentDrive(char letter);

    friend bool operator==(const Drives&, const Drives&) = default;

private:
    // Puts `drive` in the place of `letter`; false for a letter that names
    // no drive.
    bool Replace(char letter, Drive drive);

    std::array<Drive, kDriveCount> drives_{};
    char current_ = 'C';
};

}  // namespace horvil::sim
