// Small fakes of the machine services for the tests of COMMAND, batch files
// and the .Com runner: DOS files over a map, a screen that keeps a transcript,
// a keyboard fed from a list, DOS date and time, and memory bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/call_gate.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "platform/sim/command/command_interpreter.h"
#include "platform/sim/dos/sim_environment.h"
#include "platform/text_buffer.h"
#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_memory.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/queued_keyboard.h"
#include "testing/fakes/recording_interrupts.h"

namespace horvil::sim::testing {

using horvil::testing::FakeGate;

// Changes the letters a to z alone, whatever the locale; other bytes pass through, so equal names
// give equal map keys.
inline std::string UpperText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// DOS files over a map from "C:\DIR\NAME" (upper case) to bytes. It takes any
// name it is given, so that a test shows what the caller refuses by itself.
class MapFiles final : public platform::Files {
public:
    // A drive exists when it has an entry in `current_`; its root must also be in `directories_`,
    // or no file could be created there and no one could change to it.
    explicit MapFiles(platform::CallGate& gate) : Files(gate) {
        directories_.insert("A:\\");
        directories_.insert("C:\\");
        current_['A'] = "\\";
        current_['C'] = "\\";
    }

    // The path is put in upper case but not resolved, so it must be written as `Resolve` would
    // give it: drive letter first, no backslash at the end except for a root. Parent directories
    // are not added with it.
    void AddDirectory(std::string_view path) { directories_.insert(UpperText(path)); }
    // Needs a full path too. The bytes replace those of a file already there, and the directory
    // need not have been added.
    void AddFile(std::string_view path, std::string bytes) {
        files_[UpperText(path)] = std::move(bytes);
    }
    bool HasFile(std::string_view path) const { return files_.count(UpperText(path)) != 0; }
    // Throws `std::out_of_range` when there is no such file.
    const std::string& FileBytes(std::string_view path) const { return files_.at(UpperText(path)); }
    const std::map<std::string, std::string>& files() const { return files_; }
    // Writes fail with diskFull once a file would grow past this size.
    void LimitFileSize(std::size_t bytes) { sizeLimit_ = bytes; }
    // Every path given to Open, as given.
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    platform::FileResult<platform::FileHandle> DoOpen(std::string_view path,
                                                      platform::OpenMode mode) override {
        // Noted before any check, so refused opens show up in `opened()` as well.
        opened_.emplace_back(path);
        auto key = Resolve(path);
        if (!key) {
            return key.error();
        }
        const std::string& name = key.value();
        if (directories_.count(name) != 0) {
            return platform::FileError::accessDenied;
        }
        // Reading looks for the file alone, so a missing directory also gives `fileNotFound`; the
        // modes that may create a file check the directory and give `pathNotFound`.
        if (mode == platform::OpenMode::input) {
            if (files_.count(name) == 0) {
                return platform::FileError::fileNotFound;
            }
        } else {
            // "C:\Y2K\A.TXT" has the parent "C:\Y2K". "C:\A.TXT" leaves "C:", two characters,
            // which needs its backslash back to match the root's key.
            std::string parent = name.substr(0, name.rfind('\\'));
            if (parent.size() == 2) {
                parent += '\\';  // the root of the drive
            }
            if (directories_.count(parent) == 0) {
                return platform::FileError::pathNotFound;
            }
            // Output empties an existing file, while the other writing modes keep its bytes.
            // Indexing the map creates a missing file.
            if (mode == platform::OpenMode::output || files_.count(name) == 0) {
                files_[name].clear();
            }
        }
        // Numbers are not used again, so a closed handle stays invalid. The handle keeps the
        // file's name rather than its bytes, and later calls look the file up anew.
        const int id = nextHandle_++;
        handles_[id] = OpenFile{name, 0};
        return platform::FileHandle{id};
    }
    // Reading by lines is not modelled: even an open handle is refused.
    platform::FileResult<std::optional<std::string>> DoReadLine(platform::FileHandle) override {
        return platform::FileError::invalidHandle;
    }
    platform::FileResult<std::string> DoRead(platform::FileHandle handle,
                                             std::size_t maxBytes) override {
        auto found = handles_.find(handle.id);
        if (found == handles_.end()) {
            return platform::FileError::invalidHandle;
        }
        auto file = files_.find(found->second.name);
        // A file deleted or renamed since it was opened reads as empty, as at the end of a file.
        if (file == files_.end()) {
            return std::string();
        }
        // Another open may have emptied the file since the last read; without the limit `substr`
        // would throw for a position past the end.
        const std::size_t position = std::min(found->second.position, file->second.size());
        std::string bytes = file->second.substr(position, maxBytes);
        found->second.position = position + bytes.size();
        return bytes;
    }
    platform::FileStatus DoWrite(platform::FileHandle handle, std::string_view bytes) override {
        auto found = handles_.find(handle.id);
        if (found == handles_.end()) {
            return platform::FileError::invalidHandle;
        }
        // Bytes go to the end of the file, whatever the handle's read position, which stays where
        // it was. A file deleted meanwhile is created again.
        std::string& file = files_[found->second.name];
        // A write is taken whole or not at all: with a limit of 10 and 8 bytes present, 2 more
        // fit, but 3 are refused and the file stays at 8.
        if (file.size() + bytes.size() > sizeLimit_) {
            return platform::FileError::diskFull;
        }
        file += bytes;
        return {};
    }
    platform::FileStatus DoAppendRecord(platform::FileHandle handle,
                                        std::string_view record) override {
        // The record is written as given, with no line end added.
        return DoWrite(handle, record);
    }
    platform::FileStatus DoCommit(platform::FileHandle) override { return {}; }
    platform::FileStatus DoClose(platform::FileHandle handle) override {
        return handles_.erase(handle.id) != 0 ? platform::FileStatus{}
                                              : platform::FileError::invalidHandle;
    }
    platform::FileStatus DoRename(std::string_view from, std::string_view to) override {
        auto source = Resolve(from);
        auto target = Resolve(to);
        // An unknown drive in either path is reported as a missing file too.
        if (!source || !target || files_.count(source.value()) == 0) {
            return platform::FileError::fileNotFound;
        }
        // An existing target is not replaced; renaming a file to its own name is refused the same
        // way.
        if (files_.count(target.value()) != 0) {
            return platform::FileError::accessDenied;
        }
        files_[target.value()] = files_[source.value()];
        files_.erase(source.value());
        return {};
    }
    platform::FileStatus DoDelete(std::string_view path) override {
        auto key = Resolve(path);
        if (!key || files_.erase(key.value()) == 0) {
            return platform::FileError::fileNotFound;
        }
        return {};
    }
    char DoCurrentDrive() override { return drive_; }
    platform::FileResult<std::string> DoCurrentDirectory(char drive) override {
        // Drive 0 means the current drive. The answer starts with a backslash and has no drive
        // letter, such as "\Y2K".
        const char letter = drive == 0 ? drive_ : drive;
        auto found = current_.find(letter);
        if (found == current_.end()) {
            return platform::FileError::invalidDrive;
        }
        return found->second;
    }
    platform::FileStatus DoChangeDrive(char drive) override {
        // The letter must be in upper case, as the keys of `current_` are.
        if (current_.count(drive) == 0) {
            return platform::FileError::invalidDrive;
        }
        drive_ = drive;
        return {};
    }
    platform::FileStatus DoChangeDirectory(std::string_view path) override {
        auto key = Resolve(path);
        if (!key) {
            return key.error();
        }
        if (directories_.count(key.value()) == 0) {
            return platform::FileError::pathNotFound;
        }
        // Changes the directory of the drive the path names without making that drive current.
        // "C:\Y2K" is stored as "\Y2K" under 'C'.
        current_[key.value()[0]] = key.value().substr(2);
        return {};
    }

private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
    };

