// The last file a DOS path opened for input, kept whole after its close so
// that the next open of the same path reads it without the host.
//
// COMMAND opens a batch file again for every line and reads on from where
// the last line ended; the simulated DOS's part of that (each open, read and
// close, with its time and its place in the fault plan) stays as it is, but
// while nothing can have changed what the path reaches, the bytes come from
// here. "Nothing changed" is: the same path, the drives as they were, no
// operation of the simulated DOS since that may change a file or a folder,
// the path still naming the same host file, and that file and its folder
// with the size and times they had, so that a change by another process is
// seen too. A change within the file system's time-stamp granularity could
// leave those times as they were: while the file changed less than
// FolderListings::kSettled before it was kept, its bytes are read again and
// compared at each open. (The folder's times are taken as they stand: only
// a name created by another process in that moment, in another spelling of
// the same name, would go unseen.) A file over kLargestKept is not kept.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/dos/drives.h"
#include "platform/sim/dos/host_file_ops.h"

namespace horvil::sim {

// What says that a host file or folder is the one it was: its identity, size
// and modification and change times.
struct HostFileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    friend bool operator==(const HostFileStamp&, const HostFileStamp&) = default;
};

// The stamp of an open descriptor, or of a path; nothing when it cannot be read.
std::optional<HostFileStamp> StampOfDescriptor(int fd);
std::optional<HostFileStamp> StampOfPath(const std::filesystem::path& path);

class KeptInput {
public:
    static constexpr std::size_t kLargestKept = 64 * 1024;

    // Keeps the file open on `fd` (read from its start, the descriptor's
    // position left alone) as what `dosPath` reaches, the drives and the
    // count of changing operations being what they are; the host file is
    // `file`, in `folder`. Keeps nothing, and forgets what it kept, when the
    // file is too large or cannot be read.
    void Keep(std::string_view dosPath, const Drives& drives, std::uint64_t changes, int fd,
              const std::filesystem::path& file, const std::filesystem::path& folder);
    // The kept bytes, when `dosPath` reaches them still.
    std::shared_ptr<const std::string> Reopen(std::string_view dosPath, const Drives& drives,
                                              std::uint64_t changes);
    void Forget() { kept_.reset(); }

private:
    struct Kept {
        std::string dosPath;
        Drives drives;
        std::uint64_t changes = 0;
        std::filesystem::path file;
        std::filesystem::path folder;
        HostFileStamp fileStamp;
        HostFileStamp folderStamp;
        bool settled = false;  // the file had been still long enough when kept
        UniqueFd fd;           // the file, to read it again while not settled
        std::shared_ptr<const std::string> content;
    };
    std::optional<Kept> kept_;
};

}  // namespace horvil::sim
