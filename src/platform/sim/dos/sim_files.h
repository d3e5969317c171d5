// The DOS files of the simulated PC: DOS paths on drives that are host
// folders.
//
// Every host access is made inside the drive's folder (see host_file_ops.h):
// "..", absolute host paths and symbolic links never lead out of it. A
// symbolic link (or a pipe or device node) inside it is never followed or
// opened: as a directory on a path it is pathNotFound, as the file itself
// accessDenied. Names match without regard to case; a new file takes the
// spelling that created it.
//
// Choices where DOS leaves a point to the implementation:
// - Current directories are shown as DOS shows them, in upper case
//   ("\Y2K"); the drive table keeps their host spelling.
// - Of two host names that differ only in case, the one spelled exactly as
//   the program wrote it is taken, else the first in byte order.
// - An absent drive, or one whose folder is missing or unreadable, is
//   invalidDrive; a diskette drive with no diskette is "not ready", ioError.
// - A program holds at most kOpenFileLimit files (DOS's 20 handles less its
//   five standard devices); handles are numbered from 5, as DOS numbers them.
// - Rename onto an existing name, or to another drive, is accessDenied.
// - Devices: NUL reads as empty and takes every write; CON writes to the
//   console sink when the machine sets one (else nothing) and reads as empty;
//   PRN and LPT1 write to the printer sink and cannot be opened without one;
//   AUX, COM1-COM4, LPT2 and LPT3 are accessDenied.
// - `replace` writes a temporary whose name begins with a dot (a name no DOS
//   path reaches) in the target's folder; Close makes it durable and renames
//   it over the target. A replacement still open when the program ends
//   (CloseAll, or the object's end) is dropped and the old file stays; a
//   process that dies leaves an invisible temporary at most, which a later
//   start removes (leftover_files.h). A write or commit of a replacement
//   that fails (a full disk, an I/O error) spoils it: its Close drops the
//   temporary, keeps the old file and fails with the first failure.
// - ReadLine ends a line at LF, dropping a CR before it (also a CR left
//   alone at the end of the file: a CR LF cut short); a CR elsewhere stays
//   in the line. Read hands out the bytes as they are, Ctrl-Z included.
// - AppendRecord is for files open in `append` mode (accessDenied otherwise);
//   a record that cannot be written whole (a full disk part-way) is cut back
//   off the file, which keeps whole lines only;
//   each record that reaches a file is handed to the record sink, when the
//   machine sets one, with the file's host path.
// - Every operation of the Files interface consults the fault plan; the
//   current drive cannot fail, so a failure planned there has no effect.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/sim/dos/drives.h"
#include "platform/sim/dos/fault_plan.h"
#include "platform/sim/dos/folder_listings.h"
#include "platform/sim/dos/host_file_ops.h"
#include "platform/sim/dos/kept_input.h"

namespace horvil::sim {

class SimFiles : public platform::Files {
public:
    static constexpr int kOpenFileLimit = 15;
    static constexpr int kFirstHandle = 5;

    // Where a device's output goes.
    using Sink = std::function<void(std::string_view)>;
    // Where the printer's output goes; false when the printer failed it.
    using PrinterSink = std::function<bool(std::string_view)>;

    // `opener` opens the host paths (tests give one whose openat2 fails);
    // `listings` holds the folders read already (by the start's search for
    // leftover files).
    SimFiles(platform::CallGate& gate, Drives drives, DrivePathOpener opener = DrivePathOpener(),
             FolderListings listings = FolderListings());
    ~SimFiles() override;

    const DrivePathOpener& opener() const { return opener_; }
    Drives& drives() { return drives_; }
    const Drives& drives() const { return drives_; }
    FaultPlan& faults() { return faults_; }

    void SetConsoleSink(Sink sink) { consoleSink_ = std::move(sink); }
    void SetPrinterSink(PrinterSink sink) { printerSink_ = std::move(sink); }
    // Where the records appended to files are told, after they were written.
    using RecordSink = std::function<void(const std::filesystem::path&, std::string_view)>;
    void SetRecordSink(RecordSink sink) { recordSink_ = std::move(sink); }

    // The host file an existing DOS file is, by the drives as they stand;
    // nothing for a path that names no file (or a device).
    std::optional<std::filesystem::path> HostPathOf(std::string_view path) const;

