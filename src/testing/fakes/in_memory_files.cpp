/*
 * Keeps drives, directories and files in maps keyed by the upper-case absolute path, with the
 * spelling stored beside the key. The test's own calls turn a path into a key through Place and
 * meet no forced failures, while the overridden operations defined here ask Fault first and then
 * go through Locate for a path or Find for a handle. An open handle holds a key and not a pointer,
 * so the file is looked up again at each use, DoRename has to rewrite the keys of open handles,
 * and a deleted file is noticed at the next access. A `replace` gathers its bytes in the handle
 * until DoClose moves them into the map.
 */
#include "testing/fakes/in_memory_files.h"

#include <algorithm>
#include <utility>

#include "platform/dos_path.h"

namespace horvil::testing {

using platform::FileHandle;
using platform::FileResult;
using platform::FileStatus;
using platform::OpenMode;

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::string_view kLineEnd = "\r\n";
// One DOS read moves at most 64 KB less a byte.
constexpr std::size_t kLargestRead = 0xFFFF;

// Only a to z change; digits, punctuation and bytes above 127 come back as they are, whatever the
// locale.
char UpperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    const char upper = UpperLetter(c);
    return upper >= 'A' && upper <= 'Z';
}

std::string RootKey(char drive) {
    return std::string(1, drive) + ":\\";
}

// Joins the first `count` parts: drive C with {"Dir", "a.txt"} gives "C:\DIR" for count 1 and
// "C:\DIR\A.TXT" for count 2. A count of 0 gives the root, "C:\", the only key that ends in a
// backslash.
std::string KeyOf(char drive, const std::vector<std::string>& parts, std::size_t count) {
    std::string key = RootKey(drive);
    for (std::size_t i = 0; i < count; ++i) {
        key += (i > 0 ? "\\" : "") + platform::DosUpperCase(parts[i]);
    }
    return key;
}

// The key of the directory that holds `key` ("C:\" for the root's files).
std::string ParentKey(const std::string& key) {
    // A cut at index 2 is the backslash of the root and must stay: "C:\A.TXT" gives "C:\", while
    // "C:\DIR\A.TXT" is cut at 6 and gives "C:\DIR".
    const std::size_t cut = key.rfind('\\');
    return cut <= 2 ? key.substr(0, 3) : key.substr(0, cut);
}

}  // namespace

InMemoryFiles::InMemoryFiles(platform::CallGate& gate) : Files(gate) {
    // currentDrive_ already names C, but Locate refuses a drive that is not in drives_, so it has
    // to be added here.
    AddDrive('C');
}

void InMemoryFiles::AddDrive(char drive) {
    const char letter = UpperLetter(drive);
    drives_.insert(letter);
    // try_emplace leaves the current directory of a known drive alone, so adding a drive twice
    // changes nothing.
    currentDirectories_.try_emplace(letter);
}

