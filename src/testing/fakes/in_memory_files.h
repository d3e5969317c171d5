// DOS files in memory for unit tests, behaving as the simulated PC's files
// over its drive folders do (the files contract holds the two together).
//
// Drives are letters the test adds (C: is there from the start); a directory
// exists once the test adds it or puts a file in it, and stays when its
// files go. Paths are taken apart as DOS does: absolute ("C:\Y2K\A.TXT"),
// relative to a drive's current directory ("A.TXT", "C:A.TXT", "..\A.TXT")
// or rooted on the current drive ("\Y2K\A.TXT"), "/" counting as "\"; ".."
// never climbs above the root; trailing dots and blanks of a name are
// dropped; a name DOS cannot hold (" * ? < > | + , ; = [ ] :, control
// characters, a leading dot) is invalidName. Names match without regard to
// case and keep the spelling that created them; current directories are
// shown in upper case. The device names (CON, NUL, AUX, PRN, COM1-COM4,
// LPT1-LPT3) name devices in every directory: NUL and CON read as empty and
// take every write, the others refuse to open. A program holds at most 15
// files, handles numbered from 5 and the lowest free one reused. Writes reach
// the content at once, except for `replace`, which puts its content in place
// at Close (unless a write or commit of it failed: then its Close fails and
// the old file stays). ReadLine ends a line at LF (dropping a CR before it) and the text
// at Ctrl-Z; AppendRecord is for files open in `append` mode.
//
// For the tests: a test may put files under names no DOS path reaches (the
// host files of a drive folder that DOS cannot see), limit the size a file
// may grow to (diskFull), and force failures by kind of operation or through
// a hook; every path given to Open is recorded.
//
// What it leaves out: there is no host folder (no symbolic links, no other
// processes, no locks), no diskette drive without a diskette, no printer or
// console behind PRN and CON, and time stands still for the files.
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
    directoryNames,
};

class InMemoryFiles final : public platform::Files {
public:
    // The most files a program holds open, and the first handle's number.
    static constexpr int kOpenFileLimit = 15;
    static constexpr int kFirstHandle = 5;

    // Drive C: exists, is current, its current directory the root.
    explicit InMemoryFiles(platform::CallGate& gate);

    void AddDrive(char drive);
    // Adds the directory and every directory on the way to it.
    void AddDirectory(std::string_view path);
    // Creates or replaces a file, its drive and directories added when
    // missing. The name may be one DOS cannot reach.
    void Put(std::string_view path, std::string_view content);
    // The content of a file; empty when there is none.
    std::string Content(std::string_view path) const;
    bool Exists(std::string_view path) const;
    bool DirectoryExists(std::string_view path) const;
    // Every file as "C:\Dir\Name" in its own spelling, in name order.
    std::vector<std::string> Paths() const;
    // Every file's content by its path as Paths() gives it.
    std::map<std::string, std::string> Contents() const;
    // How many times a file open under this path was committed.
    int Commits(std::string_view path) const;
    std::size_t openHandles() const;
    // The current drive and directory without a platform call.
    void SetCurrent(char drive, std::string_view directory);
    char currentDrive() const { return currentDrive_; }
    // Every path given to Open, as given.
    const std::vector<std::string>& opened() const { return opened_; }

    // Writes fail with diskFull once a file would grow past `bytes`.
    void LimitFileSize(std::size_t bytes) { sizeLimit_ = bytes; }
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
    platform::FileResult<std::vector<std::string>> DoDirectoryNames(
        std::string_view directory) override;
    char DoCurrentDrive() override { return currentDrive_; }
    platform::FileResult<std::string> DoCurrentDirectory(char drive) override;
    platform::FileStatus DoChangeDrive(char drive) override;
    platform::FileStatus DoChangeDirectory(std::string_view path) override;

private:
    using FileError = platform::FileError;
    enum class Device : std::uint8_t { none, nul, con, refused };

    // A DOS path taken apart and placed on its drive.
    struct Location {
        char drive = 0;
        std::vector<std::string> folders;  // from the root, in their own spelling
        std::string name;                  // the last component as written; empty: root
        Device device = Device::none;
        bool trailingSeparator = false;
        std::string key;  // "C:\DIR\NAME" in upper case
        bool isFile = false;
        bool isDirectory = false;
    };
    struct File {
        std::string spelt;
        std::string content;
        int commits = 0;
    };
    struct OpenFile {
        platform::OpenMode mode = platform::OpenMode::input;
        Device device = Device::none;
        std::string key;
        std::string spelt;
        std::size_t position = 0;
        std::string pending;               // the new content of a `replace`
        std::optional<FileError> spoiled;  // a write or commit of a `replace` failed
        bool atEnd = false;                // the text has ended (its end or a Ctrl-Z)
    };

    platform::FileResult<Location> Locate(std::string_view path) const;
    // A path made absolute without DOS's checks, for the test's own calls:
    // its key and its spelling.
    std::optional<std::pair<std::string, std::string>> Place(std::string_view path) const;
    std::string SpeltDirectory(const std::string& key) const;
    bool DirectoryKeyExists(const std::string& key) const;
    std::optional<FileError> Fault(FileOperation operation, std::string_view path);
    OpenFile* Find(platform::FileHandle handle);
    // Keeps a replacement whose write or commit failed out of place.
    platform::FileStatus SpoilOnFailure(platform::FileHandle handle, platform::FileStatus status);
    File* FileOf(const OpenFile& open);

    std::set<char> drives_;
    std::map<char, std::vector<std::string>> currentDirectories_;  // as spelt
    char currentDrive_ = 'C';
    std::map<std::string, std::string> directories_;  // key: spelt
    std::map<std::string, File> files_;
    std::vector<std::optional<OpenFile>> handles_ =
        std::vector<std::optional<OpenFile>>(kOpenFileLimit);
    std::vector<std::string> opened_;
    std::size_t sizeLimit_ = SIZE_MAX;
    std::map<FileOperation, std::deque<FileError>> failures_;
};

}  // namespace horvil::testing
