// A scratch host tree for tests of the simulated PC's files: a drive folder
// C (and A) inside a temporary folder that also holds an "outside" folder no
// DOS path may reach, plus small host helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/sim/dos/sim_files.h"
#include "testing/fakes/fake_gate.h"

namespace horvil::platform {
inline void PrintTo(FileError error, std::ostream* out) {
    *out << FileErrorText(error);
}
}  // namespace horvil::platform

namespace horvil::sim::testing {

namespace fs = std::filesystem;

inline void WriteHostFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file below `folder` (links as "-> target"), with its content.
inline std::map<std::string, std::string> HostTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            tree[name] = ReadHostFile(entry.path());
        } else {
            tree[name + "/"] = "";
        }
    }
    return tree;
}

// A result as one comparable text: "=" and the content, or "!" and the error.
inline std::string Outcome(const platform::FileResult<std::string>& result) {
    return result ? "=" + result.value() : "!" + std::string(FileErrorText(result.error()));
}
inline std::string Outcome(const platform::FileStatus& status) {
    return status ? "=" : "!" + std::string(FileErrorText(status.error()));
}
inline std::string Failed(platform::FileError error) {
    return "!" + std::string(FileErrorText(error));
}

// The two ways paths are opened inside a drive: the kernel's openat2, and
// component by component where openat2 answers ENOSYS.
enum class PathResolution { openat2, byComponent };

inline DrivePathOpener OpenerFor(PathResolution resolution) {
    if (resolution == PathResolution::openat2) {
        return DrivePathOpener();
    }
    return DrivePathOpener([](int, const char*, const open_how*, std::size_t) -> long {
        errno = ENOSYS;
        return -1;
    });
}

inline std::string NameOf(const ::testing::TestParamInfo<PathResolution>& param) {
    return param.param == PathResolution::openat2 ? "openat2" : "byComponent";
}

class SimFilesTest : public ::testing::Test {
protected:
    SimFilesTest() {
        char pattern[] = "/tmp/horvil-files-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(DriveC());
        fs::create_directories(Outside());
    }
    ~SimFilesTest() override {
        files_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path Root() const { return root_; }
    fs::path DriveC() const { return root_ / "drives" / "C"; }
    fs::path Outside() const { return root_ / "outside"; }

    // The file service over drive C: (current) and whatever `drives` adds.
    SimFiles& Files(Drives drives = {}, DrivePathOpener opener = DrivePathOpener()) {
        files_.reset();
        drives.MapFolder('C', DriveC());
        files_ = std::make_unique<SimFiles>(gate_.gate, std::move(drives), std::move(opener));
        return *files_;
    }

    // The whole content of a DOS file, or the error that stopped reading it.
    static platform::FileResult<std::string> ReadDosFile(SimFiles& files, std::string_view path) {
        auto handle = files.Open(path, platform::OpenMode::input);
        if (!handle) {
            return handle.error();
        }
        std::string content;
        for (;;) {
            auto bytes = files.Read(handle.value(), 7);
            if (!bytes) {
                return bytes.error();
            }
            if (bytes.value().empty()) {
                break;
            }
            content += bytes.value();
        }
        if (auto closed = files.Close(handle.value()); !closed) {
            return closed.error();
        }
        return content;
    }

    static platform::FileStatus WriteDosFile(SimFiles& files, std::string_view path,
                                             std::string_view bytes,
                                             platform::OpenMode mode = platform::OpenMode::output) {
        auto handle = files.Open(path, mode);
        if (!handle) {
            return handle.error();
        }
        if (auto written = files.Write(handle.value(), bytes); !written) {
            // The write's error is the result, whatever the close does.
            platform::IgnoreResult(files.Close(handle.value()));
            return written.error();
        }
        return files.Close(handle.value());
    }

private:
    fs::path root_;
    horvil::testing::FakeGate gate_;
    std::unique_ptr<SimFiles> files_;
};

}  // namespace horvil::sim::testing
