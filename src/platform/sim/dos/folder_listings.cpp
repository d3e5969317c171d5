#include "platform/sim/dos/folder_listings.h"

#include <time.h>

#include <algorithm>

namespace horvil::sim {

using platform::FileResult;

namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether `now` lies at least `span` after `when`.
bool AtLeastAfter(const timespec& now, const timespec& when, std::chrono::nanoseconds span) {
    const auto since = std::chrono::seconds(now.tv_sec - when.tv_sec) +
                       std::chrono::nanoseconds(now.tv_nsec - when.tv_nsec);
    return since >= span;
}

}  // namespace

FileResult<std::optional<HostEntry>> FolderListings::Find(int folder, std::string_view dosName) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) {
        return FindEntry(folder, dosName);
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settledNow = AtLeastAfter(now, status.st_ctim, kSettled);
    auto kept = std::find_if(listings_.begin(), listings_.end(), [&](const Listing& listing) {
        return listing.device == status.st_dev && listing.inode == status.st_ino;
    });
    if (kept != listings_.end() && kept->settled && SameTime(kept->changed, status.st_ctim) &&
        SameTime(kept->modified, status.st_mtim)) {
        return ChooseEntry(kept->entries, dosName);
    }
    FileResult<std::vector<HostEntry>> entries = ReadDirectoryEntries(folder);
    if (!entries) {
        return entries.error();
    }
    if (kept == listings_.end()) {
        if (listings_.size() == kKeptFolders) {
            listings_.erase(listings_.begin());
        }
        kept = listings_.insert(listings_.end(), Listing{});
    }
    kept->device = status.st_dev;
    kept->inode = status.st_ino;
    kept->changed = status.st_ctim;
    kept->modified = status.st_mtim;
    kept->settled = settledNow;
    kept->entries = std::move(entries.value());
    return ChooseEntry(kept->entries, dosName);
}

}  // namespace horvil::sim
