/*
 * Wraps the Linux calls that the simulated drives stand on. OpenDriveRoot gives a descriptor for a
 * drive's folder, OpenInRoot opens paths beneath it, and FindEntry matches a DOS name against a
 * directory's real entries. WriteAll and SyncFd repeat interrupted calls and return a plain errno,
 * which ErrorOfErrno turns into a DOS error.
 */
#include "platform/sim/dos/host_file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"

namespace horvil::sim {

using platform::FileError;
using platform::FileResult;

// The descriptor held so far is closed first. Without the self-assignment test, Reset would close
// the very descriptor that is to be kept.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

// After this the caller must close the descriptor; the object is empty and its destructor does
// nothing.
int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The same errno can mean two things: ENOENT is pathNotFound for a missing directory on the way
// but fileNotFound for the last name. An errno not listed becomes ioError.
FileError ErrorOfErrno(int error, bool lastComponent) {
    switch (error) {
        case ENOENT:
            return lastComponent ? FileError::fileNotFound : FileError::pathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return FileError::pathNotFound;
        case ELOOP:  // a symbolic link on the way, or the file itself is one
            return lastComponent ? FileError::accessDenied : FileError::pathNotFound;
        case EEXIST:
            return FileError::fileExists;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileError::diskFull;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EXDEV:
        case EBUSY:
            return FileError::accessDenied;
        case EMFILE:
        case ENFILE:
            return FileError::tooManyOpenFiles;
        default:
            return FileError::ioError;
    }
}

FileResult<UniqueFd> OpenDriveRoot(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return FileError::invalidDrive;
    }
    // An O_PATH descriptor serves as a starting point for other opens but cannot be read, so
    // listing the root needs a second open.
    UniqueFd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        return errno == EACCES ? FileError::accessDenied : FileError::invalidDrive;
    }
    return root;
}

OpenOutcome OpenInRoot(int root, const std::string& relative, int flags, mode_t mode) {
    // Zeroed first, since openat2 rejects a request with unknown bits set.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_SYMLINKS;
    // An empty path would fail with ENOENT, so the root is asked for as ".".
    const char* path = relative.empty() ? "." : relative.c_str();
    for (;;) {
        const long fd = ::syscall(SYS_openat2, root, path, &how, sizeof how);
        if (fd >= 0) {
            return {UniqueFd(static_cast<int>(fd)), 0};
        }
        // EAGAIN comes when a rename elsewhere on the system disturbs the confined lookup; like
        // EINTR it is cured by trying again.
        if (errno != EINTR && errno != EAGAIN) {
            return {UniqueFd(), errno};
        }
    }
}

namespace {

// What an entry is, never following a link.
EntryKind KindOfEntry(int directory, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return EntryKind::file;
        case DT_DIR:
            return EntryKind::directory;
        // Some file systems give no type in the listing, so the entry itself is asked below.
        case DT_UNKNOWN:
            break;
        default:
            return EntryKind::other;
    }
    struct stat status {};
    if (::fstatat(directory, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that cannot be examined counts as other and is therefore not opened.
        return EntryKind::other;
    }
    if (S_ISREG(status.st_mode)) {
        return EntryKind::file;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::directory : EntryKind::other;
}

}  // namespace

FileResult<std::optional<HostEntry>> FindEntry(int directory, std::string_view dosName) {
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's stays
    // open. The duplicate shares the read position, hence the rewind before reading.
    const int listing = ::dup(directory);
    if (listing < 0) {
        return ErrorOfErrno(errno, false);
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        // Saved because close may change errno.
        const int error = errno;
        ::close(listing);
        return ErrorOfErrno(error, false);
    }
    ::rewinddir(dir);
    std::optional<HostEntry> found;
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (!platform::SameDosName(name, dosName) || !platform::IsDosVisibleName(name)) {
            continue;
        }
        // The scan goes on to the end because a better match may come later. For "A.TXT", "a.txt"
        // is replaced by "A.txt", which is lower in byte order; an exact "A.TXT" replaces either
        // and is then kept.
        if (found && (found->name == dosName || (name != dosName && name > found->name))) {
            continue;
        }
        found = HostEntry{std::string(name), KindOfEntry(directory, *entry)};
    }
    ::closedir(dir);
    if (error != 0) {
        return ErrorOfErrno(error, false);
    }
    return found;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // Treated as a full disk, since going round again without progress might never end.
        if (written == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace horvil::sim
