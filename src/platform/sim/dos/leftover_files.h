// The temporary files of replacements, and their removal when a run that
// wrote them was killed before it could remove them itself.
//
// A file replaced whole is written under a temporary name in the target's
// folder and renamed over the target. Two naming patterns are ours, exactly:
//   .horvil-PID-N-M.tmp     a drive's replacement (decimal process id, count
//                           and random number; SimFiles)
//   .NAME.horvil-XXXXXX.tmp a host file's replacement, machine.toml among
//                           them (six letters or digits; ReplaceFileAtomically)
// No other name is ever removed: a user's `.machine.toml.backup` or
// `.horvil-notes.tmp` stays.
//
// In use is told by a lock, not by the process id in the name: the writer
// holds an flock on its temporary file from right after it is made until it
// is renamed or removed. The lock goes with the writer's process, and on a
// shared network drive it is seen by every host, where a process id names a
// process on one host only. The writer takes the lock without waiting and
// then makes sure the name is still its file: a start that removed the file
// in the moment between its creation and the lock is noticed, and the writer
// takes a new name.
//
// A start removes a file of either pattern when it is a regular file last
// changed before the start, its lock can be had at once, and its name still
// holds the file locked. Drive folders are searched down through the folders
// DOS can see (never through a symbolic link, and never into a folder whose
// name DOS cannot show); the machine directory only at its top.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/sim/dos/folder_listings.h"

namespace horvil::sim {

// Whether `name` is exactly a temporary name of one of the two patterns.
bool IsDriveTemporaryName(std::string_view name);
bool IsHostReplacementName(std::string_view name);

// Locks the temporary file `fd` just made as `name` in `directory` (a
// descriptor, or AT_FDCWD with a path): true when the lock is held and the
// name still holds the file; false when a start took it first (the caller
// closes it and tries another name).
bool HoldNewTemporary(int directory, const char* name, int fd);

enum class LeftoverSearch { topOnly, dosFolders };

// Removes the stale temporary files of `folder` (see the top of this file);
// the count of files removed. What cannot be read or removed is left alone.
// With `listings`, each folder is read through them and its listing kept,
// so that the simulated DOS need not read it again.
int RemoveStaleTemporaries(const std::filesystem::path& folder,
                           std::chrono::system_clock::time_point start, LeftoverSearch search,
                           FolderListings* listings = nullptr);

}  // namespace horvil::sim
