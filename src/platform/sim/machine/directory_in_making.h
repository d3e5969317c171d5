// A directory that appears under its name only when it is whole: a machine
// directory while it is made. It is made under another name beside its
// place (`.NAME.horvil-new`, flock'ed while it lives), filled there without
// flushing each file, and on Finish flushed with its whole file system
// (syncfs), renamed into place and the folder above flushed. A crash of the
// host at any moment thus leaves under the name either nothing or the whole
// directory; whatever came under the name in the meantime is never replaced. What a crash leaves
// under the other name, the next making of the same place removes: a
// directory of that name whose lock can be had is no one's.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace horvil::sim {

class DirectoryInMaking {
public:
    // The directory in making beside `place` (which does not exist); an
    // error when another process is making it.
    static platform::TextResult<DirectoryInMaking> Begin(const std::filesystem::path& place);
    DirectoryInMaking(DirectoryInMaking&& other) noexcept;
    DirectoryInMaking& operator=(DirectoryInMaking&&) = delete;
    DirectoryInMaking(const DirectoryInMaking&) = delete;
    DirectoryInMaking& operator=(const DirectoryInMaking&) = delete;
    // A directory that was not finished goes with everything in it.
    ~DirectoryInMaking();

    // Where the directory is filled.
    const std::filesystem::path& folder() const { return temporary_; }
    // Flushes it and puts it in place; the error names the failure (the
    // place is then as it was, and the temporary directory goes).
    platform::TextStatus Finish();

private:
    DirectoryInMaking(std::filesystem::path place, std::filesystem::path temporary, int lock)
        : place_(std::move(place)), temporary_(std::move(temporary)), lock_(lock) {}
    void Abandon();

    std::filesystem::path place_;
    std::filesystem::path temporary_;
    int lock_ = -1;  // the temporary directory, flock'ed
};

// Flushes the file system that holds `folder` (syncfs): for a directory
// filled in place with unflushed files.
platform::TextStatus FlushFileSystemOf(const std::filesystem::path& folder);

// Writes `content` as the whole of the file at `path`, without flushing it:
// for files inside a DirectoryInMaking, which Finish flushes together.
platform::TextStatus WriteUnflushedFile(const std::filesystem::path& path,
                                        std::string_view content);

}  // namespace horvil::sim