// Gives nullopt only when the character before the colon is not a letter. A drive nobody added is
// accepted, with the root as its current directory, so that Put and AddDirectory can create it
// afterwards.
std::optional<std::pair<std::string, std::string>> InMemoryFiles::Place(
    std::string_view path) const {
    std::string text(path);
    std::replace(text.begin(), text.end(), '/', '\\');
    char drive = currentDrive_;
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!IsLetter(rest[0])) {
            return std::nullopt;
        }
        drive = UpperLetter(rest[0]);
        rest.remove_prefix(2);
    }
    // Split as written, without DOS's checks of the names.
    platform::ParsedDosPath raw;
    raw.rooted = !rest.empty() && rest.front() == '\\';
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('\\', start), rest.size());
        // Empty pieces are dropped, so doubled, leading and trailing backslashes add no component.
        if (end > start) {
            raw.components.emplace_back(rest.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto current = currentDirectories_.find(drive);
    const std::vector<std::string> resolved = platform::ResolveComponents(
        current == currentDirectories_.end() ? std::vector<std::string>{} : current->second, raw);
    std::string spelt = std::string(1, drive) + ":";
    for (const std::string& part : resolved) {
        spelt += "\\" + part;
    }
    // The root is "C:\" in both halves. Callers cut key and spelling at the same index, which
    // relies on the two having equal length.
    return std::make_pair(KeyOf(drive, resolved, resolved.size()),
                          resolved.empty() ? spelt + "\\" : spelt);
}

void InMemoryFiles::AddDirectory(std::string_view path) {
    const auto place = Place(path);
    if (!place) {
        return;
    }
    AddDrive(place->first[0]);
    // Every directory on the way exists too; each keeps its first spelling.
    std::string key = place->first;
    std::string spelt = place->second;
    // Climbs from the directory to the root, cutting key and spelling together: "C:\A\B" is
    // entered, then "C:\A", and at "C:\" the loop stops because the root is never stored.
    // try_emplace keeps the spelling of a directory that is already there.
    while (key.size() > 3) {
        directories_.try_emplace(key, spelt);
        const std::size_t cut = key.rfind('\\');
        key.resize(std::max<std::size_t>(cut, 3));
        spelt.resize(std::max<std::size_t>(cut, 3));
    }
}

void InMemoryFiles::Put(std::string_view path, std::string_view content) {
    const auto place = Place(path);
    // A key of three characters is the root, which cannot be a file.
    if (!place || place->first.size() <= 3) {
        return;
    }
    const std::string& key = place->first;
    const std::string parent = ParentKey(key);
    const std::string& spelt = place->second;
    AddDrive(key[0]);
    if (parent.size() > 3) {
        AddDirectory(spelt.substr(0, spelt.rfind('\\')));
    }
    File& file = files_[key];
    // An entry that operator[] has just made has no spelling yet. A file that was there keeps its
    // spelling and its commit count, and only its content changes. The directory part comes from
    // the stored spelling, not from this path.
    if (file.spelt.empty()) {
        file.spelt = SpeltDirectory(parent) + spelt.substr(spelt.rfind('\\'));
    }
    file.content = std::string(content);
}

std::string InMemoryFiles::Content(std::string_view path) const {
    const auto place = Place(path);
    if (!place) {
        return {};
    }
    const auto found = files_.find(place->first);
    return found == files_.end() ? std::string() : found->second.content;
}

bool InMemoryFiles::Exists(std::string_view path) const {
    const auto place = Place(path);
    return place && files_.contains(place->first);
}

bool InMemoryFiles::DirectoryExists(std::string_view path) const {
    const auto place = Place(path);
    return place && DirectoryKeyExists(place->first);
}

std::vector<std::string> InMemoryFiles::Paths() const {
    std::vector<std::string> out;
    // The order is that of the upper-case keys, so "C:\a.txt" comes before "C:\B.TXT".
    for (const auto& [key, file] : files_) {
        out.push_back(file.spelt);
    }
    return out;
}

std::map<std::string, std::string> InMemoryFiles::Contents() const {
    std::map<std::string, std::string> out;
    for (const auto& [key, file] : files_) {
        // Sorted by spelling and not by key, so the order can differ from that of Paths(): here
        // "C:\B.TXT" comes before "C:\a.txt".
        out[file.spelt] = file.content;
    }
    return out;
}

int InMemoryFiles::Commits(std::string_view path) const {
    const auto place = Place(path);
    if (!place) {
        return 0;
    }
    // The count lives in the file's entry: a rename carries it along, a delete loses it, and Put
    // or opening for output keeps it.
    const auto found = files_.find(place->first);
    return found == files_.end() ? 0 : found->second.commits;
}

std::size_t InMemoryFiles::openHandles() const {
    return static_cast<std::size_t>(std::count_if(
        handles_.begin(), handles_.end(), [](const auto& open) { return open.has_value(); }));
}

void InMemoryFiles::SetCurrent(char drive, std::string_view directory) {
    const char letter = UpperLetter(drive);
    AddDrive(letter);
    currentDrive_ = letter;
    // Cleared before the path is resolved, so that "Y2K" and "\Y2K" both start at the root and not
    // at the drive's former directory.
    currentDirectories_[letter].clear();
    const std::string path = std::string(1, letter) + ":" + std::string(directory);
    AddDirectory(path);
    const auto place = Place(path);
    if (!place) {
        return;
    }
    std::vector<std::string>& current = currentDirectories_[letter];
    const std::string& spelt = place->second;
    // Index 3 is the first character after "C:\". "C:\Y2K\Sub" yields "Y2K" from 3 to 6 and "Sub"
    // from 7 to 10; for the root the loop does not run and the list stays empty.
    std::size_t start = 3;
    while (start < spelt.size()) {
        const std::size_t end = std::min(spelt.find('\\', start), spelt.size());
        current.push_back(spelt.substr(start, end - start));
        start = end + 1;
    }
}

void InMemoryFiles::FailNext(FileOperation operation, FileError error) {
    failures_[operation].push_back(error);
}

std::string InMemoryFiles::SpeltDirectory(const std::string& key) const {
    if (key.size() <= 3) {
        // The root comes back as "C:" without its backslash, because callers append "\" and a
        // name. A directory that is not stored comes back as its key.
        return key.substr(0, 2);
    }
    const auto found = directories_.find(key);
    return found == directories_.end() ? key : found->second;
}

bool InMemoryFiles::DirectoryKeyExists(const std::string& key) const {
    // The key must not be empty, as its first character is taken for the drive. A root is not in
    // directories_; it exists as soon as its drive does.
    if (!drives_.contains(key[0])) {
        return false;
    }
    return key.size() == 3 || directories_.contains(key);
}

// Fails for a path DOS cannot parse, an unknown drive or a missing folder on the way. A missing
// last component is no error: isFile and isDirectory are then both false, and the caller decides
// what that means.
FileResult<InMemoryFiles::Location> InMemoryFiles::Locate(std::string_view path) const {
    FileResult<platform::ParsedDosPath> parsed = platform::ParseDosPath(path);
    if (!parsed) {
        return parsed.error();
    }
    Location where;
    where.drive = parsed.value().drive.value_or(currentDrive_);
    if (!drives_.contains(where.drive)) {
        return FileError::invalidDrive;
    }
    where.trailingSeparator = parsed.value().trailingSeparator;
    const auto current = currentDirectories_.find(where.drive);
    std::vector<std::string> components = platform::ResolveComponents(
        current == currentDirectories_.end() ? std::vector<std::string>{} : current->second,
        parsed.value());
    if (!components.empty()) {
        where.name = components.back();
        components.pop_back();
    }
    // Checks each folder above the name from the root down, and collects the stored spelling in
    // place of the one typed.
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string key = KeyOf(where.drive, components, i + 1);
        if (!DirectoryKeyExists(key)) {
            return FileError::pathNotFound;
        }
        const std::string spelt = SpeltDirectory(key);
        where.folders.push_back(spelt.substr(spelt.rfind('\\') + 1));
    }
    if (where.name.empty()) {
        where.key = RootKey(where.drive);
        where.isDirectory = true;
        return where;
    }
    // Comes after the folder check, so a device name below a missing folder is pathNotFound and
    // not the device. For a device the key stays empty and both flags stay false.
    if (const platform::DosDevice device = parsed.value().device;
        device != platform::DosDevice::none) {
        where.device = device == platform::DosDevice::nul   ? Device::nul
                       : device == platform::DosDevice::con ? Device::con
                                                            : Device::refused;
        return where;
    }
    where.folders.push_back(where.name);
    where.key = KeyOf(where.drive, where.folders, where.folders.size());
    where.folders.pop_back();
    where.isFile = files_.contains(where.key);
    where.isDirectory = directories_.contains(where.key);
    return where;
}

