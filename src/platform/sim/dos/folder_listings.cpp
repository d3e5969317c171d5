#include "platform/sim/dos/folder_listings.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/dos_path.h"

namespace horvil::sim {

using platform::FileResult;

namespace {

// The changes of a folder's names, and the end of the folder itself.
constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// The end of a watch: the folder removed, its file system unmounted, or the
// watch taken off.
constexpr std::uint32_t kWatchEnded = IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED;

// File systems on this host's own disks or in its memory: every change of
// their folders passes through this kernel and so reaches a watch. (A
// network file system changed by another host tells no watch; an overlay's
// lower layers may change beneath it.)
constexpr std::array<unsigned long, 5> kWatchableFileSystems = {
    EXT4_SUPER_MAGIC,  // also ext2 and ext3
    XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC,
};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether `now` lies at least `span` after `when`.
bool AtLeastAfter(const timespec& now, const timespec& when, std::chrono::nanoseconds span) {
    const auto since = std::chrono::seconds(now.tv_sec - when.tv_sec) +
                       std::chrono::nanoseconds(now.tv_nsec - when.tv_nsec);
    return since >= span;
}

bool OnWatchableFileSystem(int folder) {
    struct statfs system {};
    if (::fstatfs(folder, &system) != 0) {
        return false;
    }
    return std::find(kWatchableFileSystems.begin(), kWatchableFileSystems.end(),
                     static_cast<unsigned long>(system.f_type)) != kWatchableFileSystems.end();
}

// About as many entries as a folder of `status` holds, from its size: room
// for them at once, so that a folder of thousands of names is not moved
// again and again as it is read. (A folder takes some 16 to 32 bytes a short
// name; a number too small only costs a move.)
std::size_t ExpectedEntries(const struct stat& status) {
    constexpr off_t kBytesOfAnEntry = 24;
    constexpr off_t kMostExpected = off_t{1} << 17;
    return static_cast<std::size_t>(
        std::clamp(status.st_size / kBytesOfAnEntry, off_t{0}, kMostExpected));
}

// A hash of `name` as DOS compares names (FNV-1a of its letters in upper
// case): names that are the same to DOS have the same key.
std::uint32_t DosNameKey(std::string_view name) {
    constexpr std::uint32_t kOffsetBasis = 2166136261U;
    constexpr std::uint32_t kPrime = 16777619U;
    std::uint32_t key = kOffsetBasis;
    for (const char c : name) {
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        key = (key ^ static_cast<unsigned char>(upper)) * kPrime;
    }
    return key;
}

std::vector<std::string> NamesOf(const std::vector<HostEntry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const HostEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

}  // namespace

void FolderListings::Listing::Add(HostEntry&& entry) {
    keys.push_back(DosNameKey(entry.name));
    entries.push_back(std::move(entry));
}

std::optional<HostEntry> FolderListings::Listing::Choose(std::string_view dosName) const {
    const std::uint32_t key = DosNameKey(dosName);
    std::vector<HostEntry> named;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (keys[index] == key) {
            named.push_back(entries[index]);
        }
    }
    return ChooseEntry(named, dosName);
}

void FolderListings::Listing::RemoveNamed(const std::string& name) {
    const std::uint32_t key = DosNameKey(name);
    for (std::size_t index = keys.size(); index-- > 0;) {
        if (keys[index] == key && entries[index].name == name) {
            if (index + 1 < entries.size()) {
                entries[index] = std::move(entries.back());
                keys[index] = keys.back();
            }
            entries.pop_back();
            keys.pop_back();
        }
    }
}

FolderListings::~FolderListings() {
    if (!watcher_.valid()) {
        return;
    }
    // The watched folders' descriptors go now; the watches with the instance.
    listings_.clear();
    const int watcher = watcher_.Release();
    try {
        std::thread([watcher] { ::close(watcher); }).detach();
    } catch (const std::system_error&) {
        ::close(watcher);  // no thread to be had: the wait is taken here
    }
}

FileResult<std::optional<HostEntry>> FolderListings::Find(int folder, std::string_view dosName) {
    FileResult<Listing*> listing = Current(folder);
    if (!listing) {
        return listing.error();
    }
    if (listing.value() == nullptr) {
        return FindEntry(folder, dosName);
    }
    return listing.value()->Choose(dosName);
}

FileResult<std::vector<std::string>> FolderListings::Names(int folder) {
    FileResult<Listing*> listing = Current(folder);
    if (!listing) {
        return listing.error();
    }
    if (listing.value() == nullptr) {
        FileResult<std::vector<HostEntry>> entries = ReadDirectoryEntries(folder);
        if (!entries) {
            return entries.error();
        }
        return NamesOf(entries.value());
    }
    return NamesOf(listing.value()->entries);
}

platform::FileStatus FolderListings::ReadWhole(int folder,
                                               const std::function<void(const HostEntry&)>& each) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return ForEachDirectoryEntry(folder, EntryNames::all,
                                     [&](HostEntry&& entry) { each(entry); });
    }
    CatchUp();
    FileResult<Listing*> read = Read(folder, status, &each);
    if (!read) {
        return read.error();
    }
    return {};
}

void FolderListings::Forget() {
    std::erase_if(listings_, [](const Listing& listing) { return listing.watch < 0; });
}

