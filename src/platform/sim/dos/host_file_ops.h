// The host calls beneath the simulated PC's drives: every path is opened
// relative to the drive folder's own descriptor, resolved inside that folder
// and never through a symbolic link, so nothing a DOS program names can
// reach outside its drive. Host errors become DOS file errors here.
//
// Paths are opened with openat2 (RESOLVE_IN_ROOT | RESOLVE_NO_SYMLINKS)
// where the kernel has it. Where it has not (kernels before 5.6, a seccomp
// sandbox that refuses the call, valgrind) the first open finds out, once:
// a probe of the root itself that answers ENOSYS, or EPERM (which openat2
// of the root with O_PATH never answers but a seccomp filter does). From
// then on paths are opened one component at a time below the root, each
// directory with O_PATH | O_NOFOLLOW and checked to be a directory, the last
// component with O_NOFOLLOW: a symbolic link anywhere is refused as openat2
// refuses it (ELOOP), and ".." that would climb above the root is refused
// (EXDEV) where openat2 stays at the root. Neither way ever leaves the drive.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

struct open_how;  // <linux/openat2.h>

namespace horvil::sim {

// A host file descriptor closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// A DOS error for a host errno. `lastComponent` tells whether the error
// concerns the file itself (fileNotFound) or a directory on its way
// (pathNotFound).
platform::FileError ErrorOfErrno(int error, bool lastComponent);

// The O_PATH descriptor of a drive's folder; invalidDrive when the folder is
// missing or no directory, accessDenied when it may not be searched.
platform::FileResult<UniqueFd> OpenDriveRoot(const std::filesystem::path& folder);

// A descriptor, or the errno of the open that failed.
struct OpenOutcome {
    UniqueFd fd;
    int error = 0;
};

// The openat2 system call as the kernel answers it: a descriptor, or -1 with
// errno set. Tests give a stand-in that fails.
using Openat2Call =
    std::function<long(int directory, const char* path, const open_how* how, std::size_t size)>;
Openat2Call KernelOpenat2();

// Opens paths inside drives, by openat2 or, where that is missing, component
// by component (see the top of this file). Each file service holds one.
class DrivePathOpener {
public:
    enum class Resolution : std::uint8_t { undecided, openat2, byComponent };

    explicit DrivePathOpener(Openat2Call openat2 = KernelOpenat2())
        : openat2_(std::move(openat2)) {}

    // Opens `relative` ("." or empty for the root itself) inside the drive
    // whose root descriptor is `root`, confined to it and following no
    // symbolic link.
    OpenOutcome Open(int root, const std::string& relative, int flags, mode_t mode = 0) const;
    // How paths are opened; undecided before the first open.
    Resolution resolution() const { return resolution_; }

private:
    void Decide(int root) const;
    OpenOutcome OpenWithOpenat2(int root, const std::string& relative, int flags,
                                mode_t mode) const;

    Openat2Call openat2_;
    // Found out by the first open, kept for every later one.
    mutable Resolution resolution_ = Resolution::undecided;
};

// Opens `relative` below `root` one component at a time, as DrivePathOpener
// does without openat2.
OpenOutcome OpenByComponents(int root, const std::string& relative, int flags, mode_t mode = 0);

enum class EntryKind : std::uint8_t {
    file,  // a regular file
    directory,
    other,  // a symbolic link, a device node, a pipe: never opened
};

// A directory entry that a DOS name reaches.
struct HostEntry {
    std::string name;  // the host spelling
    EntryKind kind = EntryKind::file;
};

// The entry of the directory open as `directory` (a readable descriptor) that
// `dosName` names, without regard to case. Names DOS cannot show are never
// found; a symbolic link or a special file is found as EntryKind::other, so
// that it is refused rather than passed by and shadowed by a new file.
// When several host names differ only in case, the one spelled exactly as
// `dosName` wins, else the first in byte order.
platform::FileResult<std::optional<HostEntry>> FindEntry(int directory, std::string_view dosName);

enum class EntryNames : std::uint8_t {
    dosVisible,  // the names DOS can show
    all,         // every name but "." and ".."
};

// What the entry `name` of `directory` is, by the type its folder read gave
// (DT_REG, DT_DIR, ...; DT_UNKNOWN: its status is taken), never following a
// link.
EntryKind KindOfDirectoryEntry(int directory, const char* name, unsigned char type);

// Hands `each` the entries of the directory open as `directory` (those whose
// names DOS can show, or all), each with its kind, in the order the
// directory gives them; the error of a read that broke off. A big
// hash-indexed folder is read in parts at once (folder_parts.h).
platform::FileStatus ForEachDirectoryEntry(int directory, EntryNames names,
                                           const std::function<void(HostEntry&&)>& each);
// The entries ForEachDirectoryEntry hands out, as one list.
platform::FileResult<std::vector<HostEntry>> ReadDirectoryEntries(
    int directory, EntryNames names = EntryNames::dosVisible);
// Of `entries`, the one `dosName` names as FindEntry chooses it.
std::optional<HostEntry> ChooseEntry(const std::vector<HostEntry>& entries,
                                     std::string_view dosName);

// Writes all of `bytes` at the descriptor's position, again after a short
// write; returns the errno of a failed write, or 0.
int WriteAll(int fd, std::string_view bytes);

// fsync, again after EINTR; returns the errno, or 0.
int SyncFd(int fd);
// fdatasync(fd), again after EINTR: the file's bytes and what reading them
// back needs (its size), not its times; 0 or the errno.
int SyncDataFd(int fd);

}  // namespace horvil::sim