std::optional<platform::FileError> InMemoryFiles::Fault(FileOperation operation,
                                                        std::string_view path) {
    // Queued errors go first, one for each operation of the kind, and the hook is not asked about
    // an operation the queue has failed.
    auto& queued = failures_[operation];
    if (!queued.empty()) {
        const FileError error = queued.front();
        queued.pop_front();
        return error;
    }
    if (faultHook) {
        return faultHook(operation, path);
    }
    return std::nullopt;
}

InMemoryFiles::OpenFile* InMemoryFiles::Find(FileHandle handle) {
    // Handles 5 to 19 stand for slots 0 to 14. A number outside that range and a slot that is
    // closed both give null.
    const int slot = handle.id - kFirstHandle;
    if (slot < 0 || slot >= kOpenFileLimit) {
        return nullptr;
    }
    std::optional<OpenFile>& open = handles_[static_cast<std::size_t>(slot)];
    return open ? &*open : nullptr;
}

InMemoryFiles::File* InMemoryFiles::FileOf(const OpenFile& open) {
    const auto found = files_.find(open.key);
    return found == files_.end() ? nullptr : &found->second;
}

FileResult<FileHandle> InMemoryFiles::DoOpen(std::string_view path, OpenMode mode) {
    // Recorded before anything can fail, so opened() also lists paths whose open was refused.
    opened_.emplace_back(path);
    if (auto error = Fault(FileOperation::open, path)) {
        return *error;
    }
    // The first empty slot gives the lowest free handle. It is looked for before the path, so with
    // all slots taken even a missing file reports tooManyOpenFiles. The slot is filled only at the
    // end, and a failed open uses up no handle.
    const auto slot = std::find_if(handles_.begin(), handles_.end(),
                                   [](const auto& open) { return !open.has_value(); });
    if (slot == handles_.end()) {
        return FileError::tooManyOpenFiles;
    }
    const FileResult<Location> located = Locate(path);
    if (!located) {
        return located.error();
    }
    const Location& where = located.value();
    OpenFile open;
    open.mode = mode;
    open.device = where.device;
    if (where.device == Device::refused) {
        return FileError::accessDenied;
    }
    if (where.device == Device::none) {
        if (where.isDirectory) {
            return FileError::accessDenied;  // the root or a directory is not a file
        }
        if (where.trailingSeparator) {
            return FileError::pathNotFound;
        }
        open.key = where.key;
        open.spelt = SpeltDirectory(ParentKey(where.key)) + "\\" + where.name;
        File* file = where.isFile ? &files_[where.key] : nullptr;
        if (mode == OpenMode::input && file == nullptr) {
            return FileError::fileNotFound;
        }
        if (mode == OpenMode::createNew && file != nullptr) {
            return FileError::fileExists;
        }
        // These modes change the files at once: a missing file is created and `output` empties an
        // existing one. `replace` is absent because the old file must stay as it is until DoClose.
        if (mode == OpenMode::output || mode == OpenMode::append || mode == OpenMode::createNew) {
            if (file == nullptr) {
                file = &files_[where.key];
                file->spelt = open.spelt;
            }
            if (mode == OpenMode::output) {
                file->content.clear();
            }
        }
    }
    *slot = std::move(open);
    return FileHandle{kFirstHandle + static_cast<int>(slot - handles_.begin())};
}

