// The listings of host folders that the simulated DOS's case-blind name
// lookups and its directory listings go through: a folder is read once and
// its entries kept, so that a name not spelt as on the host does not cost a
// read of the whole folder each time (a results folder may hold thousands of
// reports).
//
// A kept listing is used only while it is known to be current, by one of two
// ways:
// - Watched: on a file system of this host's own disks or memory, a folder
//   is watched (inotify) from before it is read. Every change of its names,
//   by this DOS or by any other process, is an event, and the events that
//   came are applied to the listing before it answers: each name an event
//   tells of is looked up again as it stands, so that the order of several
//   events on one name does not matter. A watch that ends (the folder is
//   removed) or events that were lost (the queue overflowed) drop the
//   listing, which is read afresh when next needed.
// - By the folder's status, where there is no watch (a network file system,
//   which shows a change made on another host to no watch; no inotify):
//   - the simulated DOS forgets these listings whenever it creates,
//     replaces, renames or deletes a file (Forget);
//   - another process may change the folder too: every lookup first takes
//     the folder's status, and the listing is used only when the folder's
//     device, inode, change time and modification time are the ones seen
//     when it was read. A change within the file system's time-stamp
//     granularity after the read could leave those times as they were, so a
//     listing read less than kSettled after the folder's change time is read
//     again once the folder has been still that long; until then each lookup
//     reads afresh.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sim/dos/host_file_ops.h"

namespace horvil::sim {

class FolderListings {
public:
    // How long after a folder's last change a listing read by its status is
    // trusted to show it.
    static constexpr std::chrono::milliseconds kSettled{20};
    // How many folders are kept at most (the oldest read goes first).
    static constexpr std::size_t kKeptFolders = 16;

    enum class Watching : std::uint8_t {
        whereLocal,  // watch the folders of local file systems
        never,       // keep every listing by the folder's status
    };

    explicit FolderListings(Watching watching = Watching::whereLocal) : watching_(watching) {}
    FolderListings(FolderListings&&) noexcept = default;
    FolderListings& operator=(FolderListings&&) = delete;
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;
    // The inotify instance is closed beside, on a thread of its own: its
    // close waits for the kernel to be done with its watches (a grace
    // period, some milliseconds), which the end of a machine need not wait.
    ~FolderListings();

    // As FindEntry: the entry of the folder open as `folder` that `dosName`
    // names without regard to case (the exact spelling first, else the first
    // in byte order).
    platform::FileResult<std::optional<HostEntry>> Find(int folder, std::string_view dosName);
    // The names DOS can show of the folder open as `folder`, as the host
    // spells them, in no set order.
    platform::FileResult<std::vector<std::string>> Names(int folder);
    // Reads the folder open as `folder` afresh and keeps its listing; hands
    // `each` every entry it holds, the names DOS cannot show among them, for
    // a caller that looks for those too.
    platform::FileStatus ReadWhole(int folder, const std::function<void(const HostEntry&)>& each);
    // This DOS changed a folder: every kept listing that no watch keeps
    // current is read again when next needed.
    void Forget();

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        int watch = -1;   // the inotify watch; -1: kept by the folder's status
        UniqueFd folder;  // of a watched listing: where the names of its events are looked up
        timespec changed{};
        timespec modified{};
        bool settled = false;            // read at least kSettled after `changed`
        std::vector<HostEntry> entries;  // the names DOS can show, in no set order
        // Of each entry, a hash of its name as DOS compares it (in upper
        // case): a lookup compares the names of the few of its hash only.
        std::vector<std::uint32_t> keys;

        void Add(HostEntry&& entry);
        // The entry `dosName` names, as ChooseEntry chooses it.
        std::optional<HostEntry> Choose(std::string_view dosName) const;
        // Removes the entries spelt exactly `name`.
        void RemoveNamed(const std::string& name);
    };

    // The kept listing of `folder`, current, read afresh when it has to be;
    // none when the folder's status cannot be taken.
    platform::FileResult<Listing*> Current(int folder);
    // Reads `folder` (of `status`) into its kept listing, handing `each`
    // (when given) every entry, those DOS cannot show too.
    platform::FileResult<Listing*> Read(int folder, const struct stat& status,
                                        const std::function<void(const HostEntry&)>* each);
    // A watch on `folder` (of `status`) when its file system tells every
    // change to one; -1 otherwise.
    int Watch(int folder, const struct stat& status);
    // Applies the events that came to the watched listings.
    void CatchUp();
    void LookAgain(Listing& listing, const std::string& name);
    void Drop(std::size_t index);
    void DropWatched();
    // In a child forked since the watches were made: drops the watched
    // listings, leaves the parent's instance alone and makes its own later.
    void LeaveParentsWatches();

    Watching watching_;
    UniqueFd watcher_;  // the inotify instance, made with the first watch
    // The process that made it: a child forked since shares it, and must
    // neither take the parent's events nor take off its watches.
    pid_t watcherProcess_ = 0;
    bool watcherTried_ = false;
    std::vector<Listing> listings_;
};

}  // namespace horvil::sim
