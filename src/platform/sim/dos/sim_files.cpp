/*
 * Carries out the file calls of a DOS program on folders of the host. A path goes through Locate,
 * which walks it from the drive's root and finds the host's spelling of each name; open files sit
 * in a table of slots from which their handles are numbered. The public operations run inside
 * Guarded, so that a planned failure can take their place. Operations that may alter files or
 * drives call CountChange, and those that alter a folder also drop the kept listings, because
 * later opens and lookups are answered from what was kept. A replacement is written to a temporary
 * file and takes its target's name only at a close without errors.
 */
#include "platform/sim/dos/sim_files.h"

#include "platform/sim/dos/leftover_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace horvil::sim {

using platform::FileError;
using platform::FileHandle;
using platform::FileResult;
using platform::FileStatus;
using platform::OpenMode;

namespace {

// The DOS end-of-text mark: DoReadLine treats it as the end of the file, while DoRead passes it on
// as a byte.
constexpr char kCtrlZ = '\x1A';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kReadChunk = 4096;
// One DOS read moves at most 64 KB less a byte.
constexpr std::size_t kLargestRead = 0xFFFF;
constexpr mode_t kNewFileMode = 0666;
constexpr int kTemporaryAttempts = 16;

std::string HostPath(const std::vector<std::string>& folders, std::string_view name = {}) {
    std::string path;
    for (const std::string& folder : folders) {
        path += folder;
        path += '/';
    }
    path += name;
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Reads errno, so it must come directly after the failed call, before a cleanup call can overwrite
// the value.
FileError ErrorOfLastCall(bool lastComponent = true) {
    return ErrorOfErrno(errno, lastComponent);
}

// Refuses what is no regular file and makes the descriptor block again.
FileStatus CheckRegularFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return ErrorOfLastCall();
    }
    // Judged on the open descriptor, so it also catches a name that became a pipe or a device
    // after it was looked up.
    if (!S_ISREG(status.st_mode)) {
        return FileError::accessDenied;
    }
    // The file was opened with O_NONBLOCK so that opening a pipe could not hang. Once it is known
    // to be a regular file the flag is taken off and the other flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return ErrorOfLastCall();
    }
    return {};
}

bool Writes(OpenMode mode) {
    return mode != OpenMode::input;
}

