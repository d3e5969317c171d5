/*
 * Turns paths and names inside a drive folder into owned host descriptors, directory entries and
 * DOS errors. OpenDriveRoot gives the root descriptor that DrivePathOpener::Open resolves paths
 * against; Open probes for openat2 until resolution_ is settled, then keeps to the way found. Both
 * ways return an OpenOutcome with a descriptor or an errno, which ErrorOfErrno can map to a DOS
 * error. A name lookup runs from FindEntry through ReadDirectoryEntries to ForEachDirectoryEntry,
 * and ChooseEntry picks among the spellings. The write and sync helpers return a plain errno, 0
 * for success.
 */
#include "platform/sim/dos/host_file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dos_path.h"
#include "platform/sim/dos/folder_parts.h"

namespace horvil::sim {

using platform::FileError;
using platform::FileResult;

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-move would close the descriptor and then take over -1.
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

// The caller owns the returned descriptor and must close it; this object's destructor then has
// nothing left to close.
int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Forgetting the number keeps a later Reset or the destructor from closing it again, when
        // the process may have reused it for another file.
        fd_ = -1;
    }
}

FileError ErrorOfErrno(int error, bool lastComponent) {
    switch (error) {
        case ENOENT:
            // With ENOENT, a missing X.TXT in an existing folder is fileNotFound when the caller
            // passes true, and a missing folder on the way is pathNotFound when it passes false.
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
        // OpenByComponents answers EXDEV for a climb above the root, so such a path maps to
        // accessDenied.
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
    // An O_PATH descriptor serves as the starting point of later opens but cannot itself be read
    // or listed. O_DIRECTORY makes a plain file fail here with ENOTDIR, which becomes invalidDrive
    // below.
    UniqueFd root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        return errno == EACCES ? FileError::accessDenied : FileError::invalidDrive;
    }
    return root;
}

namespace {

// Shared by the probe and the real opens, so the probe tests the very flags that later opens rely
// on. An absolute path starts again at the root descriptor: "/x" means x inside the drive.
constexpr std::uint64_t kInRootResolution = RESOLVE_IN_ROOT | RESOLVE_NO_SYMLINKS;

// Whether open flags create a file, and so take a mode (O_TMPFILE holds the
// bits of O_DIRECTORY: all of its bits are asked for).
bool Creates(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Whether an open that failed with `error` is tried again.
bool Retried(int error) {
    // EAGAIN is openat2's answer when a rename or mount elsewhere raced with a ".." in the path,
    // so the same call can succeed the next time.
    return error == EINTR || error == EAGAIN;
}

// openat below `directory` of a name that is no symbolic link, with EINTR
// tried again.
OpenOutcome OpenNoFollow(int directory, const char* name, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::openat(directory, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            return {UniqueFd(fd), 0};
        }
        // errno is copied into the outcome at once, before another call can overwrite it.
        if (errno != EINTR) {
            return {UniqueFd(), errno};
        }
    }
}

}  // namespace

Openat2Call KernelOpenat2() {
    return [](int directory, const char* path, const open_how* how, std::size_t size) {
        return ::syscall(SYS_openat2, directory, path, how, size);
    };
}

// Opens the root itself as a probe, so a failure cannot come from a missing file on some path. The
// probe's descriptor is closed again; only the answer is kept, in the mutable resolution_ that
// lets the const Open settle it.
void DrivePathOpener::Decide(int root) const {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = kInRootResolution;
    for (;;) {
        const long fd = openat2_(root, ".", &how, sizeof how);
        if (fd >= 0) {
            ::close(static_cast<int>(fd));
            resolution_ = Resolution::openat2;
            return;
        }
        if (errno == ENOSYS || errno == EPERM) {
            resolution_ = Resolution::byComponent;
            return;
        }
        if (!Retried(errno)) {
            return;  // some other trouble (no descriptors left): found out next time
        }
    }
}

