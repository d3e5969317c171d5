// DOS files by DOS path ("C:\Y2K\Horvil.Log", "~Y2KDat.Tmp", "A:Report.Rpt").
//
// Every failure is a result the caller tests, never an exception: the error
// trap of a DOS program. A path names a file on one drive of the machine and
// never reaches outside it; names match without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/call_gate.h"
#include "platform/result.h"

namespace horvil::platform {

// Why a file operation failed, after the DOS error codes.
enum class FileError : std::uint8_t {
    fileNotFound,      // 02h
    pathNotFound,      // 03h
    tooManyOpenFiles,  // 04h
    accessDenied,      // 05h: read-only, a directory, a device that refuses
    invalidHandle,     // 06h
    invalidDrive,      // 0Fh: no such drive, or the drive's folder is unreadable
    fileExists,        // 50h: a new file was asked for and the name is taken
    invalidName,       // a name DOS cannot hold
    diskFull,
    ioError,  // the host failed the operation otherwise
};

std::string_view FileErrorText(FileError error);

// The value of a file operation, or the error that prevented it; success or
// the error of one that yields nothing.
template <typename T>
using FileResult = Result<T, FileError>;
using FileStatus = Status<FileError>;

struct FileHandle {
    int id = -1;
    friend bool operator==(const FileHandle&, const FileHandle&) = default;
};

enum class OpenMode : std::uint8_t {
    input,      // read an existing file
    output,     // create, or truncate an existing file
    append,     // create, or write after the end of an existing file
    createNew,  // create; fileExists when the name is taken (the test and the
                // creation are one step, so two machines never take one name)
    replace,    // write a new content that replaces the file whole at Close:
                // until then (and if the program ends first) the old file stays
};

class Files {
public:
    explicit Files(CallGate& gate) : gate_(gate) {}
    virtual ~Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    FileResult<FileHandle> Open(std::string_view path, OpenMode mode) {
        gate_.Enter(CallKind::fileOperation);
        return DoOpen(path, mode);
    }
    // The next line of a file open for input, without its CR LF (or LF);
    // nothing at the end of the file. A Ctrl-Z ends the file.
    FileResult<std::optional<std::string>> ReadLine(FileHandle handle) {
        gate_.Enter(CallKind::fileOperation);
        return DoReadLine(handle);
    }
    // Up to `maxBytes` bytes; an empty text at the end of the file.
    FileResult<std::string> Read(FileHandle handle, std::size_t maxBytes) {
        gate_.Enter(CallKind::fileOperation);
        return DoRead(handle, maxBytes);
    }
    // Writes the bytes as they are (a line's CR LF is the caller's).
    FileStatus Write(FileHandle handle, std::string_view bytes) {
        gate_.Enter(CallKind::fileOperation);
        return DoWrite(handle, bytes);
    }
    // Appends one whole record to a file open for appending that other
    // machines may append to at the same moment: the file is locked, a CR LF
    // is written first when the file does not end in one, the record goes in
    // one write, the file is flushed to the disk, the lock released. No two
    // records ever interleave.
    FileStatus AppendRecord(FileHandle handle, std::string_view record) {
        gate_.Enter(CallKind::fileOperation);
        return DoAppendRecord(handle, record);
    }
    // Flushes what was written to the disk.
    FileStatus Commit(FileHandle handle) {
        gate_.Enter(CallKind::fileOperation);
        return DoCommit(handle);
    }
    // Closes the file; for `replace` this puts the new content in place.
    FileStatus Close(FileHandle handle) {
        gate_.Enter(CallKind::fileOperation);
        return DoClose(handle);
    }
    // Renames a file within its drive; fails when `to` exists.
    FileStatus Rename(std::string_view from, std::string_view to) {
        gate_.Enter(CallKind::fileOperation);
        return DoRename(from, to);
    }
    FileStatus Delete(std::string_view path) {
        gate_.Enter(CallKind::fileOperation);
        return DoDelete(path);
    }
    // Every name a directory holds that a DOS path reaches (files, folders
    // and whatever else takes a name there), as spelt, in no set order: one
    // look at the directory, in place of a test of each name.
    FileResult<std::vector<std::string>> DirectoryNames(std::string_view directory) {
        gate_.Enter(CallKind::fileOperation);
        return DoDirectoryNames(directory);
    }
    // The current drive's letter, 'A' to 'Z'.
    char CurrentDrive() {
        gate_.Enter(CallKind::fileOperation);
        return DoCurrentDrive();
    }
    // The current directory of a drive (0 for the current one), without the
    // drive: "\" for the root, else "\Y2K" and so on.
    FileResult<std::string> CurrentDirectory(char drive = 0) {
        gate_.Enter(CallKind::fileOperation);
        return DoCurrentDirectory(drive);
    }
    FileStatus ChangeDrive(char drive) {
        gate_.Enter(CallKind::fileOperation);
        return DoChangeDrive(drive);
    }
    FileStatus ChangeDirectory(std::string_view path) {
        gate_.Enter(CallKind::fileOperation);
        return DoChangeDirectory(path);
    }

protected:
    virtual FileResult<FileHandle> DoOpen(std::string_view path, OpenMode mode) = 0;
    virtual FileResult<std::optional<std::string>> DoReadLine(FileHandle handle) = 0;
    virtual FileResult<std::string> DoRead(FileHandle handle, std::size_t maxBytes) = 0;
    virtual FileStatus DoWrite(FileHandle handle, std::string_view bytes) = 0;
    virtual FileStatus DoAppendRecord(FileHandle handle, std::string_view record) = 0;
    virtual FileStatus DoCommit(FileHandle handle) = 0;
    virtual FileStatus DoClose(FileHandle handle) = 0;
    virtual FileStatus DoRename(std::string_view from, std::string_view to) = 0;
    virtual FileStatus DoDelete(std::string_view path) = 0;
    virtual FileResult<std::vector<std::string>> DoDirectoryNames(std::string_view directory) = 0;
    virtual char DoCurrentDrive() = 0;
    virtual FileResult<std::string> DoCurrentDirectory(char drive) = 0;
    virtual FileStatus DoChangeDrive(char drive) = 0;
    virtual FileStatus DoChangeDirectory(std::string_view path) = 0;

private:
    CallGate& gate_;
};

}  // namespace horvil::platform
