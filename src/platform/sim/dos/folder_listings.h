// The listings of host folders that the simulated DOS's case-blind name
// lookups go through: a folder is read once and its entries kept, so that a
// name not spelt as on the host does not cost a read of the whole folder
// each time (a results folder may hold thousands of reports).
//
// A kept listing is used only while it is known to be current:
// - the simulated DOS forgets the listings whenever it creates, replaces,
//   renames or deletes a file (Forget);
// - another process (a second machine on the shared results folder, or a
//   person) may change the folder too: every lookup first takes the
//   folder's status, and the listing is used only when the folder's device,
//   inode, change time and modification time are the ones seen when it was
//   read. A change within the file system's time-stamp granularity after
//   the read could leave those times as they were, so a listing read less
//   than kSettled after the folder's change time is read again once the
//   folder has been still that long; until then each lookup reads afresh.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sim/dos/host_file_ops.h"

namespace horvil::sim {

class FolderListings {
public:
    // How long after a folder's last change its listing is trusted to show it.
    static constexpr std::chrono::milliseconds kSettled{20};
    // How many folders are kept at most (the oldest read goes first).
    static constexpr std::size_t kKeptFolders = 16;

    // As FindEntry: the entry of the folder open as `folder` that `dosName`
    // names without regard to case (the exact spelling first, else the first
    // in byte order).
    platform::FileResult<std::optional<HostEntry>> Find(int folder, std::string_view dosName);
    // A folder changed: every kept listing is read again when next needed.
    void Forget() { listings_.clear(); }

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        timespec modified{};
        bool settled = false;            // read at least kSettled after `changed`
        std::vector<HostEntry> entries;  // the names DOS can show
    };

    std::vector<Listing> listings_;
};

}  // namespace horvil::sim
