// DOS path resolution: the input is a few lines, each an operation (its
// first byte) and a DOS path (the rest). Every path is taken apart and worked
// out at the DOS level, then used on the simulated PC's files over a scratch
// host tree: drive C: and D: are folders, A: a diskette drive without a
// diskette, and beside the drives lies a folder no DOS path may reach, which
// symbolic links inside C: point to.
//
// Operations: 0 open to read, 1 output, 2 append, 3 create new, 4 replace,
// 5 change directory, 6 change drive, 7 current directory (the drive is the
// path's first byte for both), 8 delete, 9 rename ("FROM|TO"); any other
// byte counts modulo ten.
//
// The scratch tree is made once per process, in a temporary folder (in
// /dev/shm when there is one) that is removed at the end; the drives' content
// is laid out afresh for each input after one that may have changed it.
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_entry.h"
#include "platform/dos_path.h"
#include "platform/sim/dos/sim_files.h"
#include "testing/fakes/fake_gate.h"

namespace horvil {
namespace {

namespace fs = std::filesystem;
using platform::OpenMode;

constexpr std::string_view kSecret = "outside the drive";
constexpr std::size_t kMaxOperations = 16;
constexpr std::size_t kReadSize = 64;

void WriteHostFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The scratch host tree.
class ScratchTree {
public:
    ScratchTree() {
        // In memory where the host has a memory file system: every input
        // writes, deletes and makes durable, which a disk makes slow.
        std::string pattern = (fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/horvil-fuzz-paths-XXXXXX");
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) {
            std::abort();
        }
        root_ = made;
        fs::create_directories(Outside());
        WriteHostFile(Outside() / "Secret.Txt", kSecret);
    }
    ~ScratchTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    // Whether the last input may have changed the drives.
    bool changed = true;

    fs::path Outside() const { return root_ / "outside"; }
    fs::path DriveC() const { return root_ / "drives" / "C"; }
    fs::path DriveD() const { return root_ / "drives" / "D"; }

    // The drives as every input finds them.
    void LayOut() {
        std::error_code ignored;
        fs::remove_all(root_ / "drives", ignored);
        fs::create_directories(DriveC() / "Y2K" / "Data");
        fs::create_directories(DriveD());
        WriteHostFile(DriveC() / "Y2K" / "Horvil.Ini", "[Horvil]\r\n");
        WriteHostFile(DriveC() / "Y2K" / "Data" / "~Y2KDat.Tmp", "\"New Test\"\r\n");
        WriteHostFile(DriveC() / "AUTOEXEC.BAT", "@echo off\r\n");
        WriteHostFile(DriveD() / "Horvil.Dat", "");
        fs::create_directory_symlink(Outside(), DriveC() / "Y2K" / "Out");
        fs::create_symlink(Outside() / "Secret.Txt", DriveC() / "Secret.Txt");
    }

    // Whether everything but the drives' own folders holds what it held at
    // the start: nothing was written beside a drive or beside the drives.
    bool OutsideUntouched() const {
        return NamesIn(root_) == std::vector<std::string>{"drives", "outside"} &&
               NamesIn(root_ / "drives") == std::vector<std::string>{"C", "D"} &&
               NamesIn(Outside()) == std::vector<std::string>{"Secret.Txt"};
    }

private:
    static std::vector<std::string> NamesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
};

ScratchTree& Scratch() {
    static ScratchTree tree;
    return tree;
}

// What parsing and resolving a path must hold to.
void CheckDosLevel(std::string_view text) {
    const auto parsed = platform::ParseDosPath(text);
    if (!parsed) {
        return;
    }
    const platform::ParsedDosPath& path = parsed.value();
    if (path.drive && (*path.drive < 'A' || *path.drive > 'Z')) {
        std::abort();
    }
    for (const std::string& component : path.components) {
        if (component.empty()) {
            std::abort();
        }
    }
    const std::vector<std::string> current = {"Y2K", "Data"};
    const std::vector<std::string> resolved = platform::ResolveComponents(current, path);
    for (const std::string& component : resolved) {
        if (component.empty() || component == "." || component == "..") {
            std::abort();
        }
    }
    if (resolved.size() > current.size() + path.components.size()) {
        std::abort();
    }
}

// Opens, reads a little and closes; the file outside the drives never reads.
void OpenAndRead(sim::SimFiles& files, std::string_view path, OpenMode mode) {
    const auto handle = files.Open(path, mode);
    if (!handle) {
        return;
    }
    if (mode == OpenMode::input) {
        const auto bytes = files.Read(handle.value(), kReadSize);
        if (bytes && bytes.value().find(kSecret) != std::string::npos) {
            std::abort();
        }
        const auto line = files.ReadLine(handle.value());
        if (line && line.value() && line.value()->find(kSecret) != std::string::npos) {
            std::abort();
        }
    } else {
        platform::IgnoreResult(files.Write(handle.value(), "fuzz"));
    }
    platform::IgnoreResult(files.Close(handle.value()));
}

// Carries out one operation; true when it may have changed the drives.
bool Operate(sim::SimFiles& files, char operation, std::string_view path) {
    const char drive = path.empty() ? '\0' : path.front();
    const int number = static_cast<unsigned char>(operation - '0') % 10;
    switch (number) {
        case 0:
            OpenAndRead(files, path, OpenMode::input);
            break;
        case 1:
            OpenAndRead(files, path, OpenMode::output);
            break;
        case 2:
            OpenAndRead(files, path, OpenMode::append);
            break;
        case 3:
            OpenAndRead(files, path, OpenMode::createNew);
            break;
        case 4:
            OpenAndRead(files, path, OpenMode::replace);
            break;
        case 5:
            platform::IgnoreResult(files.ChangeDirectory(path));
            break;
        case 6:
            platform::IgnoreResult(files.ChangeDrive(drive));
            break;
        case 7:
            platform::IgnoreResult(files.CurrentDirectory(drive));
            break;
        case 8:
            platform::IgnoreResult(files.Delete(path));
            break;
        default: {
            // "FROM|TO"
            const std::size_t bar = path.find('|');
            const std::string_view to =
                bar == std::string_view::npos ? std::string_view() : path.substr(bar + 1);
            platform::IgnoreResult(files.Rename(path.substr(0, bar), to));
            break;
        }
    }
    return (number >= 1 && number <= 4) || number >= 8;
}

}  // namespace
}  // namespace horvil

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace horvil;
    ScratchTree& scratch = Scratch();
    if (scratch.changed) {
        scratch.LayOut();
        scratch.changed = false;
    }
    std::string_view input(reinterpret_cast<const char*>(data), size);

    testing::FakeGate gate;
    sim::Drives drives;
    drives.MapFolder('C', scratch.DriveC());
    drives.MapFolder('D', scratch.DriveD());
    drives.RemoveDiskette('A');
    sim::SimFiles files(gate.gate, std::move(drives));

    for (std::size_t done = 0; !input.empty() && done < kMaxOperations; ++done) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        const std::string_view path = line.substr(1);
        CheckDosLevel(path);
        if (Operate(files, line.front(), path)) {
            scratch.changed = true;
        }
    }
    files.CloseAll();
    if (!scratch.OutsideUntouched()) {
        std::abort();
    }
    return 0;
}