    // "C:\DIR\NAME" in upper case for any path of a known drive.
    platform::FileResult<std::string> Resolve(std::string_view path) {
        // With \Y2K current on C:, "..\a.txt" becomes "\Y2K\..\A.TXT"; the ".." takes Y2K away
        // again and the key is "C:\A.TXT".
        std::string text = UpperText(path);
        char drive = drive_;
        if (text.size() >= 2 && text[1] == ':') {
            drive = text[0];
            text.erase(0, 2);
        }
        if (current_.count(drive) == 0) {
            return platform::FileError::invalidDrive;
        }
        std::vector<std::string> parts;
        if (text.empty() || text[0] != '\\') {
            // A path without a leading backslash starts from its own drive's current directory, so
            // "A:X" depends on A: even while C: is current. At a root this doubles the backslash;
            // the loop drops the empty part.
            text = current_[drive] + "\\" + text;
        }
        std::size_t start = 0;
        while (start <= text.size()) {
            // `find` gives `npos` after the last backslash; taking the smaller value ends the last
            // part at the end of the text, and the next `start` then ends the loop.
            std::size_t end = std::min(text.find('\\', start), text.size());
            std::string part = text.substr(start, end - start);
            if (part == "..") {
                // At the root ".." has nothing to remove, so "C:\.." stays "C:\".
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        std::string key{drive, ':'};
        for (const auto& part : parts) {
            key += "\\" + part;
        }
        // A root keeps its backslash and other directories have none, the form in which
        // `directories_` holds them.
        return parts.empty() ? key + "\\" : key;
    }

    std::set<std::string> directories_;
    std::map<std::string, std::string> files_;
    // Current directory by drive letter, without the letter; its keys are also the list of known
    // drives.
    std::map<char, std::string> current_;
    std::map<int, OpenFile> handles_;
    std::vector<std::string> opened_;
    std::size_t sizeLimit_ = SIZE_MAX;
    char drive_ = 'C';
    int nextHandle_ = 5;
};

// The restart program: AX = 0040h, DS = AX, AX = 1234h, [0072h] = AX,
// JMP FAR FFFF:0000.
inline const std::string kRestartProgram(
    "\xB8\x40\x00\x8E\xD8\xB8\x34\x12\xA3\x72\x00\xEA\x00\x00\xFF\xFF", 16);

// A machine for COMMAND: the fakes above, COMMAND's environment, and a program
// loader that records each start and then does `whileRunning`. Drive C: holds
// \Y2K with the program marker and the restart program.
struct CommandMachine {
    CommandMachine() {
        files.AddDirectory("C:\\Y2K");
        files.AddFile("C:\\Y2K\\HORVIL.EXE", "marker");
        files.AddFile("C:\\Y2K\\~Y2KBOOT.COM", kRestartProgram);
    }

    // Members are built in this order: the gate comes first because the fakes take it, and
    // `commands` last because it is given the fakes and the environment.
    FakeGate gate;
    MapFiles files{gate.gate};
    horvil::testing::RecordingInterrupts interrupts{gate.gate};
    horvil::testing::FakeScreen screen{gate.gate};
    horvil::testing::QueuedKeyboard keyboard{gate.gate};
    horvil::testing::FakeMemory memory{gate.gate};
    EnvironmentBlock environment{{"COMSPEC", "C:\\COMMAND.COM"}};
    std::vector<ProgramStart> started;
    std::function<void()> whileRunning;
    int programErrorLevel = 0;
    SimCommandInterpreter commands{gate.gate,
                                   {files, interrupts, screen, keyboard, memory},
                                   environment,
                                   [this](const ProgramStart& start) {
                                       // Recorded before the hook runs, so `whileRunning` finds
                                       // its own start at the back of `started`, and the record
                                       // remains if the hook throws. The lambda holds `this`, so
                                       // the machine must stay at the address where it was built.
                                       started.push_back(start);
                                       if (whileRunning) {
                                           whileRunning();
                                       }
                                       // Read after the hook, which can therefore choose the error
                                       // level for each start.
                                       return programErrorLevel;
                                   }};
};

}  // namespace horvil::sim::testing