OpenOutcome DrivePathOpener::Open(int root, const std::string& relative, int flags,
                                  mode_t mode) const {
    if (resolution_ == Resolution::undecided) {
        Decide(root);
    }
    if (resolution_ == Resolution::byComponent) {
        return OpenByComponents(root, relative, flags, mode);
    }
    // Reached also when the probe left things undecided, as after EMFILE: the open then reports
    // its own errno, and the next Open probes again.
    return OpenWithOpenat2(root, relative, flags, mode);
}

OpenOutcome DrivePathOpener::OpenWithOpenat2(int root, const std::string& relative, int flags,
                                             mode_t mode) const {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 refuses a nonzero mode with EINVAL unless the flags create a file, whereas openat
    // ignores it. The caller's mode is therefore dropped for plain opens.
    how.mode = Creates(flags) ? mode : 0;
    how.resolve = kInRootResolution;
    const char* path = relative.empty() ? "." : relative.c_str();
    for (;;) {
        const long fd = openat2_(root, path, &how, sizeof how);
        if (fd >= 0) {
            return {UniqueFd(static_cast<int>(fd)), 0};
        }
        if (!Retried(errno)) {
            return {UniqueFd(), errno};
        }
    }
}

OpenOutcome OpenByComponents(int root, const std::string& relative, int flags, mode_t mode) {
    std::vector<std::string> names;
    // The loop also runs at begin == size, so names gets at least one element and names.back()
    // below is valid. "Y2K/Name.Txt" has 12 characters: the first name ends at 3, the second runs
    // from 4 to 12, and begin becomes 13. An empty path gives one empty name, and "Y2K/" gives
    // "Y2K" and "".
    for (std::size_t begin = 0; begin <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', begin), relative.size());
        names.push_back(relative.substr(begin, end - begin));
        begin = end + 1;
    }
    // The directories climbed down, each held open; none: the root.
    std::vector<UniqueFd> climbed;
    auto current = [&] { return climbed.empty() ? root : climbed.back().get(); };
    const std::string last = names.back();
    names.pop_back();
    for (const std::string& name : names) {
        // Skipping empty names makes "a//b" equal to "a/b", and a leading slash starts at the
        // drive root, not at the host's.
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            if (climbed.empty()) {
                return {UniqueFd(), EXDEV};
            }
            // Going up drops the innermost descriptor, which closes it and makes its parent
            // current again. The host is never asked for "..", so a folder moved meanwhile cannot
            // lead the walk elsewhere.
            climbed.pop_back();
            continue;
        }
        // O_PATH with O_NOFOLLOW opens a symbolic link itself instead of failing, so the type has
        // to be checked on the descriptor afterwards. Checking the descriptor, not the name, means
        // the object tested is the one climbed into.
        OpenOutcome next = OpenNoFollow(current(), name.c_str(), O_PATH, 0);
        if (!next.fd.valid()) {
            return next;
        }
        struct stat status {};
        if (::fstat(next.fd.get(), &status) != 0) {
            return {UniqueFd(), errno};
        }
        if (S_ISLNK(status.st_mode)) {
            return {UniqueFd(), ELOOP};
        }
        if (!S_ISDIR(status.st_mode)) {
            return {UniqueFd(), ENOTDIR};
        }
        climbed.push_back(std::move(next.fd));
    }
    // The last name is kept out of the loop because it is opened with the caller's flags. A final
    // ".." climbs up first and then opens ".", so "Y2K/.." opens the root.
    if (last == "..") {
        if (climbed.empty()) {
            return {UniqueFd(), EXDEV};
        }
        climbed.pop_back();
    }
    // After a trailing slash the last name is empty and the folder just climbed into is opened as
    // "."; with "Name.Txt/" the loop has already failed with ENOTDIR.
    const char* name = last.empty() || last == "." || last == ".." ? "." : last.c_str();
    return OpenNoFollow(current(), name, flags, Creates(flags) ? mode : 0);
}

