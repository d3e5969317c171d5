// For the tests of the programs and of whole runs on simulated PCs: a
// temporary folder that goes away with the test, host files read whole and
// split into lines, and the file lookup without regard to case that a DOS
// drive's host folder needs (a drive keeps the spelling that created a file).
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace horvil::test_support {

namespace fs = std::filesystem;

// A new empty folder under the host's temporary folder, its name starting
// with `prefix`; removed with everything in it when the test is done. Its
// path is empty when the folder could not be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix = "horvil") {
        std::string pattern =
            (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TemporaryFolder() {
        std::error_code error;
        if (!path_.empty()) {
            fs::remove_all(path_, error);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The bytes of a host file; empty when it cannot be read.
inline std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The lines of a text, each without its line end (LF or CR LF).
inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

inline std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The names of the files (not the folders) in a host folder; none when it
// cannot be read.
inline std::set<std::string> FileNamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// The file of `folder` whose name is `name` without regard to case.
inline std::optional<fs::path> FindIgnoringCase(const fs::path& folder, std::string_view name) {
    const std::string wanted = Lower(std::string(name));
    for (const std::string& present : FileNamesIn(folder)) {
        if (Lower(present) == wanted) {
            return folder / present;
        }
    }
    return std::nullopt;
}

}  // namespace horvil::test_support
