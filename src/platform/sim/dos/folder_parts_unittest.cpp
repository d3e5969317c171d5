// Reading a hash-indexed folder in parts against reading it once through:
// the same entries, each once, in the same order, whatever the number of
// parts (also many more parts than the folder has entries, so that most
// parts hold none), with each entry's kind.
#include "platform/sim/dos/folder_parts.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

class FolderPartsTest : public SimFilesTest {
protected:
    // A folder of `files` files and a few folders, and its descriptor.
    UniqueFd FolderOf(int files) {
        const fs::path folder = DriveC() / "Y2K";
        fs::create_directories(folder);
        for (int number = 0; number < files; ++number) {
            WriteHostFile(folder / ("Y2Kat" + std::to_string(number) + ".Rpt"), "r");
        }
        fs::create_directory(folder / "Sub");
        fs::create_directory(folder / "sub.2");
        return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // Each entry as "name kind", in the order read.
    static std::vector<std::string> Shown(const std::vector<HostEntry>& entries) {
        std::vector<std::string> shown;
        for (const HostEntry& entry : entries) {
            shown.push_back(entry.name + (entry.kind == EntryKind::directory ? " dir" : " file"));
        }
        return shown;
    }

    // The folder read once through, as glibc's readdir reads it.
    static std::vector<std::string> ReadOnce(int folder) {
        std::vector<std::string> once;
        std::vector<HostEntry> entries;
        DIR* dir = ::fdopendir(::dup(folder));
        EXPECT_NE(dir, nullptr);
        while (const dirent* entry = dir == nullptr ? nullptr : ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                entries.push_back(
                    HostEntry{name, KindOfDirectoryEntry(folder, entry->d_name, entry->d_type)});
            }
        }
        if (dir != nullptr) {
            ::closedir(dir);
        }
        return Shown(entries);
    }
};

TEST_F(FolderPartsTest, PartsTogetherAreTheSingleReadInItsOrder) {
    const UniqueFd folder = FolderOf(3000);
    const std::vector<std::string> once = ReadOnce(folder.get());
    ASSERT_EQ(once.size(), 3002u);
    for (const std::size_t parts : {2u, 3u, 4u, 7u, 64u, 5000u}) {
        SCOPED_TRACE("parts " + std::to_string(parts));
        const auto read = ReadFolderInParts(folder.get(), parts);
        if (!read) {
            GTEST_SKIP() << "the test folder is not a hash-indexed ext4 folder";
        }
        EXPECT_EQ(read->size(), parts);
        std::vector<HostEntry> together;
        for (const std::vector<HostEntry>& part : *read) {
            together.insert(together.end(), part.begin(), part.end());
        }
        EXPECT_EQ(Shown(together), once);
    }
}

TEST_F(FolderPartsTest, AFolderOfOneBlockOrOnePartIsLeftToASingleRead) {
    const UniqueFd small = FolderOf(3);
    EXPECT_FALSE(ReadFolderInParts(small.get(), 4));
    EXPECT_FALSE(ReadFolderInParts(small.get(), 1));
}

TEST(FolderPartsFor, GrowsWithTheFolderUpToTheMost) {
    EXPECT_EQ(FolderPartsFor(4096), 1u);
    EXPECT_EQ(FolderPartsFor(kFolderPartBytes * 2 - 1), 1u);
    EXPECT_EQ(FolderPartsFor(kFolderPartBytes * 2), 2u);
    EXPECT_EQ(FolderPartsFor(kFolderPartBytes * 100), kMostFolderParts);
}

}  // namespace
}  // namespace horvil::sim::testing
