// A small DOS-like file system in memory for unit tests.
//
// Drives are letters the test adds; directories exist by being named on
// AddDirectory or by holding a file; names match without regard to case and
// keep the spelling that created them. Each drive has its current directory,
// and one drive is current. Paths may be absolute ("C:\Y2K\A.TXT"), relative to
// a drive's current directory ("A.TXT", "C:A.TXT", "..\A.TXT") or rooted on
// the current drive ("\Y2K\A.TXT"); "/" counts as "\". Writes reach the
// content at once, except for `replace`, which puts its content in place at
// Close. Failures can be forced by kind of operation or through a hook.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace horvil::testing {

enum class FileOperation : std::uint8_t {
    open,
    readLine,
    read,
    write,
    appendRecord,
    commit,
    close,
    rename,
    remove,
    currentDirectory,
    changeDrive,
    changeDirectory,
};

class InMemoryFiles final : public platform::Files {
public:
    // Drive C: exists, is current, its current directory the root.
    explicit InMemoryFiles(platform::CallGate& gate);

    void AddDrive(char drive);
    void RemoveDrive(char drive);
    void AddDirectory(std::string_view path);
    // Creates or replaces a file (its drive is added when missing).
    void Put(std::string_view path, std::string_view content);
    // The content of a file; empty when there is none.
    std::string Content(std::string_view path) const;
    bool Exists(std::string_view path) const;
    bool DirectoryExists(std::string_view path) const;
    void SetReadOnly(std::string_view path, bool readOnly = true);
    // Every file as "C:\Dir\Name" in its own spelling, in name order.
    std::vector<std::string> Paths() const;
    // How many times a file open under this path was committed.
    int Commits(std::string_view path) const;
    std::size_t openHandles() const { return handles_.size(); }
    // The current drive and directory without a platform call.
    void SetCurrent(char drive, std::string_view directory);
    char currentDrive() const { return currentDrive_; }

    // The next operation of this kind fails with `error` (queued in order).
    void FailNext(FileOperation operation, platform::FileError error);
    // Asked before every operation with its kind and path (empty for handle
    // operations); an error it returns fails the operation.
    std::function<std::optional<platform::FileError>(FileOperation, std::string_view path)>
        faultHook;

protected:
    platform::FileResult<platform::FileHandle> DoOpen(std::string_view path,
                                                      platform::OpenMode mode) override;
    platform::FileResult<std::optional<std::string>> DoReadLine(platform::FileHandle h) override;
    platform::FileResult<std::string> DoRead(platform::FileHandle h, std::size_t maxBytes) override;
    platform::FileStatus DoWrite(platform::FileHandle h, std::string_view bytes) override;
    platform::FileStatus DoAppendRecord(platform::FileHandle h, std::string_view record) override;
    platform::FileStatus DoCommit(platform::FileHandle h) override;
    platform::FileStatus DoClose(platform::FileHandle h) override;
    platform::FileStatus DoRename(std::string_view from, std::string_view to) override;
    platform::FileStatus DoDelete(std::string_view path) override;
    char DoCurrentDrive() override { return currentDrive_; }
    platform::FileResult<std::string> DoCurrentDirectory(char drive) override;
    platform::FileStatus DoChangeDrive(char drive) override;
    platform::FileStatus DoChangeDirectory(std::string_view path) override;

private:
    using FileError = platform::FileError;

    // A path made absolute: "C:\Y2K\Name" as spelt, and its key in upper case.
    struct Resolved {
        std::string spelt;
        std::string key;
        char drive = 0;
        std::string parentKey;  // "C:\" for a file in the root
    };
    struct File {
        std::string spelt;
        std::string content;
        bool readOnly = false;
        int commits = 0;
    };
    struct OpenFile {
        std::string key;
        std::string spelt;
        platform::OpenMode mode = platform::OpenMode::input;
        std::size_t position = 0;
        std::string pending;  // the new content of a `replace`
        bool atEnd = false;   // a Ctrl-Z was read
    };

    struct Opened {
        OpenFile* open = nullptr;
        File* file = nullptr;  // none for a `replace` not yet closed
    };
    enum class Access : std::uint8_t { read, write, record, any };

    // The open file behind a handle, when the operation and its access may use it.
    platform::FileResult<Opened> Reach(FileOperation operation, platform::FileHandle h,
                                       Access access);
    std::optional<Resolved> Resolve(std::string_view path) const;
    bool DirectoryKeyExists(const std::string& key) const;
    std::string SpeltDirectory(const std::string& key) const;
    std::optional<FileError> Fault(FileOperation operation, std::string_view path);
    // Where a name can not be opened or created, the error DOS gives.
    std::optional<FileError> PlaceError(const std::optional<Resolved>& where) const;
    OpenFile* Handle(platform::FileHandle handle);

    std::set<char> drives_;
    std::map<char, std::string> currentDirectories_;  // "\" or "\Y2K", as spelt
    char currentDrive_ = 'C';
    std::map<std::string, std::string> directories_;  // key: spelt, added by the test
    std::map<std::string, File> files_;
    std::map<int, OpenFile> handles_;
    int nextHandle_ = 5;  // DOS hands out 5 upward after the standard handles
    std::map<FileOperation, std::deque<FileError>> failures_;
};

}  // namespace horvil::testing
