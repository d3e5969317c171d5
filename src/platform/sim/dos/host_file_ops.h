// The host calls beneath the simulated PC's drives: every path is opened
// relative to the drive folder's own descriptor with openat2, resolved inside
// that folder (RESOLVE_IN_ROOT) and never through a symbolic link
// (RESOLVE_NO_SYMLINKS), so nothing a DOS program names can reach outside its
// drive. Host errors become DOS file errors here.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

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

// openat2 of `relative` ("." for the root itself) inside the drive whose root
// descriptor is `root`, confined to it and following no symbolic link.
// Returns the descriptor or the errno.
struct OpenOutcome {
    UniqueFd fd;
    int error = 0;
};
OpenOutcome OpenInRoot(int root, const std::string& relative, int flags, mode_t mode = 0);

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

// Writes all of `bytes` at the descriptor's position, again after a short
// write; returns the errno of a failed write, or 0.
int WriteAll(int fd, std::string_view bytes);

// fsync, again after EINTR; returns the errno, or 0.
int SyncFd(int fd);

}  // namespace horvil::sim
