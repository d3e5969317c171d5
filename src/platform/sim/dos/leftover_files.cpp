/*
 * Finds the temporary files left by killed runs and removes those that nobody holds.
 * RemoveStaleTemporaries opens the top folder and hands its descriptor to Sweep, which sorts the
 * entries by name, passes the matching ones to RemoveWhenStale and may go on into subfolders.
 * HoldNewTemporary is the writer's half of the same agreement. Both sides take the file lock first
 * and only then compare the name with the locked file, and that order settles a race between them.
 */
#include "platform/sim/dos/leftover_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/sim/dos/host_file_ops.h"

namespace horvil::sim {
namespace {

constexpr std::string_view kDrivePrefix = ".horvil-";
// The same text as the drive prefix but in another place: here it follows the target's name
// instead of opening the file name.
constexpr std::string_view kHostMarker = ".horvil-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kHostRandomLength = 6;
// The longest decimal numbers of a drive temporary's name: a process id, a
// 64-bit count, a random number below a million.
constexpr std::size_t kLongestProcessId = 10;
constexpr std::size_t kLongestCount = 20;
constexpr std::size_t kLongestRandom = 6;
// No DOS path is deeper than this (64 characters, a folder at least two).
constexpr int kDeepestFolder = 32;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes a run of 1 to `longest` digits and the `separator` after it.
bool TakeNumber(std::string_view& text, std::size_t longest, std::string_view separator) {
    std::size_t digits = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        ++digits;
    }
    // The whole run of digits is counted before it is judged, so a run that is too long is refused
    // and not split. From "4242-1-987654.tmp" with "-" as separator, "1-987654.tmp" is left. On
    // failure the text stays as it was.
    if (digits == 0 || digits > longest || text.substr(digits, separator.size()) != separator) {
        return false;
    }
    text.remove_prefix(digits + separator.size());
    return true;
}

// An inode number is unique only within its device, so both must agree.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ChangedBefore(const struct stat& status, std::chrono::system_clock::time_point start) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    // A file changed exactly at the start does not count as older and stays.
    return changed < start;
}

// Removes `name` of `directory` when it is a stale temporary file.
bool RemoveWhenStale(int directory, const char* name, std::chrono::system_clock::time_point start) {
    // O_NONBLOCK keeps a pipe of this name from holding up the open, and O_NOFOLLOW makes a
    // symbolic link fail here. The later checks look at this descriptor, so they all speak of one
    // file.
    const UniqueFd file(
        ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !ChangedBefore(status, start)) {
        return false;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;  // its writer is alive
    }
    // The lock is on the file opened; the name must still be that file.
    struct stat named {};
    // Between the open and the lock the writer may have renamed its file into place, or another
    // start may have removed it. The name is then gone or belongs to a different file.
    if (::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, status)) {
        return false;
    }
    // The lock is still held here, so a writer that locks the file afterwards finds its name gone
    // in HoldNewTemporary.
    return ::unlinkat(directory, name, 0) == 0;
}

// Names are collected first and acted on after the read, so no entry is removed while the folder
// is being read. The top folder has depth 0, and each level of recursion keeps its own folder
// open.
int Sweep(int directory, std::chrono::system_clock::time_point start, LeftoverSearch search,
          int depth, FolderListings* listings) {
    std::vector<std::string> temporaries;
    std::vector<std::string> folders;
    const auto take = [&](const HostEntry& entry) {
        const std::string_view name = entry.name;
        if (IsDriveTemporaryName(name) || IsHostReplacementName(name)) {
            temporaries.emplace_back(name);
        } else if (search == LeftoverSearch::dosFolders && depth < kDeepestFolder &&
                   entry.kind == EntryKind::directory && platform::IsDosVisibleName(name)) {
            folders.emplace_back(name);
        }
    };
    const platform::FileStatus read =
        listings != nullptr ? listings->ReadWhole(directory, take)
                            : ForEachDirectoryEntry(directory, EntryNames::all,
                                                    [&](HostEntry&& entry) { take(entry); });
    if (!read) {
        return 0;
    }
    int removed = 0;
    for (const std::string& name : temporaries) {
        removed += RemoveWhenStale(directory, name.c_str(), start) ? 1 : 0;
    }
    for (const std::string& name : folders) {
        // O_NOFOLLOW and O_DIRECTORY check again what the listing said: a folder exchanged for a
        // link since then is passed over.
        const UniqueFd folder(
            ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.valid()) {
            removed += Sweep(folder.get(), start, search, depth + 1, listings);
        }
    }
    return removed;
}

}  // namespace

bool IsDriveTemporaryName(std::string_view name) {
    if (name.substr(0, kDrivePrefix.size()) != kDrivePrefix) {
        return false;
    }
    name.remove_prefix(kDrivePrefix.size());
    // The last test refuses whatever follows the suffix: ".horvil-1-2-3.tmp~" passes the three
    // numbers but leaves "~".
    return TakeNumber(name, kLongestProcessId, "-") && TakeNumber(name, kLongestCount, "-") &&
           TakeNumber(name, kLongestRandom, kSuffix) && name.empty();
}

bool IsHostReplacementName(std::string_view name) {
    // "." NAME ".horvil-" XXXXXX ".tmp", NAME not empty.
    const std::size_t tail = kHostMarker.size() + kHostRandomLength + kSuffix.size();
    // The tail is 8 + 6 + 4 = 18 characters, so the shortest match has 20: ".x.horvil-000000.tmp".
    // Measuring from the end lets NAME hold dots of its own.
    if (name.size() < 1 + 1 + tail || name.front() != '.') {
        return false;
    }
    const std::string_view end = name.substr(name.size() - tail);
    const std::string_view random = end.substr(kHostMarker.size(), kHostRandomLength);
    return end.substr(0, kHostMarker.size()) == kHostMarker &&
           std::all_of(random.begin(), random.end(), IsLetterOrDigit) &&
           end.substr(kHostMarker.size() + kHostRandomLength) == kSuffix;
}

bool HoldNewTemporary(int directory, const char* name, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    struct stat opened {};
    struct stat named {};
    // Compared only once the lock is held, since before that a start could still remove the file.
    // On success the lock stays with the descriptor, which the caller must keep open.
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named);
}

int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::system_clock::time_point start, LeftoverSearch search,
                           FolderListings* listings) {
    const UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        return 0;
    }
    return Sweep(directory.get(), start, search, 0, listings);
}

}  // namespace horvil::sim