// Takes (or with F_UNLCK gives back) the write lock of the whole file, held
// by the open file description: it goes with the last descriptor, or with a
// process that dies holding it.
int LockWholeFile(int fd, short type) {
    // Zeroed as a whole because locks of an open file description require l_pid to be 0. A start
    // and length of 0 cover the file to its end, however far it grows.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // Taking the lock waits for other holders, giving it back does not. A signal only starts the
    // call again; any other failure is returned as its errno, and 0 means done.
    while (::fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Whether a file of `size` bytes ends in CR LF, read through `fd`.
FileResult<bool> EndsInLineEnd(int fd, off_t size) {
    if (size < static_cast<off_t>(kLineEnd.size())) {
        return false;
    }
    char tail[2] = {};
    // Reads at a given offset and leaves the descriptor's position alone: of a file of 10 bytes it
    // takes bytes 8 and 9.
    const ssize_t got = ::pread(fd, tail, sizeof tail, size - 2);
    if (got != static_cast<ssize_t>(sizeof tail)) {
        // A short read sets no errno, so it gets an error of its own.
        return got < 0 ? ErrorOfLastCall() : FileError::ioError;
    }
    return std::string_view(tail, sizeof tail) == kLineEnd;
}

// The entry of `folder` that `dosName` names. A host name spelt exactly as
// written is the one DOS takes (see sim_files.h), so it is looked up at once;
// only a name not there in that spelling needs a look through the folder.
// Forgets the kept folder listings when the operation it guards ends: the
// operation may have changed a folder.
class ForgetListingsAfter {
public:
    ForgetListingsAfter(FolderListings& listings, bool changes = true)
        : listings_(listings), changes_(changes) {}
    // Runs on every way out of the operation, early error returns included, since a failed
    // operation may have changed the folder before it failed.
    ~ForgetListingsAfter() {
        if (changes_) {
            listings_.Forget();
        }
    }
    // Whether the operation changes a folder, once it knows.
    void Changes(bool changes) { changes_ = changes; }
    ForgetListingsAfter(const ForgetListingsAfter&) = delete;
    ForgetListingsAfter& operator=(const ForgetListingsAfter&) = delete;

private:
    FolderListings& listings_;
    bool changes_;
};

// An empty optional means that the folder has no such entry, which is a result and not an error. A
// direct lookup that fails for whatever reason falls through to the listing.
FileResult<std::optional<HostEntry>> FindEntryQuickly(int folder, const std::string& dosName,
                                                      FolderListings& listings) {
    struct stat status {};
    // A host name that DOS cannot show must not be reachable by spelling it out, so such a name
    // skips the direct lookup.
    if (platform::IsDosVisibleName(dosName) &&
        ::fstatat(folder, dosName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        // The link itself is examined, not what it points to, so a symbolic link becomes `other`
        // and is neither opened as a file nor entered as a folder.
        const EntryKind kind = S_ISREG(status.st_mode)   ? EntryKind::file
                               : S_ISDIR(status.st_mode) ? EntryKind::directory
                                                         : EntryKind::other;
        return std::optional<HostEntry>(HostEntry{dosName, kind});
    }
    return listings.Find(folder, dosName);
}

}  // namespace

// The random seed helps keep temporary names apart when a later run gets the same process id,
// because the count in the name starts afresh with each object.
SimFiles::SimFiles(platform::CallGate& gate, Drives drives, DrivePathOpener opener,
                   FolderListings listings)
    : Files(gate),
      opener_(std::move(opener)),
      drives_(std::move(drives)),
      listings_(std::move(listings)),
      temporaryNames_(std::random_device{}()) {}

SimFiles::~SimFiles() {
    CloseAll();
}

template <typename Operation>
auto SimFiles::Guarded(std::string_view name, std::string_view path, Operation&& operation)
    -> decltype(operation()) {
    // When a failure is planned the operation does not run at all, and EndOperation is not called
    // for it. The error converts to whatever result type the operation has.
    if (const std::optional<FileError> failure = faults_.BeginOperation(name, path)) {
        return *failure;
    }
    auto result = operation();
    faults_.EndOperation();
    return result;
}

// The view points into the open file's own string and lasts only until its slot is cleared.
// DoClose clears the slot inside its operation, so Guarded must use the path before it runs the
// operation. An unknown handle gives an empty name.
std::string_view SimFiles::NameOf(FileHandle handle) {
    const OpenFile* file = Find(handle);
    return file == nullptr ? std::string_view() : std::string_view(file->dosPath);
}

// Does not go through DoClose: a replacement still open here is given up, its target stays as it
// was, and no error is reported.
void SimFiles::CloseAll() {
    CountChange();
    const ForgetListingsAfter forget(listings_);
    for (std::optional<OpenFile>& file : files_) {
        if (file) {
            // Must precede the reset, because removing the temporary file needs the folder
            // descriptor that the open file owns.
            DropReplacement(*file);
            file.reset();
        }
    }
}

int SimFiles::OpenFileCount() const {
    return static_cast<int>(std::count_if(files_.begin(), files_.end(),
                                          [](const auto& file) { return file.has_value(); }));
}

// Turns a DOS path into open descriptors of the drive's root and the parent folder, plus the entry
// found there. A last name that does not exist is no error: `entry` stays empty and the caller
// decides whether to create it or to report it. For a device `entry` is empty too, so callers must
// look at `device` first.
FileResult<SimFiles::Location> SimFiles::Locate(std::string_view path) const {
    FileResult<platform::ParsedDosPath> parsed = platform::ParseDosPath(path);
    if (!parsed) {
        return parsed.error();
    }
    Location where;
    where.drive = parsed.value().drive.value_or(drives_.CurrentDrive());
    const Drive* drive = drives_.Find(where.drive);
    if (drive == nullptr || drive->state == DriveState::absent) {
        return FileError::invalidDrive;
    }
    // The drive exists but cannot be read, which is why this differs from the invalid drive above.
    if (drive->state == DriveState::noDiskette) {
        return FileError::ioError;
    }
    FileResult<UniqueFd> root = OpenDriveRoot(drive->folder);
    if (!root) {
        return root.error() == FileError::accessDenied ? FileError::invalidDrive : root.error();
    }
    where.root = std::move(root.value());
    where.device = parsed.value().device;
    where.trailingSeparator = parsed.value().trailingSeparator;
    std::vector<std::string> components =
        platform::ResolveComponents(drive->currentDirectory, parsed.value());
    // Of the components Y2K, REPORTS and A.TXT, the last becomes the name and the other two are
    // walked. No components at all means the root folder itself.
    if (!components.empty()) {
        where.name = std::move(components.back());
        components.pop_back();
    }
    // Opens the root a second time, so that `root` and `parent` each own a descriptor even when
    // they are the same folder.
    OpenOutcome folder = OpenInRoot(where.root.get(), ".", O_RDONLY | O_DIRECTORY);
    if (!folder.fd.valid()) {
        return FileError::invalidDrive;
    }
    for (const std::string& component : components) {
        FileResult<std::optional<HostEntry>> entry =
            FindEntryQuickly(folder.fd.get(), component, listings_);
        if (!entry) {
            return entry.error();
        }
        // A file or a link in the middle of a path counts as a missing folder, just as an absent
        // name does.
        if (!entry.value() || entry.value()->kind != EntryKind::directory) {
            return FileError::pathNotFound;
        }
        where.parentPath.push_back(entry.value()->name);
        // The path is built from the host's spelling and opened again from the drive's root, so
        // each step is resolved within that root and not relative to the folder before it.
        folder = OpenInRoot(where.root.get(), HostPath(where.parentPath), O_RDONLY | O_DIRECTORY);
        if (!folder.fd.valid()) {
            return ErrorOfErrno(folder.error, false);
        }
    }
    where.parent = std::move(folder.fd);
    // The root has no name of its own. Callers that put a path together test for the empty name
    // and leave it out.
    if (where.name.empty()) {
        where.entry = HostEntry{"", EntryKind::directory};  // the root itself
    } else if (where.device == platform::DosDevice::none) {
        FileResult<std::optional<HostEntry>> entry =
            FindEntryQuickly(where.parent.get(), where.name, listings_);
        if (!entry) {
            return entry.error();
        }
        where.entry = std::move(entry.value());
    }
    return where;
}

// Takes the lowest free slot, so the number of a closed handle is given out again by a later open.
FileResult<int> SimFiles::FreeSlot() const {
    for (std::size_t slot = 0; slot < files_.size(); ++slot) {
        if (!files_[slot]) {
            return static_cast<int>(slot);
        }
    }
    return FileError::tooManyOpenFiles;
}

// The handle comes from the program and may be any number, so the range is checked before the
// table is indexed. The pointer is good only until the slot is cleared or filled anew.
SimFiles::OpenFile* SimFiles::Find(FileHandle handle) {
    const int slot = handle.id - kFirstHandle;
    if (slot < 0 || slot >= kOpenFileLimit) {
        return nullptr;
    }
    std::optional<OpenFile>& file = files_[static_cast<std::size_t>(slot)];
    return file ? &*file : nullptr;
}

FileHandle SimFiles::Store(int slot, OpenFile file) {
    files_[static_cast<std::size_t>(slot)] = std::move(file);
    return FileHandle{kFirstHandle + slot};
}

FileResult<FileHandle> SimFiles::DoOpen(std::string_view path, OpenMode mode) {
    // Only a new file changes the folder; a replacement changes it at its close.
    ForgetListingsAfter forget(listings_, false);
    if (mode != OpenMode::input) {
        CountChange();
    }
    return Guarded("Open", path, [&]() -> FileResult<FileHandle> {
        // Looked for before the path is touched: with a full table the open fails without having
        // created or emptied a file.
        const FileResult<int> slot = FreeSlot();
        if (!slot) {
            return slot.error();
        }
        if (mode == OpenMode::input) {
            // An input file kept from an earlier close is served from memory without locating the
            // path again. Such an open file has no descriptor and no `inputFile`, so closing it
            // does not keep it a second time.
            if (auto kept = keptInput_.Reopen(path, drives_, changes_)) {
                OpenFile file;
                file.dosPath = path;
                file.keptContent = std::move(kept);
                return Store(slot.value(), std::move(file));
            }
        }
        FileResult<Location> where = Locate(path);
        if (!where) {
            return where.error();
        }
        // Only a name that was not there can add an entry to the folder. It is decided before the
        // open, so a failed create drops the listings as well. A device opened for writing has no
        // entry either and merely costs a fresh read.
        forget.Changes(mode != OpenMode::input && !where.value().entry);
        FileResult<OpenFile> file = where.value().device != platform::DosDevice::none
                                        ? OpenDevice(where.value().device, mode)
                                        : OpenHostFile(where.value(), mode);
        if (!file) {
            return file.error();
        }
        // Keeps the path as the program wrote it; NameOf and the kept input both work with this
        // spelling.
        file.value().dosPath = path;
        return Store(slot.value(), std::move(file.value()));
    });
}

FileResult<SimFiles::OpenFile> SimFiles::OpenDevice(platform::DosDevice device,
                                                    OpenMode mode) const {
    // PRN and LPT1 both stand for the printer and open only while a printer sink is set. NUL and
    // CON open without one, and other devices are refused. The open file gets no descriptor, so
    // later calls must test `device` before they use `fd`.
    const bool printer = device == platform::DosDevice::prn || device == platform::DosDevice::lpt1;
    if (device != platform::DosDevice::nul && device != platform::DosDevice::con &&
        !(printer && printerSink_)) {
        return FileError::accessDenied;
    }
    OpenFile file;
    file.mode = mode;
    file.device = device;
    return file;
}

FileResult<SimFiles::OpenFile> SimFiles::OpenHostFile(Location& where, OpenMode mode) {
    const std::optional<HostEntry>& entry = where.entry;
    // Comes before the test for a trailing separator, so a folder is refused with accessDenied
    // whether or not the path ends in a backslash.
    if (entry && entry->kind != EntryKind::file) {
        return FileError::accessDenied;
    }
    if (where.trailingSeparator) {
        return FileError::pathNotFound;
    }
    int flags = O_NONBLOCK;
    switch (mode) {
        case OpenMode::input:
            if (!entry) {
                return FileError::fileNotFound;
            }
            flags |= O_RDONLY;
            break;
        case OpenMode::output:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::append:
            // Append needs to read as well, because AppendLocked looks at the last two bytes
            // through this same descriptor. O_APPEND puts each write at the end even when another
            // process has made the file longer.
            flags |= O_RDWR | O_CREAT | O_APPEND;
            break;
        case OpenMode::createNew:
            // Catches a name that exists in another spelling, which a case-sensitive host would
            // take for a new file. O_EXCL covers the other case, a file made since the lookup.
            if (entry) {
                return FileError::fileExists;
            }
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
        case OpenMode::replace:
            return OpenReplacement(where);
    }
    // An existing file is opened under the host's spelling, so HORVIL.DAT reaches "Horvil.Dat". A
    // new file gets the spelling the program used.
    const std::string name = entry ? entry->name : where.name;
    OpenOutcome opened =
        OpenInRoot(where.root.get(), HostPath(where.parentPath, name), flags, kNewFileMode);
    if (!opened.fd.valid()) {
        return ErrorOfErrno(opened.error, true);
    }
    if (const FileStatus regular = CheckRegularFile(opened.fd.get()); !regular) {
        return regular.error();
    }
    OpenFile file;
    file.mode = mode;
    file.fd = std::move(opened.fd);
    // The full host path is only for the record sink, which DoAppendRecord tells about each
    // record.
    if (mode == OpenMode::append) {
        file.hostPath = HostFolderOf(where) / HostPath(where.parentPath, name);
    }
    // DoClose needs both paths to keep the file's content for a later open.
    if (mode == OpenMode::input) {
        file.inputFolder = HostFolderOf(where) / HostPath(where.parentPath);
        file.inputFile = file.inputFolder / name;
    }
    return file;
}

std::filesystem::path SimFiles::HostFolderOf(const Location& where) const {
    const Drive* drive = drives_.Find(where.drive);
    return drive != nullptr ? drive->folder : std::filesystem::path();
}

// Gives a path only for an existing regular file; an error, a device, a folder or an absent name
// all give nothing.
std::optional<std::filesystem::path> SimFiles::HostPathOf(std::string_view path) const {
    FileResult<Location> where = Locate(path);
    if (!where || where.value().device != platform::DosDevice::none || !where.value().entry ||
        where.value().entry->kind != EntryKind::file) {
        return std::nullopt;
    }
    return HostFolderOf(where.value()) /
           HostPath(where.value().parentPath, where.value().entry->name);
}

FileResult<SimFiles::OpenFile> SimFiles::OpenReplacement(Location& where) {
    OpenFile file;
    file.mode = OpenMode::replace;
    file.targetName = where.entry ? where.entry->name : where.name;
    mode_t permissions = kNewFileMode;
    if (where.entry) {
        struct stat status {};
        if (::fstatat(where.parent.get(), file.targetName.c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            return ErrorOfLastCall();
        }
        // A rename needs write permission on the folder only, so without this test a read-only
        // file would be replaced. AT_EACCESS asks for the effective user, as an open would.
        if (::faccessat(where.parent.get(), file.targetName.c_str(), W_OK, AT_EACCESS) != 0) {
            return ErrorOfLastCall();
        }
        permissions = status.st_mode & 07777;
    }
    // A name already in use and a file lost to a start both lead to another name with the next
    // count. Any other error ends the open at once.
    for (int attempt = 0; attempt < kTemporaryAttempts && !file.fd.valid(); ++attempt) {
        // A leading dot: no DOS path ever names it.
        file.temporaryName = ".horvil-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++temporaryCount_) + "-" +
                             std::to_string(temporaryNames_() % 1000000) + ".tmp";
        OpenOutcome opened =
            OpenInRoot(where.root.get(), HostPath(where.parentPath, file.temporaryName),
                       O_WRONLY | O_CREAT | O_EXCL, permissions);
        if (opened.fd.valid()) {
            // Locked while it lives, so that no later start takes it for a
            // dead run's; one that a start took first is left to it.
            if (HoldNewTemporary(where.parent.get(), file.temporaryName.c_str(), opened.fd.get())) {
                file.fd = std::move(opened.fd);
            }
        } else if (opened.error != EEXIST) {
            return ErrorOfErrno(opened.error, true);
        }
    }
    // Reached when all 16 names were used up, and no temporary file of ours is left held.
    if (!file.fd.valid()) {
        return FileError::ioError;
    }
    // A new file takes the mode the user's umask leaves of 0666 (the create
    // applied it); a replaced file keeps the mode it had.
    if (where.entry && ::fchmod(file.fd.get(), permissions) != 0) {
        // Taken before the unlink, which could overwrite errno.
        const FileError error = ErrorOfLastCall();
        ::unlinkat(where.parent.get(), file.temporaryName.c_str(), 0);  // the temporary file goes
        return error;
    }
    // The folder descriptor goes with the open file, so the rename at the close happens in this
    // very folder even if its path has changed by then. `where.parent` must not be used
    // afterwards.
    file.folder = std::move(where.parent);
    return file;
}

// An empty string means the end of the file, or that no bytes were asked for. A request above the
// DOS limit is cut down: asking for 70000 bytes gives at most 65535, and the caller has to ask
// again for the rest.
FileResult<std::string> SimFiles::ReadMore(OpenFile& file, std::size_t maxBytes) {
    if (file.keptContent) {
        // As a read of the host file gives them: as many as asked, up to its end.
        const std::string& content = *file.keptContent;
        const std::size_t count =
            std::min({maxBytes, kLargestRead, content.size() - file.keptPosition});
        std::string bytes = content.substr(file.keptPosition, count);
        // Moves by exactly what was handed out and so never passes the end, which keeps the
        // subtraction above from wrapping.
        file.keptPosition += count;
        return bytes;
    }
    std::string bytes(std::min(maxBytes, kLargestRead), '\0');
    for (;;) {
        const ssize_t got = ::read(file.fd.get(), bytes.data(), bytes.size());
        if (got >= 0) {
            // The buffer was made for the whole request; it shrinks to what the host delivered, to
            // nothing at the end of the file.
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != EINTR) {
            return ErrorOfLastCall();
        }
    }
}

FileResult<std::optional<std::string>> SimFiles::DoReadLine(FileHandle handle) {
    return Guarded("ReadLine", NameOf(handle), [&]() -> FileResult<std::optional<std::string>> {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        // A device reads as an empty file. Once a text has ended it stays ended, even if the host
        // file grows later.
        if (file->device != platform::DosDevice::none || file->textEnded) {
            return std::optional<std::string>();
        }
        if (file->mode != OpenMode::input) {
            return FileError::accessDenied;
        }
        for (;;) {
            // The length is given so that the set is exactly the two characters, line feed and
            // Ctrl-Z; whichever comes first ends the line.
            const std::size_t end = file->pending.find_first_of(std::string_view("\n\x1A", 2));
            if (end != std::string::npos || file->textEnded) {
                const bool ctrlZ = end != std::string::npos && file->pending[end] == kCtrlZ;
                std::string line = file->pending.substr(0, end);
                // Removes the line together with its end mark: "AB", CR, LF, "CD" returns "AB" and
                // leaves "CD". Without a mark, `end` is npos and everything goes.
                file->pending.erase(0, end == std::string::npos ? end : end + 1);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                // Text before the mark is still a line: "CD" and Ctrl-Z give "CD" now and the end
                // at the next call. A mark with nothing before it gives the end at once. Bytes
                // after the mark stay in `pending`, where only DoRead still reaches them.
                if (ctrlZ) {
                    file->textEnded = true;
                    if (line.empty()) {
                        return std::optional<std::string>();
                    }
                }
                return std::optional<std::string>(std::move(line));
            }
            FileResult<std::string> more = ReadMore(*file, kReadChunk);
            if (!more) {
                return more.error();
            }
            if (more.value().empty()) {
                // The host file is used up. If text without a line end is left, the loop goes
                // round once more and `textEnded` makes it return that text as the last line.
                file->textEnded = true;
                if (file->pending.empty()) {
                    return std::optional<std::string>();
                }
                continue;
            }
            file->pending += more.value();
        }
    });
}

FileResult<std::string> SimFiles::DoRead(FileHandle handle, std::size_t maxBytes) {
    return Guarded("Read", NameOf(handle), [&]() -> FileResult<std::string> {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        if (file->device != platform::DosDevice::none) {
            return std::string();
        }
        if (file->mode != OpenMode::input) {
            return FileError::accessDenied;
        }
        // Line reads fetch whole chunks, so bytes they have not used come first, or a program
        // mixing both calls would lose them. The result may be shorter than asked: with 10 bytes
        // pending, a read of 100 gives 10.
        if (!file->pending.empty()) {
            const std::size_t taken = std::min(maxBytes, file->pending.size());
            std::string bytes = file->pending.substr(0, taken);
            file->pending.erase(0, taken);
            return bytes;
        }
        return ReadMore(*file, maxBytes);
    });
}

// NUL, and CON without a sink, accept the bytes and drop them, and that counts as success.
FileStatus SimFiles::WriteDevice(const OpenFile& file, std::string_view bytes) const {
    if (file.device == platform::DosDevice::con && consoleSink_) {
        consoleSink_(bytes);
    } else if (file.device != platform::DosDevice::nul && file.device != platform::DosDevice::con) {
        // The sink was there when the device was opened, but it is asked for again because it need
        // not be set any more.
        if (!printerSink_) {
            return FileError::accessDenied;
        }
        if (!printerSink_(bytes)) {
            return FileError::ioError;
        }
    }
    return {};
}

// Remembers the first failure of a replacement, so that its close keeps the old file instead of
// putting an incomplete one in its place. Later failures do not overwrite the first, which is the
// one the close reports.
void SimFiles::SpoilOnFailure(FileHandle handle, const FileStatus& status) {
    OpenFile* file = Find(handle);
    if (!status && file != nullptr && file->device == platform::DosDevice::none &&
        file->mode == OpenMode::replace && !file->spoiled) {
        file->spoiled = status.error();
    }
}

FileStatus SimFiles::DoWrite(FileHandle handle, std::string_view bytes) {
    CountChange();
    FileStatus status = Guarded("Write", NameOf(handle), [&]() -> FileStatus {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        if (file->device != platform::DosDevice::none) {
            return WriteDevice(*file, bytes);
        }
        // This comes after the device test, because a device takes writes whatever mode it was
        // opened in.
        if (!Writes(file->mode)) {
            return FileError::accessDenied;
        }
        if (const int error = WriteAll(file->fd.get(), bytes); error != 0) {
            return ErrorOfErrno(error, true);
        }
        return {};
    });
    // Stands outside Guarded so that a planned failure, which never reaches the operation, spoils
    // the replacement as well.
    SpoilOnFailure(handle, status);
    return status;
}

FileStatus SimFiles::DoAppendRecord(FileHandle handle, std::string_view record) {
    CountChange();
    return Guarded("AppendRecord", NameOf(handle), [&]() -> FileStatus {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        if (file->device != platform::DosDevice::none) {
            return WriteDevice(*file, record);
        }
        if (file->mode != OpenMode::append) {
            return FileError::accessDenied;
        }
        // Waits until other writers of records are done. The size, the test of the last line and
        // the write in AppendLocked must all happen under one hold of the lock, or two records
        // could run together.
        if (const int error = LockWholeFile(file->fd.get(), F_WRLCK); error != 0) {
            return ErrorOfErrno(error, true);
        }
        const FileStatus appended = AppendLocked(*file, record);
        // Given back on failure too, before the result is looked at; otherwise the other writers
        // would wait until this file is closed.
        const int unlockError = LockWholeFile(file->fd.get(), F_UNLCK);
        if (!appended) {
            return appended;
        }
        // Told only of records that are complete and synced, and after the lock is gone, so a slow
        // sink holds up no other writer. A failed unlock does not keep it from being told, since
        // the record is in the file.
        if (recordSink_) {
            recordSink_(file->hostPath, record);
        }
        return unlockError == 0 ? FileStatus() : ErrorOfErrno(unlockError, true);
    });
}

FileStatus SimFiles::AppendLocked(const OpenFile& file, std::string_view record) {
    faults_.AppendLocked(file.fd.get());
    struct stat status {};
    // Measured under the lock, so the size holds until the write. It is also the length to which a
    // failed write is cut back.
    if (::fstat(file.fd.get(), &status) != 0) {
        return ErrorOfLastCall();
    }
    const FileResult<bool> ended = EndsInLineEnd(file.fd.get(), status.st_size);
    if (!ended) {
        return ended.error();
    }
    std::string bytes;
    // A file holding just "AB" gets CR LF and then the record, in one buffer. An empty file has no
    // line to finish and gets the record alone.
    if (status.st_size > 0 && !ended.value()) {
        bytes = kLineEnd;  // a torn last line stays a line of its own
    }
    bytes += record;
    if (const int error = WriteAll(file.fd.get(), bytes); error != 0) {
        // A full disk part-way: the part written goes again (the lock is
        // still held), so the file keeps whole lines only.
        while (::ftruncate(file.fd.get(), status.st_size) != 0 && errno == EINTR) {
        }
        return ErrorOfErrno(error, true);
    }
    // The record's bytes and the file's new size on the disk before the
    // lock goes; the file's times may follow later.
    if (const int error = SyncDataFd(file.fd.get()); error != 0) {
        return ErrorOfErrno(error, true);
    }
    return {};
}

FileStatus SimFiles::DoCommit(FileHandle handle) {
    FileStatus status = Guarded("Commit", NameOf(handle), [&]() -> FileStatus {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        // Nothing of a device or an input file waits to be written, so the commit succeeds without
        // a sync.
        if (file->device != platform::DosDevice::none || !Writes(file->mode)) {
            return {};
        }
        // What was written, and the size it gives the file, so that a
        // committed line is read back after a crash; the file's times need
        // no sync, nor does its folder for each line.
        if (const int error = SyncDataFd(file->fd.get()); error != 0) {
            return ErrorOfErrno(error, true);
        }
        return {};
    });
    // A replacement whose bytes may not have reached the disk must not take its target's place at
    // the close.
    SpoilOnFailure(handle, status);
    return status;
}

// The order carries the guarantee: content to the disk, then the rename, then the folder. With the
// rename first, a crash could leave the target's name on a file whose data was never written.
FileStatus SimFiles::FinishReplacement(OpenFile& file) {
    if (file.spoiled) {
        return *file.spoiled;  // the old file stays; the caller drops the temporary
    }
    if (const int error = SyncFd(file.fd.get()); error != 0) {
        return ErrorOfErrno(error, true);
    }
    // Both names are in one folder, so the rename swaps the file in a single step: others see the
    // old content or the new, never a part.
    if (::renameat(file.folder.get(), file.temporaryName.c_str(), file.folder.get(),
                   file.targetName.c_str()) != 0) {
        return ErrorOfLastCall();
    }
    // An empty name marks the temporary file as gone, so that DropReplacement has nothing to
    // remove. After a failed rename the name is still set and the file is removed.
    file.temporaryName.clear();
    // Puts the rename itself on the disk. If this fails the close reports an error although the
    // target already holds the new content.
    if (const int error = SyncFd(file.folder.get()); error != 0) {
        return ErrorOfErrno(error, true);
    }
    return {};
}

// Clears the name after the removal, so a second call does nothing. The folder descriptor must
// still be open.
void SimFiles::DropReplacement(OpenFile& file) {
    if (file.mode == OpenMode::replace && !file.temporaryName.empty()) {
        ::unlinkat(file.folder.get(), file.temporaryName.c_str(), 0);
        file.temporaryName.clear();
    }
}

FileStatus SimFiles::DoClose(FileHandle handle) {
    ForgetListingsAfter forget(listings_, false);
    // A failure planned for the close leaves the handle open and the temporary file in place; the
    // program can close it again.
    return Guarded("Close", NameOf(handle), [&]() -> FileStatus {
        OpenFile* file = Find(handle);
        if (file == nullptr) {
            return FileError::invalidHandle;
        }
        FileStatus status;
        if (file->mode != OpenMode::input) {
            CountChange();
        } else if (file->fd.valid() && !file->inputFile.empty()) {
            // Needs the descriptor, so it comes before the close below. Devices and files served
            // from memory have none and are not kept.
            keptInput_.Keep(file->dosPath, drives_, changes_, file->fd.get(), file->inputFile,
                            file->inputFolder);
        }
        if (file->mode == OpenMode::replace && file->device == platform::DosDevice::none) {
            forget.Changes(true);
            status = FinishReplacement(*file);
            DropReplacement(*file);
        }
        // The descriptor closes only after the rename, because closing it gives up the lock that
        // keeps a start from removing the temporary file. Release hands it over so that it is not
        // closed twice. An earlier error takes precedence over one from the close.
        if (file->fd.valid() && ::close(file->fd.Release()) != 0 && status) {
            status = ErrorOfLastCall();
        }
        // The slot becomes free even when the close reports an error, so the handle is invalid
        // from here on.
        files_[static_cast<std::size_t>(handle.id - kFirstHandle)].reset();
        return status;
    });
}

FileStatus SimFiles::DoRename(std::string_view from, std::string_view to) {
    CountChange();
    const ForgetListingsAfter forget(listings_);
    return Guarded("Rename", from, [&]() -> FileStatus {
        FileResult<Location> source = Locate(from);
        if (!source) {
            return source.error();
        }
        FileResult<Location> target = Locate(to);
        if (!target) {
            return target.error();
        }
        const Location& a = source.value();
        const Location& b = target.value();
        // An empty name is the root of a drive, which cannot be renamed. Different drives are
        // refused even if both lie on one host disk.
        if (a.device != platform::DosDevice::none || b.device != platform::DosDevice::none ||
            a.name.empty() || b.name.empty() || a.drive != b.drive) {
            return FileError::accessDenied;
        }
        if (!a.entry) {
            return FileError::fileNotFound;
        }
        if (a.entry->kind == EntryKind::other) {
            return FileError::accessDenied;
        }
        // The lookup ignores case, so renaming a file to another spelling of its own name finds
        // the file itself and is refused too.
        if (b.entry || b.trailingSeparator) {
            return FileError::accessDenied;
        }
        // RENAME_NOREPLACE lets the host refuse a target that was created after Locate looked,
        // where a plain rename would overwrite it.
        if (::renameat2(a.parent.get(), a.entry->name.c_str(), b.parent.get(), b.name.c_str(),
                        RENAME_NOREPLACE) == 0) {
            return {};
        }
        if (errno != EINVAL) {
            // A target that appeared in the meantime is reported just like one that Locate had
            // found.
            return errno == EEXIST ? FileError::accessDenied : ErrorOfLastCall();
        }
        // A file system without RENAME_NOREPLACE: the target was found free.
        if (::renameat(a.parent.get(), a.entry->name.c_str(), b.parent.get(), b.name.c_str()) !=
            0) {
            return ErrorOfLastCall();
        }
        return {};
    });
}

FileStatus SimFiles::DoDelete(std::string_view path) {
    CountChange();
    const ForgetListingsAfter forget(listings_);
    return Guarded("Delete", path, [&]() -> FileStatus {
        FileResult<Location> where = Locate(path);
        if (!where) {
            return where.error();
        }
        const Location& found = where.value();
        if (found.device != platform::DosDevice::none) {
            return FileError::accessDenied;
        }
        if (!found.entry) {
            return FileError::fileNotFound;
        }
        // Folders and symbolic links are refused here; only regular files go.
        if (found.entry->kind != EntryKind::file) {
            return FileError::accessDenied;
        }
        if (::unlinkat(found.parent.get(), found.entry->name.c_str(), 0) != 0) {
            return ErrorOfLastCall();
        }
        return {};
    });
}

FileResult<std::vector<std::string>> SimFiles::DoDirectoryNames(std::string_view directory) {
    return Guarded("DirectoryNames", directory, [&]() -> FileResult<std::vector<std::string>> {
        FileResult<Location> where = Locate(directory);
        if (!where) {
            return where.error();
        }
        const Location& found = where.value();
        if (found.device != platform::DosDevice::none || !found.entry ||
            found.entry->kind != EntryKind::directory) {
            return FileError::pathNotFound;
        }
        std::vector<std::string> folder = found.parentPath;
        // For the root the list stays empty and "." is opened below.
        if (!found.name.empty()) {
            folder.push_back(found.entry->name);
        }
        OpenOutcome opened = OpenInRoot(found.root.get(), folder.empty() ? "." : HostPath(folder),
                                        O_RDONLY | O_DIRECTORY);
        if (!opened.fd.valid()) {
            return ErrorOfErrno(opened.error, false);
        }
        // Through the kept listing: the folder is read once for its names
        // and for the case-blind lookups of the names a program then opens.
        return listings_.Names(opened.fd.get());
    });
}

char SimFiles::DoCurrentDrive() {
    faults_.BeginOperation("CurrentDrive",
                           {});  // nothing to fail; counted, and a crash may end here
    faults_.EndOperation();
    return drives_.CurrentDrive();
}

FileResult<std::string> SimFiles::DoCurrentDirectory(char drive) {
    return Guarded("CurrentDirectory", {}, [&]() -> FileResult<std::string> {
        // Drive 0 asks for the current drive. Only the remembered folder is read, so a drive
        // without a diskette answers as well.
        const Drive* found = drives_.Find(drive == 0 ? drives_.CurrentDrive() : drive);
        if (found == nullptr || found->state == DriveState::absent) {
            return FileError::invalidDrive;
        }
        std::string shown;
        // The folders Y2K and Reports are shown as "\Y2K\REPORTS", and a root, having none, as a
        // single backslash.
        for (const std::string& folder : found->currentDirectory) {
            shown += '\\';
            shown += platform::DosUpperCase(folder);
        }
        return shown.empty() ? std::string("\\") : shown;
    });
}

FileStatus SimFiles::DoChangeDrive(char drive) {
    CountChange();
    return Guarded("ChangeDrive", {}, [&]() -> FileStatus {
        const Drive* found = drives_.Find(drive);
        if (found == nullptr || found->state == DriveState::absent) {
            return FileError::invalidDrive;
        }
        // A drive backed by a folder must have one that can be opened now. A drive without a
        // diskette may still be chosen; the error comes when a path on it is located.
        if (found->state == DriveState::folder && !OpenDriveRoot(found->folder)) {
            return FileError::invalidDrive;
        }
        drives_.SetCurrentDrive(drive);
        return {};
    });
}

FileStatus SimFiles::DoChangeDirectory(std::string_view path) {
    CountChange();
    return Guarded("ChangeDirectory", path, [&]() -> FileStatus {
        FileResult<Location> where = Locate(path);
        if (!where) {
            return where.error();
        }
        Location& found = where.value();
        if (found.device != platform::DosDevice::none || !found.entry ||
            found.entry->kind != EntryKind::directory) {
            return FileError::pathNotFound;
        }
        // Stores the host's spelling of the folders, so later lookups from here usually succeed at
        // the first, direct try.
        std::vector<std::string> directory = std::move(found.parentPath);
        if (!found.name.empty()) {
            directory.push_back(found.entry->name);
        }
        // Changes the folder of the drive named in the path and leaves the current drive alone.
        // Locate has already found this drive, so the pointer is not null.
        drives_.Find(found.drive)->currentDirectory = std::move(directory);
        return {};
    });
}

}  // namespace horvil::sim