EntryKind KindOfDirectoryEntry(int directory, const char* name, unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::file;
        case DT_DIR:
            return EntryKind::directory;
        case DT_UNKNOWN:
            break;
        default:
            return EntryKind::other;
    }
    struct stat status {};
    // An entry that vanished since it was listed, or whose status cannot be had, counts as other
    // and not as an error, so the listing goes on.
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::other;
    }
    if (S_ISREG(status.st_mode)) {
        return EntryKind::file;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::directory : EntryKind::other;
}

platform::FileStatus ForEachDirectoryEntry(int directory, EntryNames names,
                                           const std::function<void(HostEntry&&)>& each) {
    struct stat status {};
    if (::fstat(directory, &status) == 0) {
        // An empty optional, like a failed fstat above, falls through to the plain readdir loop
        // below.
        if (std::optional<std::vector<std::vector<HostEntry>>> read =
                ReadFolderInParts(directory, FolderPartsFor(status.st_size))) {
            for (std::vector<HostEntry>& part : *read) {
                for (HostEntry& entry : part) {
                    if (names == EntryNames::all || platform::IsDosVisibleName(entry.name)) {
                        each(std::move(entry));
                    }
                }
            }
            return {};
        }
    }
    // closedir closes the descriptor it was given, so a duplicate is handed over and the caller's
    // stays open. Both share one read position, which is why the stream is rewound before reading:
    // an earlier listing may have left it at the end.
    const int listing = ::dup(directory);
    if (listing < 0) {
        return ErrorOfErrno(errno, false);
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        // A failed fdopendir does not take the descriptor over, so it is closed here, with errno
        // saved first because close may change it.
        const int error = errno;
        ::close(listing);
        return ErrorOfErrno(error, false);
    }
    ::rewinddir(dir);
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on each round because the calls made for the previous entry may have set it.
        // Entries handed out before a failure are not taken back.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (names == EntryNames::all ? name == "." || name == ".."
                                     : !platform::IsDosVisibleName(name)) {
            continue;
        }
        each(HostEntry{std::string(name),
                       KindOfDirectoryEntry(directory, entry->d_name, entry->d_type)});
    }
    ::closedir(dir);
    if (error != 0) {
        return ErrorOfErrno(error, false);
    }
    return {};
}

FileResult<std::vector<HostEntry>> ReadDirectoryEntries(int directory, EntryNames names) {
    std::vector<HostEntry> entries;
    const platform::FileStatus read = ForEachDirectoryEntry(
        directory, names, [&](HostEntry&& entry) { entries.push_back(std::move(entry)); });
    if (!read) {
        return read.error();
    }
    return entries;
}

// The result does not depend on the order of the entries. For "name.TXT" among "name.txt",
// "Name.txt" and "NAME.TXT" no spelling is exact; each later one sorts lower, as capitals come
// before small letters, so "NAME.TXT" wins. An exact match replaces what was found and is then
// never replaced.
std::optional<HostEntry> ChooseEntry(const std::vector<HostEntry>& entries,
                                     std::string_view dosName) {
    const HostEntry* found = nullptr;
    for (const HostEntry& entry : entries) {
        if (!platform::SameDosName(entry.name, dosName)) {
            continue;
        }
        if (found != nullptr &&
            (found->name == dosName || (entry.name != dosName && entry.name > found->name))) {
            continue;
        }
        found = &entry;
    }
    return found == nullptr ? std::nullopt : std::optional<HostEntry>(*found);
}

FileResult<std::optional<HostEntry>> FindEntry(int directory, std::string_view dosName) {
    FileResult<std::vector<HostEntry>> entries = ReadDirectoryEntries(directory);
    if (!entries) {
        return entries.error();
    }
    // A name that matches nothing is a success holding an empty optional; an error means that the
    // folder could not be read.
    return ChooseEntry(entries.value(), dosName);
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
        if (written == 0) {
            // A write that takes nothing without an error is reported as a full disk, since trying
            // again could loop forever.
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        // Only an interrupted call is repeated. After a real write-back error a second fsync may
        // succeed although the data was lost, so the first error must reach the caller.
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int SyncDataFd(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace horvil::sim
