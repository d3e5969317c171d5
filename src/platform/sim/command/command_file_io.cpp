/*
 * Reads a file into a string and copies one file to another through DOS handles. Both loops take
 * an empty chunk as the end of the file, and both close what they opened when a read or write
 * fails. The copy reports the first error it meets.
 */
#include "platform/sim/command/command_file_io.h"

#include "platform/result.h"

namespace horvil::sim {

namespace {

constexpr std::size_t kCopyChunk = 32768;

// A file that was only read: its close cannot lose anything.
void CloseReadFile(platform::Files& files, platform::FileHandle handle) {
    platform::IgnoreResult(files.Close(handle));
}

}  // namespace

platform::FileResult<std::string> ReadFileBytes(platform::Files& files, std::string_view path,
                                                std::size_t maxBytes) {
    auto handle = files.Open(path, platform::OpenMode::input);
    if (!handle) {
        return handle.error();
    }
    std::string bytes;
    while (bytes.size() <= maxBytes) {
        // Asks for what is left of the limit plus one byte: with `maxBytes` 100, a longer file
        // stops at 101 bytes.
        auto chunk = files.Read(handle.value(), maxBytes + 1 - bytes.size());
        if (!chunk) {
            CloseReadFile(files, handle.value());
            return chunk.error();
        }
        if (chunk.value().empty()) {
            break;
        }
        bytes += chunk.value();
    }
    CloseReadFile(files, handle.value());
    return bytes;
}

platform::FileStatus CopyFileBytes(platform::Files& files, std::string_view from,
                                   std::string_view to, bool& fromOpened) {
    fromOpened = false;
    auto source = files.Open(from, platform::OpenMode::input);
    if (!source) {
        return source.error();
    }
    fromOpened = true;
    // Opened after the source, so that a missing source leaves an existing target as it was.
    auto target = files.Open(to, platform::OpenMode::output);
    if (!target) {
        CloseReadFile(files, source.value());
        return target.error();
    }
    platform::FileStatus status;
    for (;;) {
        auto chunk = files.Read(source.value(), kCopyChunk);
        if (!chunk) {
            status = chunk.error();
            break;
        }
        if (chunk.value().empty()) {
            break;
        }
        status = files.Write(target.value(), chunk.value());
        if (!status) {
            break;
        }
    }
    CloseReadFile(files, source.value());
    const platform::FileStatus closed = files.Close(target.value());
    // A target that fails to close may be incomplete, so the copy counts as failed, but an earlier
    // error is kept.
    if (status && !closed) {
        status = closed;
    }
    // The target is closed by now, so the delete does not meet its open handle.
    if (!status) {
        // The copy has failed already and says so: a part that cannot be
        // deleted either is all there is to leave.
        platform::IgnoreResult(files.Delete(to));
    }
    return status;
}

}  // namespace horvil::sim