FileResult<FolderListings::Listing*> FolderListings::Current(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return nullptr;
    }
    CatchUp();
    auto kept = std::find_if(listings_.begin(), listings_.end(), [&](const Listing& listing) {
        return listing.device == status.st_dev && listing.inode == status.st_ino;
    });
    if (kept != listings_.end() &&
        (kept->watch >= 0 || (kept->settled && SameTime(kept->changed, status.st_ctim) &&
                              SameTime(kept->modified, status.st_mtim)))) {
        return &*kept;
    }
    return Read(folder, status, nullptr);
}

FileResult<FolderListings::Listing*> FolderListings::Read(
    int folder, const struct stat& status, const std::function<void(const HostEntry&)>* each) {
    auto found = std::find_if(listings_.begin(), listings_.end(), [&](const Listing& listing) {
        return listing.device == status.st_dev && listing.inode == status.st_ino;
    });
    if (found != listings_.end()) {
        Drop(static_cast<std::size_t>(found - listings_.begin()));
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Listing listing;
    listing.device = status.st_dev;
    listing.inode = status.st_ino;
    listing.changed = status.st_ctim;
    listing.modified = status.st_mtim;
    listing.settled = AtLeastAfter(now, status.st_ctim, kSettled);
    listing.entries.reserve(ExpectedEntries(status));
    listing.keys.reserve(ExpectedEntries(status));
    // The watch comes first: a change while the folder is read is an event
    // too (one that the listing may show already, which changes nothing).
    listing.watch = Watch(folder, status);
    if (listing.watch >= 0) {
        listing.folder = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!listing.folder.valid()) {
            ::inotify_rm_watch(watcher_.get(), listing.watch);
            listing.watch = -1;
        }
    }
    const platform::FileStatus read =
        each == nullptr
            ? ForEachDirectoryEntry(folder, EntryNames::dosVisible,
                                    [&](HostEntry&& entry) { listing.Add(std::move(entry)); })
            : ForEachDirectoryEntry(folder, EntryNames::all, [&](HostEntry&& entry) {
                  (*each)(entry);
                  if (platform::IsDosVisibleName(entry.name)) {
                      listing.Add(std::move(entry));
                  }
              });
    if (!read) {
        if (listing.watch >= 0) {
            ::inotify_rm_watch(watcher_.get(), listing.watch);
        }
        return read.error();
    }
    if (listings_.size() == kKeptFolders) {
        Drop(0);
    }
    listings_.push_back(std::move(listing));
    return &listings_.back();
}

int FolderListings::Watch(int folder, const struct stat& status) {
    if (watching_ == Watching::never || !OnWatchableFileSystem(folder)) {
        return -1;
    }
    if (!watcherTried_) {
        watcherTried_ = true;
        watcher_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        watcherProcess_ = ::getpid();
    }
    if (!watcher_.valid()) {
        return -1;
    }
    // A watch takes a path: the folder's descriptor as the process sees it.
    const std::string path = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(watcher_.get(), path.c_str(), kWatchedChanges);
    if (watch < 0) {
        return -1;
    }
    struct stat watched {};
    if (::stat(path.c_str(), &watched) != 0 || watched.st_dev != status.st_dev ||
        watched.st_ino != status.st_ino) {
        ::inotify_rm_watch(watcher_.get(), watch);
        return -1;
    }
    return watch;
}

void FolderListings::CatchUp() {
    if (!watcher_.valid()) {
        return;
    }
    if (watcherProcess_ != ::getpid()) {
        LeaveParentsWatches();
        return;
    }
    alignas(inotify_event) std::array<char, 16 * 1024> events{};
    for (;;) {
        const ssize_t got = ::read(watcher_.get(), events.data(), events.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got < 0 && errno != EAGAIN) {
                DropWatched();  // what came cannot be known
            }
            return;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, events.data() + at, sizeof event);
            const char* name = events.data() + at + sizeof event;
            at += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                DropWatched();
                continue;
            }
            const auto listing =
                std::find_if(listings_.begin(), listings_.end(),
                             [&](const Listing& kept) { return kept.watch == event.wd; });
            if (listing == listings_.end()) {
                continue;
            }
            if ((event.mask & kWatchEnded) != 0) {
                Drop(static_cast<std::size_t>(listing - listings_.begin()));
                continue;
            }
            const std::string changed(name, ::strnlen(name, event.len));
            if (platform::IsDosVisibleName(changed)) {
                LookAgain(*listing, changed);
            }
        }
    }
}

void FolderListings::LookAgain(Listing& listing, const std::string& name) {
    listing.RemoveNamed(name);
    struct stat status {};
    if (::fstatat(listing.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        const EntryKind kind = S_ISREG(status.st_mode)   ? EntryKind::file
                               : S_ISDIR(status.st_mode) ? EntryKind::directory
                                                         : EntryKind::other;
        listing.Add(HostEntry{name, kind});
    } else if (errno != ENOENT) {
        // The name cannot be told: the folder is read afresh when next needed.
        Drop(static_cast<std::size_t>(&listing - listings_.data()));
    }
}

void FolderListings::Drop(std::size_t index) {
    if (listings_[index].watch >= 0) {
        // The watch may be gone already (its folder removed): nothing to undo.
        ::inotify_rm_watch(watcher_.get(), listings_[index].watch);
    }
    listings_.erase(listings_.begin() + static_cast<std::ptrdiff_t>(index));
}

void FolderListings::DropWatched() {
    for (std::size_t index = listings_.size(); index-- > 0;) {
        if (listings_[index].watch >= 0) {
            Drop(index);
        }
    }
}

void FolderListings::LeaveParentsWatches() {
    std::erase_if(listings_, [](const Listing& listing) { return listing.watch >= 0; });
    watcher_.Reset();
    watcherTried_ = false;
}

}  // namespace horvil::sim
