#include "testing/fakes/in_memory_files.h"

#include <algorithm>
#include <cctype>

namespace horvil::testing {

using platform::FileHandle;
using platform::FileResult;
using platform::FileStatus;
using platform::OpenMode;

namespace {

constexpr std::size_t kMaxOpenFiles = 15;  // FILES=20 less the five standard handles
constexpr char kEndOfFile = '\x1A';        // Ctrl-Z
constexpr std::string_view kBadNameCharacters = "*?\"<>|";

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string RootOf(char drive) {
    return std::string(1, drive) + ":\\";
}

// The parts of a path between its backslashes, "." and empty parts left out,
// ".." taking back the part before it (never above the root).
void AppendParts(std::string_view path, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
}

std::string Join(char drive, const std::vector<std::string>& parts, std::size_t count) {
    std::string out = RootOf(drive);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += '\\';
        }
        out += parts[i];
    }
    return out;
}

bool IsWriteMode(OpenMode mode) {
    return mode != OpenMode::input;
}

}  // namespace

InMemoryFiles::InMemoryFiles(platform::CallGate& gate) : Files(gate) {
    AddDrive('C');
}

void InMemoryFiles::AddDrive(char drive) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    drives_.insert(letter);
    currentDirectories_.try_emplace(letter, "\\");
}

void InMemoryFiles::RemoveDrive(char drive) {
    drives_.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
}

void InMemoryFiles::AddDirectory(std::string_view path) {
    auto where = Resolve(path);
    if (!where) {
        return;
    }
    AddDrive(where->drive);
    // Every directory on the way exists too.
    std::string key = where->key;
    std::string spelt = where->spelt;
    while (key.size() > 3) {
        directories_.try_emplace(key, spelt);
        const auto cut = key.rfind('\\');
        key.resize(std::max<std::size_t>(cut, 3));
        spelt.resize(std::max<std::size_t>(cut, 3));
    }
}

void InMemoryFiles::Put(std::string_view path, std::string_view content) {
    auto where = Resolve(path);
    if (!where || where->key.size() <= 3) {
        return;
    }
    AddDrive(where->drive);
    File& file = files_[where->key];
    file.spelt = where->spelt;
    file.content = std::string(content);
}

std::string InMemoryFiles::Content(std::string_view path) const {
    const auto where = Resolve(path);
    if (!where) {
        return {};
    }
    const auto found = files_.find(where->key);
    return found == files_.end() ? std::string() : found->second.content;
}

bool InMemoryFiles::Exists(std::string_view path) const {
    const auto where = Resolve(path);
    return where && files_.contains(where->key);
}

bool InMemoryFiles::DirectoryExists(std::string_view path) const {
    const auto where = Resolve(path);
    return where && DirectoryKeyExists(where->key);
}

void InMemoryFiles::SetReadOnly(std::string_view path, bool readOnly) {
    const auto where = Resolve(path);
    if (where && files_.contains(where->key)) {
        files_[where->key].readOnly = readOnly;
    }
}

std::vector<std::string> InMemoryFiles::Paths() const {
    std::vector<std::string> out;
    for (const auto& [key, file] : files_) {
        out.push_back(file.spelt);
    }
    return out;
}

int InMemoryFiles::Commits(std::string_view path) const {
    const auto where = Resolve(path);
    if (!where) {
        return 0;
    }
    const auto found = files_.find(where->key);
    return found == files_.end() ? 0 : found->second.commits;
}

void InMemoryFiles::SetCurrent(char drive, std::string_view directory) {
    AddDrive(drive);
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    currentDrive_ = letter;
    currentDirectories_[letter] = "\\";
    AddDirectory(std::string(1, letter) + ":" + std::string(directory));
    auto where = Resolve(std::string(1, letter) + ":" + std::string(directory));
    if (where) {
        currentDirectories_[letter] = where->spelt.size() <= 3 ? "\\" : where->spelt.substr(2);
    }
}

void InMemoryFiles::FailNext(FileOperation operation, FileError error) {
    failures_[operation].push_back(error);
}

std::optional<InMemoryFiles::Resolved> InMemoryFiles::Resolve(std::string_view path) const {
    std::string text(path);
    std::replace(text.begin(), text.end(), '/', '\\');
    char drive = currentDrive_;
    std::string_view rest = text;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(rest[0]))) {
            return std::nullopt;
        }
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.remove_prefix(2);
    }
    if (rest.empty() && text.size() != 2) {
        return std::nullopt;  // an empty name
    }
    if (rest.find_first_of(kBadNameCharacters) != std::string_view::npos ||
        rest.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    if (rest.empty() || rest.front() != '\\') {
        const auto current = currentDirectories_.find(drive);
        AppendParts(current == currentDirectories_.end() ? "\\" : current->second, parts);
    }
    AppendParts(rest, parts);
    Resolved out;
    out.drive = drive;
    out.spelt = Join(drive, parts, parts.size());
    out.key = Upper(out.spelt);
    out.parentKey = parts.empty() ? std::string() : Upper(Join(drive, parts, parts.size() - 1));
    return out;
}

