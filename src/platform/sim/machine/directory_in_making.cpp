/*
 * Makes a directory under a hidden sibling name and moves it to its real name once it is filled.
 * Begin creates and locks the sibling and hands both to the object; the caller fills folder(),
 * then calls Finish once. The lock separates a directory still being filled from an abandoned one,
 * so it is held until the directory has been removed or put in place. The destructor and the
 * failing paths of Finish both end in Abandon.
 */
#include "platform/sim/machine/directory_in_making.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/sim/dos/host_file_ops.h"
#include "platform/sim/machine/machine_directory.h"

namespace horvil::sim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMakingSuffix = ".horvil-new";

platform::ErrorText ErrnoText(std::string_view what, const fs::path& path) {
    return platform::ErrorText(std::string(what) + " " + path.string() + ": " +
                               std::strerror(errno));
}

// A bare relative name such as "pc1" has an empty parent path, which could not be opened or
// created, so "." stands in for it.
fs::path FolderAbove(const fs::path& place) {
    return place.parent_path().empty() ? fs::path(".") : place.parent_path();
}

// Renames `from` to `to` where nothing is at `to`.
int RenameIntoPlace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL and ENOSYS mean the flag or the call is not supported here; other errors, such as
    // EEXIST, go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system that cannot rename without replacing: what is in place
    // is looked for first, and a directory with files is never replaced.
    std::error_code error;
    if (fs::exists(to, error)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// True when `path` names the directory open as `fd`.
bool StillNamed(int fd, const fs::path& path) {
    struct stat held {};
    struct stat named {};
    // Device and inode are compared because the name may by now belong to a newer directory, and a
    // lock on the removed one would protect nothing.
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

platform::TextResult<DirectoryInMaking> DirectoryInMaking::Begin(const fs::path& place) {
    // A trailing slash leaves the filename empty: "m/pc1/" becomes "m/pc1", and the making name
    // "m/.pc1.horvil-new".
    const fs::path clean = place.filename().empty() ? place.parent_path() : place;
    std::string name(".");
    name.append(clean.filename().string()).append(kMakingSuffix);
    const fs::path temporary = FolderAbove(clean) / name;
    // The folders above are made as a path of folders is.
    std::error_code madeAbove;
    // The error is not read: if the folder above is missing, mkdir below fails and reports it.
    fs::create_directories(FolderAbove(clean), madeAbove);
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::mkdir(temporary.c_str(), 0700) != 0) {
            if (errno != EEXIST) {
                return ErrnoText("cannot make the directory", temporary);
            }
            // Left by a maker that is gone (its lock went with it), or in
            // the hands of one that is still at work.
            const int left = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (left >= 0 && ::flock(left, LOCK_EX | LOCK_NB) != 0) {
                ::close(left);
                return platform::ErrorText(clean.string() + " is being made by another process");
            }
            std::error_code error;
            // The leftover stays locked while it is deleted. A failed removal shows as EEXIST at
            // the next mkdir and uses up another attempt.
            fs::remove_all(temporary, error);
            if (left >= 0) {
                ::close(left);
            }
            continue;
        }
        const int lock = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock < 0) {
            continue;  // taken away at once for one left over: again
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || !StillNamed(lock, temporary)) {
            // Taken for one left over in the moment before the lock.
            ::close(lock);
            continue;
        }
        // mkdir gave owner-only access; the usual mode is set once the lock is certain. A umask of
        // 022 gives 0755.
        if (::fchmod(lock, 0777 & ~ProcessUmask()) != 0) {
            platform::ErrorText text = ErrnoText("cannot set the mode of", temporary);
            ::close(lock);
            std::error_code error;
            fs::remove_all(temporary, error);
            return text;
        }
        return DirectoryInMaking(clean, temporary, lock);
    }
    return platform::ErrorText("cannot hold the directory " + temporary.string());
}

DirectoryInMaking::DirectoryInMaking(DirectoryInMaking&& other) noexcept
    : place_(std::move(other.place_)),
      temporary_(std::move(other.temporary_)),
      lock_(std::exchange(other.lock_, -1)) {
    // A moved-from path has no guaranteed value; were it still set, the destructor of `other`
    // would delete the directory now owned here.
    other.temporary_.clear();
}

DirectoryInMaking::~DirectoryInMaking() {
    Abandon();
}

// Removes before unlocking, since otherwise another maker could claim the name and lose its new
// directory to this removal. Repeated calls do nothing.
void DirectoryInMaking::Abandon() {
    if (!temporary_.empty()) {
        std::error_code error;
        fs::remove_all(temporary_, error);
        temporary_.clear();
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

platform::TextStatus DirectoryInMaking::Finish() {
    // Everything written inside reaches the disk before the name does.
    if (::syncfs(lock_) != 0) {
        platform::ErrorText text = ErrnoText("cannot flush", temporary_);
        Abandon();
        return text;
    }
    if (RenameIntoPlace(temporary_, place_) != 0) {
        // EEXIST comes from either check for an occupied place, ENOTEMPTY from the plain rename
        // onto a directory with files.
        platform::ErrorText text = errno == ENOTEMPTY || errno == EEXIST
                                       ? platform::ErrorText(place_.string() + " exists")
                                       : ErrnoText("cannot put in place", place_);
        Abandon();
        return text;
    }
    // The making name is free again from here, so Abandon must not delete what another maker may
    // put there.
    temporary_.clear();
    const int above = ::open(FolderAbove(place_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = above >= 0 && ::fsync(above) == 0;
    // Built before close can change errno, and used only when the flush failed; the directory then
    // stays in place.
    platform::ErrorText text = ErrnoText("cannot flush the folder of", place_);
    if (above >= 0) {
        ::close(above);
    }
    Abandon();
    if (!flushed) {
        return text;
    }
    return {};
}

platform::TextStatus FlushFileSystemOf(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        platform::ErrorText text = ErrnoText("cannot flush", folder);
        if (fd >= 0) {
            ::close(fd);
        }
        return text;
    }
    ::close(fd);
    return {};
}

platform::TextStatus WriteUnflushedFile(const fs::path& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return ErrnoText("cannot write", path);
    }
    if (const int failed = WriteAll(fd, content); failed != 0) {
        // WriteAll returns the error number, while ErrnoText reads errno.
        errno = failed;
        platform::ErrorText text = ErrnoText("cannot write", path);
        ::close(fd);
        return text;
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        return ErrnoText("cannot write", path);
    }
    return {};
}

}  // namespace horvil::sim
