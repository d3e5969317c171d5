/*
 * Holds the drive table as an array with one place per letter. DriveIndex turns a letter into its
 * place, and lookup, replacement and the change of current drive all start from it, so a character
 * that is no letter is refused the same way by each.
 */
#include "platform/sim/dos/drives.h"

#include <utility>

namespace horvil::sim {

int Drives::DriveIndex(char letter) {
    if (letter >= 'A' && letter <= 'Z') {
        return letter - 'A';
    }
    if (letter >= 'a' && letter <= 'z') {
        return letter - 'a';
    }
    return -1;
}

bool Drives::MapFolder(char letter, std::filesystem::path folder) {
    return Replace(letter, Drive{DriveState::folder, std::move(folder), {}});
}

bool Drives::RemoveDiskette(char letter) {
    return Replace(letter, Drive{DriveState::noDiskette, {}, {}});
}

// The whole entry is overwritten, so a newly mapped folder or a removed diskette also puts the
// drive's current directory back at the root.
bool Drives::Replace(char letter, Drive drive) {
    Drive* place = Find(letter);
    if (place == nullptr) {
        return false;
    }
    *place = std::move(drive);
    return true;
}

Drive* Drives::Find(char letter) {
    const int index = DriveIndex(letter);
    return index < 0 ? nullptr : &drives_[static_cast<std::size_t>(index)];
}

const Drive* Drives::Find(char letter) const {
    const int index = DriveIndex(letter);
    return index < 0 ? nullptr : &drives_[static_cast<std::size_t>(index)];
}

bool Drives::SetCurrentDrive(char letter) {
    const int index = DriveIndex(letter);
    if (index < 0) {
        return false;
    }
    // Built from the index to keep it upper case: 'd' has index 3 and is stored as 'D'.
    current_ = static_cast<char>('A' + index);
    return true;
}

}  // namespace horvil::sim
