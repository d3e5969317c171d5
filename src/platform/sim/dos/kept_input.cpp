/*
 * Holds one input file's bytes in memory and hands them out again while stamps and the caller's
 * change count show nothing has changed. Keep replaces whatever was held, taking stamps, content
 * and a duplicate descriptor. Reopen compares the cheap in-memory facts first, then the host
 * stamps, and reads the bytes again only while the file's last change is too recent for its times
 * to be relied on.
 */
#include "platform/sim/dos/kept_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/sim/dos/folder_listings.h"

namespace horvil::sim {

namespace {

// The change time is included because a program can set the modification time back, but doing so
// moves the change time.
HostFileStamp StampOf(const struct stat& status) {
    return HostFileStamp{
        .device = status.st_dev,
        .inode = status.st_ino,
        .size = status.st_size,
        .modifiedSeconds = status.st_mtim.tv_sec,
        .modifiedNanoseconds = status.st_mtim.tv_nsec,
        .changedSeconds = status.st_ctim.tv_sec,
        .changedNanoseconds = status.st_ctim.tv_nsec,
    };
}

// The file's bytes from its start up to `limit` of them, fewer where it
// ends; nothing when a read fails.
std::optional<std::string> ReadUpTo(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        // pread takes its own offset, so the position that the descriptor shares with its
        // duplicates does not move.
        const ssize_t read = ::pread(fd, bytes.data() + got, limit - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

// Whether the stamp's change time lies at least kSettled before now.
bool Settled(const HostFileStamp& stamp) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative and the sum still holds: from 8 s 900 ns to 10 s 100 ns
    // is 2 s less 800 ns. A change time ahead of the clock gives a negative span, which counts as
    // not settled.
    const auto since = std::chrono::seconds(now.tv_sec - stamp.changedSeconds) +
                       std::chrono::nanoseconds(now.tv_nsec - stamp.changedNanoseconds);
    return since >= FolderListings::kSettled;
}

}  // namespace

std::optional<HostFileStamp> StampOfDescriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return StampOf(status);
}

std::optional<HostFileStamp> StampOfPath(const std::filesystem::path& path) {
    struct stat status {};
    // stat looks the name up anew, so a file replaced under the same name shows another inode.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return StampOf(status);
}

void KeptInput::Keep(std::string_view dosPath, const Drives& drives, std::uint64_t changes, int fd,
                     const std::filesystem::path& file, const std::filesystem::path& folder) {
    // Cleared first, so each early return below leaves nothing kept.
    kept_.reset();
    const std::optional<HostFileStamp> fileStamp = StampOfDescriptor(fd);
    const std::optional<HostFileStamp> folderStamp = StampOfPath(folder);
    // The sign is tested before the conversion, which would turn a negative size into a huge one.
    // A file of exactly 65536 bytes is still kept.
    if (!fileStamp || !folderStamp || fileStamp->size < 0 ||
        static_cast<std::size_t>(fileStamp->size) > kLargestKept) {
        return;
    }
    const auto size = static_cast<std::size_t>(fileStamp->size);
    std::optional<std::string> content = ReadUpTo(fd, size);
    // The stamp again: a file that changed while it was read is not kept.
    if (!content || content->size() != size || StampOfDescriptor(fd) != fileStamp) {
        return;
    }
    // The caller may close its own descriptor after this; the duplicate stays open for the rereads
    // in Reopen.
    UniqueFd again(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!again.valid()) {
        return;
    }
    kept_ = Kept{
        .dosPath = std::string(dosPath),
        .drives = drives,
        .changes = changes,
        .file = file,
        .folder = folder,
        .fileStamp = *fileStamp,
        .folderStamp = *folderStamp,
        .settled = Settled(*fileStamp),
        .fd = std::move(again),
        .content = std::make_shared<const std::string>(std::move(*content)),
    };
}

std::shared_ptr<const std::string> KeptInput::Reopen(std::string_view dosPath, const Drives& drives,
                                                     std::uint64_t changes) {
    // A mismatch here does not forget the file: opening another path in between leaves it ready
    // for the next open of its own.
    if (!kept_ || kept_->dosPath != dosPath || kept_->changes != changes ||
        !(kept_->drives == drives)) {
        return nullptr;
    }
    // A file or folder that is gone gives no stamp, which compares unequal too.
    if (StampOfPath(kept_->file) != kept_->fileStamp ||
        StampOfPath(kept_->folder) != kept_->folderStamp) {
        kept_.reset();
        return nullptr;
    }
    if (!kept_->settled) {
        // One byte more than kept: a file that grew shows it.
        const std::string& content = *kept_->content;
        // With 10 bytes kept, 11 are asked for; a grown file returns 11 and differs. A failed read
        // gives nothing, which also differs.
        if (ReadUpTo(kept_->fd.get(), content.size() + 1) != content) {
            kept_.reset();
            return nullptr;
        }
        // Once the last change is old enough, any later one must show in the times, so the
        // rereading stops.
        kept_->settled = Settled(kept_->fileStamp);
    }
    // The caller shares ownership, so these bytes outlive a later Keep or Forget.
    return kept_->content;
}

}  // namespace horvil::sim