bool InMemoryFiles::DirectoryKeyExists(const std::string& key) const {
    if (key.size() == 3) {
        return drives_.contains(key[0]);
    }
    if (!drives_.contains(key[0])) {
        return false;
    }
    if (directories_.contains(key)) {
        return true;
    }
    const std::string prefix = key + '\\';
    const auto next = files_.lower_bound(prefix);
    return next != files_.end() && next->first.starts_with(prefix);
}

std::optional<platform::FileError> InMemoryFiles::Fault(FileOperation operation,
                                                        std::string_view path) {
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

std::optional<platform::FileError> InMemoryFiles::PlaceError(
    const std::optional<Resolved>& where) const {
    if (!where) {
        return FileError::invalidName;
    }
    if (!drives_.contains(where->drive)) {
        return FileError::invalidDrive;
    }
    if (where->parentKey.empty() || DirectoryKeyExists(where->key)) {
        return FileError::accessDenied;  // the root or a directory is not a file
    }
    if (!DirectoryKeyExists(where->parentKey)) {
        return FileError::pathNotFound;
    }
    return std::nullopt;
}

InMemoryFiles::OpenFile* InMemoryFiles::Handle(FileHandle handle) {
    const auto found = handles_.find(handle.id);
    return found == handles_.end() ? nullptr : &found->second;
}

FileResult<FileHandle> InMemoryFiles::DoOpen(std::string_view path, OpenMode mode) {
    if (auto error = Fault(FileOperation::open, path)) {
        return *error;
    }
    const auto where = Resolve(path);
    if (auto error = PlaceError(where)) {
        return *error;
    }
    if (handles_.size() >= kMaxOpenFiles) {
        return FileError::tooManyOpenFiles;
    }
    const auto found = files_.find(where->key);
    const bool exists = found != files_.end();
    if (mode == OpenMode::input && !exists) {
        return FileError::fileNotFound;
    }
    if (mode == OpenMode::createNew && exists) {
        return FileError::fileExists;
    }
    if (IsWriteMode(mode) && exists && found->second.readOnly) {
        return FileError::accessDenied;
    }
    OpenFile open{where->key, where->spelt, mode, 0, {}, false};
    if (mode == OpenMode::output || mode == OpenMode::createNew || mode == OpenMode::append) {
        File& file = files_[where->key];
        if (!exists) {
            file.spelt = where->spelt;
        }
        if (mode == OpenMode::output) {
            file.content.clear();
        }
        open.position = file.content.size();
    }
    const int id = nextHandle_++;
    handles_.emplace(id, std::move(open));
    return FileHandle{id};
}

FileResult<InMemoryFiles::Opened> InMemoryFiles::Reach(FileOperation operation, FileHandle h,
                                                       Access access) {
    if (auto error = Fault(operation, {})) {
        return *error;
    }
    OpenFile* open = Handle(h);
    if (open == nullptr) {
        return FileError::invalidHandle;
    }
    const bool reading = open->mode == OpenMode::input;
    if ((access == Access::read && !reading) ||
        (access != Access::read && access != Access::any && reading) ||
        (access == Access::record && open->mode == OpenMode::replace)) {
        return FileError::accessDenied;
    }
    const auto found = files_.find(open->key);
    if (found == files_.end()) {
        if (open->mode == OpenMode::replace) {
            return Opened{open, nullptr};  // the file comes into being at Close
        }
        return FileError::ioError;  // deleted while open
    }
    return Opened{open, &found->second};
}

FileResult<std::optional<std::string>> InMemoryFiles::DoReadLine(FileHandle h) {
    auto reached = Reach(FileOperation::readLine, h, Access::read);
    if (!reached) {
        return reached.error();
    }
    OpenFile* open = reached.value().open;
    const std::string& content = reached.value().file->content;
    if (open->atEnd || open->position >= content.size()) {
        return std::optional<std::string>();
    }
    std::size_t end = content.find_first_of(std::string_view("\n\x1A", 2), open->position);
    std::string line;
    if (end == std::string::npos) {
        line = content.substr(open->position);
        open->position = content.size();
    } else if (content[end] == kEndOfFile) {
        line = content.substr(open->position, end - open->position);
        open->atEnd = true;
        if (line.empty()) {
            return std::optional<std::string>();
        }
    } else {
        line = content.substr(open->position, end - open->position);
        open->position = end + 1;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return std::optional<std::string>(std::move(line));
}

FileResult<std::string> InMemoryFiles::DoRead(FileHandle h, std::size_t maxBytes) {
    auto reached = Reach(FileOperation::read, h, Access::read);
    if (!reached) {
        return reached.error();
    }
    OpenFile* open = reached.value().open;
    const std::string& content = reached.value().file->content;
    const std::size_t from = std::min(open->position, content.size());
    std::string out = content.substr(from, maxBytes);
    open->position = from + out.size();
    return out;
}

FileStatus InMemoryFiles::DoWrite(FileHandle h, std::string_view bytes) {
    auto reached = Reach(FileOperation::write, h, Access::write);
    if (!reached) {
        return reached.error();
    }
    if (reached.value().open->mode == OpenMode::replace) {
        reached.value().open->pending += bytes;
    } else {
        reached.value().file->content += bytes;
    }
    return {};
}

FileStatus InMemoryFiles::DoAppendRecord(FileHandle h, std::string_view record) {
    auto reached = Reach(FileOperation::appendRecord, h, Access::record);
    if (!reached) {
        return reached.error();
    }
    File& file = *reached.value().file;
    if (!file.content.empty() && !file.content.ends_with("\r\n")) {
        file.content += "\r\n";
    }
    file.content += record;
    ++file.commits;
    return {};
}

FileStatus InMemoryFiles::DoCommit(FileHandle h) {
    auto reached = Reach(FileOperation::commit, h, Access::any);
    if (!reached) {
        return reached.error();
    }
    if (reached.value().file != nullptr) {
        ++reached.value().file->commits;
    }
    return {};
}

FileStatus InMemoryFiles::DoClose(FileHandle h) {
    if (auto error = Fault(FileOperation::close, {})) {
        return *error;
    }
    const auto found = handles_.find(h.id);
    if (found == handles_.end()) {
        return FileError::invalidHandle;
    }
    OpenFile open = std::move(found->second);
    handles_.erase(found);
    if (open.mode == OpenMode::replace) {
        const auto parent = open.key.substr(0, std::max<std::size_t>(open.key.rfind('\\'), 3));
        if (!DirectoryKeyExists(parent)) {
            return FileError::pathNotFound;
        }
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
    const auto source = Resolve(from);
    if (auto error = PlaceError(source)) {
        return *error;
    }
    const auto found = files_.find(source->key);
    if (found == files_.end()) {
        return FileError::fileNotFound;
    }
    const auto target = Resolve(to);
    if (target && files_.contains(target->key)) {
        return FileError::fileExists;
    }
    if (auto error = PlaceError(target)) {
        return *error;
    }
    if (target->drive != source->drive) {
        return FileError::accessDenied;
    }
    File moved = std::move(found->second);
    files_.erase(found);
    moved.spelt = target->spelt;
    files_[target->key] = std::move(moved);
    return {};
}

FileStatus InMemoryFiles::DoDelete(std::string_view path) {
    if (auto error = Fault(FileOperation::remove, path)) {
        return *error;
    }
    const auto where = Resolve(path);
    if (auto error = PlaceError(where)) {
        return *error;
    }
    const auto found = files_.find(where->key);
    if (found == files_.end()) {
        return FileError::fileNotFound;
    }
    if (found->second.readOnly) {
        return FileError::accessDenied;
    }
    files_.erase(found);
    return {};
}

FileResult<std::string> InMemoryFiles::DoCurrentDirectory(char drive) {
    if (auto error = Fault(FileOperation::currentDirectory, {})) {
        return *error;
    }
    const char letter = drive == 0
                            ? currentDrive_
                            : static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (!drives_.contains(letter)) {
        return FileError::invalidDrive;
    }
    return currentDirectories_[letter];
}

FileStatus InMemoryFiles::DoChangeDrive(char drive) {
    if (auto error = Fault(FileOperation::changeDrive, {})) {
        return *error;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    if (!drives_.contains(letter)) {
        return FileError::invalidDrive;
    }
    currentDrive_ = letter;
    return {};
}

FileStatus InMemoryFiles::DoChangeDirectory(std::string_view path) {
    if (auto error = Fault(FileOperation::changeDirectory, path)) {
        return *error;
    }
    const auto where = Resolve(path);
    if (!where) {
        return FileError::invalidName;
    }
    if (!drives_.contains(where->drive)) {
        return FileError::invalidDrive;
    }
    if (!DirectoryKeyExists(where->key)) {
        return FileError::pathNotFound;
    }
    currentDirectories_[where->drive] = where->key.size() == 3 ? "\\" : SpeltDirectory(where->key);
    return {};
}

std::string InMemoryFiles::SpeltDirectory(const std::string& key) const {
    // The directory's own spelling: as added, else as the path of a file in it.
    if (const auto found = directories_.find(key); found != directories_.end()) {
        return found->second.substr(2);
    }
    const std::string prefix = key + '\\';
    const auto next = files_.lower_bound(prefix);
    if (next != files_.end() && next->first.starts_with(prefix)) {
        return next->second.spelt.substr(2, key.size() - 2);
    }
    return key.substr(2);
}

}  // namespace horvil::testing