FileResult<std::optional<std::string>> InMemoryFiles::DoReadLine(FileHandle h) {
    if (auto error = Fault(FileOperation::readLine, {})) {
        return *error;
    }
    OpenFile* open = Find(h);
    if (open == nullptr) {
        return FileError::invalidHandle;
    }
    // Tested before the mode, so a device reads as ended in whatever mode it was opened.
    if (open->device != Device::none || open->atEnd) {
        return std::optional<std::string>();
    }
    if (open->mode != OpenMode::input) {
        return FileError::accessDenied;
    }
    const File* file = FileOf(*open);
    if (file == nullptr) {
        return FileError::ioError;  // deleted while open
    }
    const std::string& content = file->content;
    // The content may have become shorter since the last read, through Put or another open for
    // output, and substr throws when it starts past the end.
    const std::size_t from = std::min(open->position, content.size());
    const std::size_t end = content.find_first_of(std::string_view("\n\x1A", 2), from);
    if (end == std::string::npos) {
        open->atEnd = true;
        open->position = content.size();
        // Text after the last LF is still a line, but nothing after it is the end: "A\r\nB" gives
        // "A" and "B", and "A\r\n" gives only "A".
        if (from == content.size()) {
            return std::optional<std::string>();
        }
    }
    std::string line = content.substr(from, end == std::string::npos ? end : end - from);
    if (end != std::string::npos) {
        open->position = end + 1;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // With "AB", Ctrl-Z, "CD" the line "AB" is returned and the next call reports the end. A
    // Ctrl-Z at the start of a line ends the text without an extra empty line, whereas an empty
    // line ended by LF is returned as an empty string.
    if (end != std::string::npos && content[end] == kCtrlZ) {
        open->atEnd = true;
        if (line.empty()) {
            return std::optional<std::string>();
        }
    }
    return std::optional<std::string>(std::move(line));
}

FileResult<std::string> InMemoryFiles::DoRead(FileHandle h, std::size_t maxBytes) {
    if (auto error = Fault(FileOperation::read, {})) {
        return *error;
    }
    OpenFile* open = Find(h);
    if (open == nullptr) {
        return FileError::invalidHandle;
    }
    if (open->device != Device::none) {
        return std::string();
    }
    if (open->mode != OpenMode::input) {
        return FileError::accessDenied;
    }
    const File* file = FileOf(*open);
    if (file == nullptr) {
        return FileError::ioError;
    }
    const std::size_t from = std::min(open->position, file->content.size());
    // Bytes come raw, with CR, LF and Ctrl-Z kept and atEnd ignored. Asking for 70000 of 100000
    // bytes gives 65535 and then 34465; an empty string marks the end. The position is shared with
    // DoReadLine.
    std::string out = file->content.substr(from, std::min(maxBytes, kLargestRead));
    open->position = from + out.size();
    return out;
}

FileStatus InMemoryFiles::SpoilOnFailure(FileHandle h, FileStatus status) {
    OpenFile* open = Find(h);
    // Keeps only the first error, which DoClose will report, and hands the status back unchanged.
    // Other modes are left alone, since their earlier writes are already in the file.
    if (!status && open != nullptr && open->device == Device::none &&
        open->mode == OpenMode::replace && !open->spoiled) {
        open->spoiled = status.error();
    }
    return status;
}

FileStatus InMemoryFiles::DoWrite(FileHandle h, std::string_view bytes) {
    // The work sits in a lambda called on the spot so that each early return, a forced failure
    // included, passes through SpoilOnFailure.
    return SpoilOnFailure(h, [&]() -> FileStatus {
        if (auto error = Fault(FileOperation::write, {})) {
            return *error;
        }
        OpenFile* open = Find(h);
        if (open == nullptr) {
            return FileError::invalidHandle;
        }
        if (open->device != Device::none) {
            return {};
        }
        if (open->mode == OpenMode::input) {
            return FileError::accessDenied;
        }
        std::string* content = &open->pending;
        if (open->mode != OpenMode::replace) {
            File* file = FileOf(*open);
            if (file == nullptr) {
                return FileError::ioError;
            }
            content = &file->content;
        }
        // A write is taken whole or not at all: with a limit of 10 and 8 bytes present, 2 more
        // fit, while 3 give diskFull and leave the 8 as they were.
        if (content->size() + bytes.size() > sizeLimit_) {
            return FileError::diskFull;
        }
        *content += bytes;
        return {};
    }());
}

FileStatus InMemoryFiles::DoAppendRecord(FileHandle h, std::string_view record) {
    if (auto error = Fault(FileOperation::appendRecord, {})) {
        return *error;
    }
    OpenFile* open = Find(h);
    if (open == nullptr) {
        return FileError::invalidHandle;
    }
    if (open->device != Device::none) {
        return {};
    }
    if (open->mode != OpenMode::append) {
        return FileError::accessDenied;
    }
    File* file = FileOf(*open);
    if (file == nullptr) {
        return FileError::ioError;
    }
    std::string bytes;
    // Content "A" and record "B\r\n" become "A\r\nB\r\n". The line end added here counts towards
    // the size limit. None is added after the record, which has to bring its own.
    if (!file->content.empty() && !file->content.ends_with(kLineEnd)) {
        bytes = kLineEnd;  // a torn last line stays a line of its own
    }
    bytes += record;
    if (file->content.size() + bytes.size() > sizeLimit_) {
        return FileError::diskFull;
    }
    file->content += bytes;
    // A record counts as committed as soon as it is appended, with no call to DoCommit.
    ++file->commits;
    return {};
}

FileStatus InMemoryFiles::DoCommit(FileHandle h) {
    return SpoilOnFailure(h, [&]() -> FileStatus {
        if (auto error = Fault(FileOperation::commit, {})) {
            return *error;
        }
        OpenFile* open = Find(h);
        if (open == nullptr) {
            return FileError::invalidHandle;
        }
        if (open->device == Device::none && open->mode != OpenMode::input) {
            // Devices, files open for input and keys with no file behind them commit successfully
            // without being counted.
            if (File* file = FileOf(*open)) {
                ++file->commits;
            }
        }
        return {};
    }());
}

FileStatus InMemoryFiles::DoClose(FileHandle h) {
    // A forced failure returns before the slot is freed, so the handle stays open and can be
    // closed again.
    if (auto error = Fault(FileOperation::close, {})) {
        return *error;
    }
    OpenFile* found = Find(h);
    if (found == nullptr) {
        return FileError::invalidHandle;
    }
    OpenFile open = std::move(*found);
    // Freed before the checks below, so from here on the handle is gone even when the close
    // reports an error.
    handles_[static_cast<std::size_t>(h.id - kFirstHandle)].reset();
    if (open.spoiled) {
        return *open.spoiled;
    }
    if (open.device == Device::none && open.mode == OpenMode::replace) {
        if (!DirectoryKeyExists(ParentKey(open.key))) {
            return FileError::pathNotFound;
        }
        // Creates the file when there is none under this key; an existing one keeps its spelling
        // and commit count.
        File& file = files_[open.key];
        if (file.spelt.empty()) {
            file.spelt = open.spelt;
        }
        file.content = std::move(open.pending);
    }
    return {};
}

FileStatus InMemoryFiles::DoRename(std::string_view from, std::string_view to) {
    if (auto error = Fault(FileOperation::rename, from)) {
        return *error;
    }
    const FileResult<Location> source = Locate(from);
    if (!source) {
        return source.error();
    }
    const FileResult<Location> target = Locate(to);
    if (!target) {
        return target.error();
    }
    const Location& a = source.value();
    const Location& b = target.value();
    if (a.device != Device::none || b.device != Device::none || a.name.empty() || b.name.empty() ||
        a.drive != b.drive) {
        return FileError::accessDenied;
    }
    if (!a.isFile && !a.isDirectory) {
        return FileError::fileNotFound;
    }
    // The target must not exist, which also refuses a rename that changes only the case, as both
    // names share one key. The last test keeps a directory from moving below itself, such as
    // "C:\A" to "C:\A\B".
    if (b.isFile || b.isDirectory || b.trailingSeparator || b.key.starts_with(a.key + "\\")) {
        return FileError::accessDenied;
    }
    const std::string spelt = SpeltDirectory(ParentKey(b.key)) + "\\" + b.name;
    // A key below `a` moved below `b`, or the same key when it is not below `a`.
    const auto moved = [&](const std::string& key) {
        // From "C:\OLD" to "C:\NEW", "C:\OLD\X.TXT" becomes "C:\NEW\X.TXT". The backslash in the
        // test keeps "C:\OLDER" where it is.
        return key == a.key || key.starts_with(a.key + "\\") ? b.key + key.substr(a.key.size())
                                                             : key;
    };
    // Cuts the old spelling at the length of the old key, so it needs both to be equally long.
    const auto respelt = [&](const std::string& old) { return spelt + old.substr(a.key.size()); };
    std::map<std::string, File> files;
    // Map keys cannot be changed in place, so both maps are built anew and the values moved over.
    // This is also how everything below a renamed directory moves with it.
    for (auto& [key, file] : files_) {
        const std::string newKey = moved(key);
        if (newKey != key) {
            file.spelt = respelt(file.spelt);
        }
        files[newKey] = std::move(file);
    }
    files_ = std::move(files);
    std::map<std::string, std::string> directories;
    for (auto& [key, directory] : directories_) {
        const std::string newKey = moved(key);
        directories[newKey] = newKey != key ? respelt(directory) : std::move(directory);
    }
    directories_ = std::move(directories);
    for (std::optional<OpenFile>& open : handles_) {
        if (open && open->device == Device::none) {
            // Without this, handles open on a moved file would look for it under its old key.
            open->key = moved(open->key);
        }
    }
    return {};
}

FileStatus InMemoryFiles::DoDelete(std::string_view path) {
    if (auto error = Fault(FileOperation::remove, path)) {
        return *error;
    }
    const FileResult<Location> located = Locate(path);
    if (!located) {
        return located.error();
    }
    const Location& where = located.value();
    if (where.device != Device::none) {
        return FileError::accessDenied;
    }
    if (!where.isFile && !where.isDirectory) {
        return FileError::fileNotFound;
    }
    // Directories and the root end here; only files can be deleted.
    if (!where.isFile) {
        return FileError::accessDenied;
    }
    // Open handles are not closed. Reading or writing through them then gives ioError, except that
    // a `replace` goes on and creates the file anew at its close.
    files_.erase(where.key);
    return {};
}

FileResult<std::string> InMemoryFiles::DoCurrentDirectory(char drive) {
    if (auto error = Fault(FileOperation::currentDirectory, {})) {
        return *error;
    }
    // Drive 0 means the current drive. The answer carries no drive letter: {"Y2K", "Sub"} is shown
    // as "\Y2K\SUB" and the root as "\".
    const char letter = drive == 0 ? currentDrive_ : UpperLetter(drive);
    if (!drives_.contains(letter)) {
        return FileError::invalidDrive;
    }
    std::string shown;
    for (const std::string& folder : currentDirectories_[letter]) {
        shown += "\\" + platform::DosUpperCase(folder);
    }
    return shown.empty() ? std::string("\\") : shown;
}

FileStatus InMemoryFiles::DoChangeDrive(char drive) {
    if (auto error = Fault(FileOperation::changeDrive, {})) {
        return *error;
    }
    const char letter = UpperLetter(drive);
    if (!drives_.contains(letter)) {
        return FileError::invalidDrive;
    }
    // Each drive keeps its own current directory, so coming back to a drive finds it where it was
    // left.
    currentDrive_ = letter;
    return {};
}

FileResult<std::vector<std::string>> InMemoryFiles::DoDirectoryNames(std::string_view directory) {
    if (auto error = Fault(FileOperation::directoryNames, directory)) {
        return *error;
    }
    const FileResult<Location> located = Locate(directory);
    if (!located) {
        return located.error();
    }
    const Location& where = located.value();
    if (where.device != Device::none || !where.isDirectory) {
        return FileError::pathNotFound;
    }
    std::vector<std::string> names;
    const auto take = [&](const std::string& key, const std::string& spelt) {
        const std::string name = spelt.substr(spelt.rfind('\\') + 1);
        // Takes direct children only: for "C:\Y2K", the file "C:\Y2K\SUB\A.TXT" has the parent
        // "C:\Y2K\SUB" and is passed over. Names that DOS cannot see, which Put may have created,
        // are left out.
        if (key != where.key && ParentKey(key) == where.key && platform::IsDosVisibleName(name)) {
            names.push_back(name);
        }
    };
    // Files come first and directories after them, each group in key order.
    for (const auto& [key, file] : files_) {
        take(key, file.spelt);
    }
    for (const auto& [key, spelt] : directories_) {
        take(key, spelt);
    }
    return names;
}

FileStatus InMemoryFiles::DoChangeDirectory(std::string_view path) {
    if (auto error = Fault(FileOperation::changeDirectory, path)) {
        return *error;
    }
    const FileResult<Location> located = Locate(path);
    if (!located) {
        return located.error();
    }
    const Location& where = located.value();
    if (where.device != Device::none || !where.isDirectory) {
        return FileError::pathNotFound;
    }
    std::vector<std::string> directory = where.folders;
    // The name is empty for the root, whose list of folders is empty too. Otherwise the stored
    // spelling is added, not the one typed.
    if (!where.name.empty()) {
        const std::string spelt = SpeltDirectory(where.key);
        directory.push_back(spelt.substr(spelt.rfind('\\') + 1));
    }
    // Sets the directory of the drive named in the path. The current drive stays, so a path on D:
    // given while on C: changes only D:'s directory.
    currentDirectories_[where.drive] = std::move(directory);
    return {};
}

}  // namespace horvil::testing