    // Closes every open file, as DOS does when a program ends; replacements
    // not closed are dropped.
    void CloseAll();
    int OpenFileCount() const;

protected:
    platform::FileResult<platform::FileHandle> DoOpen(std::string_view path,
                                                      platform::OpenMode mode) override;
    platform::FileResult<std::optional<std::string>> DoReadLine(
        platform::FileHandle handle) override;
    platform::FileResult<std::string> DoRead(platform::FileHandle handle,
                                             std::size_t maxBytes) override;
    platform::FileStatus DoWrite(platform::FileHandle handle, std::string_view bytes) override;
    platform::FileStatus DoAppendRecord(platform::FileHandle handle,
                                        std::string_view record) override;
    platform::FileStatus DoCommit(platform::FileHandle handle) override;
    platform::FileStatus DoClose(platform::FileHandle handle) override;
    platform::FileStatus DoRename(std::string_view from, std::string_view to) override;
    platform::FileStatus DoDelete(std::string_view path) override;
    platform::FileResult<std::vector<std::string>> DoDirectoryNames(
        std::string_view directory) override;
    char DoCurrentDrive() override;
    platform::FileResult<std::string> DoCurrentDirectory(char drive) override;
    platform::FileStatus DoChangeDrive(char drive) override;
    platform::FileStatus DoChangeDirectory(std::string_view path) override;

private:
    struct OpenFile {
        std::string dosPath;  // as it was opened
        platform::OpenMode mode = platform::OpenMode::input;
        platform::DosDevice device = platform::DosDevice::none;
        UniqueFd fd;
        std::filesystem::path hostPath;  // of a file opened in `append` mode
        // A replacement: its folder, its temporary and the name it replaces.
        UniqueFd folder;
        std::string temporaryName;
        std::string targetName;
        // The first write or commit of a replacement that failed.
        std::optional<platform::FileError> spoiled;
        // Input read from the file and not yet taken; the text's Ctrl-Z.
        std::string pending;
        bool textEnded = false;
        // A file opened for input: the host file and its folder, to keep it
        // at its close.
        std::filesystem::path inputFile;
        std::filesystem::path inputFolder;
        // A kept file opened again: its bytes, read from here instead of a
        // descriptor, and how far they have been read.
        std::shared_ptr<const std::string> keptContent;
        std::size_t keptPosition = 0;
    };

    // What a DOS path reaches on its drive.
    struct Location {
        char drive = 0;
        UniqueFd root;
        UniqueFd parent;                      // readable, the last component's folder
        std::vector<std::string> parentPath;  // host names from the root
        std::string name;                     // the last component as written; empty: root
        std::optional<HostEntry> entry;       // what the last component names
        platform::DosDevice device = platform::DosDevice::none;
        bool trailingSeparator = false;
    };

    // Runs a file operation (`name`, on `path`) under the fault plan.
    template <typename Operation>
    auto Guarded(std::string_view name, std::string_view path, Operation&& operation)
        -> decltype(operation());
    // The DOS path an open file was opened by; empty for no open file.
    std::string_view NameOf(platform::FileHandle handle);

    platform::FileResult<Location> Locate(std::string_view path) const;
    std::filesystem::path HostFolderOf(const Location& where) const;
    OpenOutcome OpenInRoot(int root, const std::string& relative, int flags,
                           mode_t mode = 0) const {
        return opener_.Open(root, relative, flags, mode);
    }
    platform::FileResult<int> FreeSlot() const;
    OpenFile* Find(platform::FileHandle handle);
    platform::FileHandle Store(int slot, OpenFile file);
    platform::FileResult<OpenFile> OpenHostFile(Location& where, platform::OpenMode mode);
    platform::FileResult<OpenFile> OpenReplacement(Location& where);
    platform::FileResult<OpenFile> OpenDevice(platform::DosDevice device,
                                              platform::OpenMode mode) const;
    platform::FileStatus WriteDevice(const OpenFile& file, std::string_view bytes) const;
    platform::FileStatus AppendLocked(const OpenFile& file, std::string_view record);
    platform::FileStatus FinishReplacement(OpenFile& file);
    static void DropReplacement(OpenFile& file);
    // A replacement whose write or commit failed is never put in place.
    void SpoilOnFailure(platform::FileHandle handle, const platform::FileStatus& status);
    static platform::FileResult<std::string> ReadMore(OpenFile& file, std::size_t maxBytes);
    // An operation that may change a file or a folder is under way.
    void CountChange() { ++changes_; }

    DrivePathOpener opener_;
    Drives drives_;
    FaultPlan faults_;
    // Folders as last read: kept current by watches, or forgotten whenever
    // an operation may change one.
    mutable FolderListings listings_;
    Sink consoleSink_;
    PrinterSink printerSink_;
    RecordSink recordSink_;
    std::array<std::optional<OpenFile>, kOpenFileLimit> files_;
    std::mt19937_64 temporaryNames_;
    std::uint64_t temporaryCount_ = 0;
    // The operations so far that may have changed a file or a folder, and
    // the input file kept by its last close.
    std::uint64_t changes_ = 0;
    KeptInput keptInput_;
};

}  // namespace horvil::sim
