// Reading a big hash-indexed folder in parts at once.
//
// An ext4 folder with a hash index gives its entries in the order of their
// names' hashes, and a position in it (a d_off, a seek) is a hash: the major
// hash, halved, in the upper 32 bits, the minor hash beneath. Its read costs
// the kernel some hundreds of nanoseconds an entry (each name is hashed and
// sorted as the folder is read), a few milliseconds for a folder of
// thousands of reports. The hash range is cut into parts, each read on a
// descriptor of its own from the first position of its part up to the first
// entry at or after the next part's: the parts hold each entry once, and
// together, in order, they are the entries in the order a single read gives
// them.
//
// Each part is a read of its own: the parts may have been read at slightly
// different moments, as a single read's blocks are. (A folder's listing is
// watched from before it is read; see folder_listings.h.)
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/sim/dos/host_file_ops.h"

namespace horvil::sim {

// How many parts a folder of `bytes` is read in: one for each
// kFolderPartBytes of it (1: a single read), kMostFolderParts at most.
inline constexpr long long kFolderPartBytes = 64 * 1024;
inline constexpr std::size_t kMostFolderParts = 8;
std::size_t FolderPartsFor(long long bytes);

// The entries of the folder open as `directory` (every name but "." and
// ".."), read in `parts` parts at once, one on this thread and the others
// on threads of their own: the parts in order, each its entries in order. None when the folder is
// not a hash-indexed ext4 folder, or its positions are not hashes as above, or a part cannot be
// read: the caller then reads it once through.
std::optional<std::vector<std::vector<HostEntry>>> ReadFolderInParts(int directory,
                                                                     std::size_t parts);

}  // namespace horvil::sim
