// The kept folder listings against every change of their folders: made by
// another process right after the folder was read, several on one name
// between two lookups, the folder itself removed and made anew; each way of
// keeping a listing current (watched, and by the folder's status) the same.
#include "platform/sim/dos/folder_listings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

using Watching = FolderListings::Watching;

class FolderListingsTest : public SimFilesTest, public ::testing::WithParamInterface<Watching> {
protected:
    FolderListingsTest() { fs::create_directories(Y2k()); }

    fs::path Y2k() const { return DriveC() / "Y2K"; }

    static UniqueFd OpenFolder(const fs::path& folder) {
        return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // What `dosName` finds: "-" for nothing, else the kind and the host name.
    static std::string Found(FolderListings& listings, int folder, std::string_view dosName) {
        const auto found = listings.Find(folder, dosName);
        if (!found) {
            return Failed(found.error());
        }
        if (!found.value()) {
            return "-";
        }
        const char* kind = found.value()->kind == EntryKind::file        ? "file "
                           : found.value()->kind == EntryKind::directory ? "dir "
                                                                         : "other ";
        return kind + found.value()->name;
    }

    static std::vector<std::string> SortedNames(FolderListings& listings, int folder) {
        auto names = listings.Names(folder);
        EXPECT_TRUE(names);
        std::vector<std::string> sorted = names ? names.value() : std::vector<std::string>{};
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, FolderListingsTest,
                         ::testing::Values(Watching::whereLocal, Watching::never),
                         [](const ::testing::TestParamInfo<Watching>& way) {
                             return way.param == Watching::whereLocal ? "watched" : "byStatus";
                         });

TEST_P(FolderListingsTest, AChangeByAnotherProcessIsSeenAtTheNextLookup) {
    WriteHostFile(Y2k() / "Report.Aaa", "a");
    FolderListings listings(GetParam());
    const UniqueFd folder = OpenFolder(Y2k());
    EXPECT_EQ(Found(listings, folder.get(), "REPORT.AAA"), "file Report.Aaa");
    EXPECT_EQ(Found(listings, folder.get(), "REPORT.BBB"), "-");

    WriteHostFile(Y2k() / "Report.Bbb", "b");
    EXPECT_EQ(Found(listings, folder.get(), "report.bbb"), "file Report.Bbb");
    fs::rename(Y2k() / "Report.Bbb", Y2k() / "report.CCC");
    EXPECT_EQ(Found(listings, folder.get(), "REPORT.BBB"), "-");
    EXPECT_EQ(Found(listings, folder.get(), "Report.Ccc"), "file report.CCC");
    fs::remove(Y2k() / "report.CCC");
    EXPECT_EQ(Found(listings, folder.get(), "REPORT.CCC"), "-");

    // Several changes of one name between two lookups: the last one stands.
    WriteHostFile(Y2k() / "Sub", "a file first");
    fs::remove(Y2k() / "Sub");
    fs::create_directory(Y2k() / "Sub");
    EXPECT_EQ(Found(listings, folder.get(), "SUB"), "dir Sub");
    fs::remove(Y2k() / "Sub");
    fs::create_symlink("Report.Aaa", Y2k() / "Sub");
    EXPECT_EQ(Found(listings, folder.get(), "SUB"), "other Sub");
    // A second spelling of a name there: the exact one first, else the first
    // in byte order.
    WriteHostFile(Y2k() / "REPORT.AAA", "upper");
    EXPECT_EQ(Found(listings, folder.get(), "Report.Aaa"), "file Report.Aaa");
    EXPECT_EQ(Found(listings, folder.get(), "report.aaa"), "file REPORT.AAA");
    // Names DOS cannot show are never listed.
    WriteHostFile(Y2k() / ".horvil-1-1-1.tmp", "a replacement");
    EXPECT_EQ(SortedNames(listings, folder.get()),
              (std::vector<std::string>{"REPORT.AAA", "Report.Aaa", "Sub"}));
}

TEST_P(FolderListingsTest, AWholeReadHandsOutEveryNameAndKeepsThoseDosCanShow) {
    WriteHostFile(Y2k() / "Name.Txt", "n");
    WriteHostFile(Y2k() / ".horvil-1-1-1.tmp", "a replacement");
    fs::create_directory(Y2k() / "Reports");
    FolderListings listings(GetParam());
    const UniqueFd folder = OpenFolder(Y2k());
    std::vector<std::string> handed;
    ASSERT_TRUE(listings.ReadWhole(folder.get(), [&](const HostEntry& entry) {
        handed.push_back(entry.name + (entry.kind == EntryKind::directory ? "/" : ""));
    }));
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, (std::vector<std::string>{".horvil-1-1-1.tmp", "Name.Txt", "Reports/"}));
    EXPECT_EQ(SortedNames(listings, folder.get()),
              (std::vector<std::string>{"Name.Txt", "Reports"}));
    fs::remove(Y2k() / ".horvil-1-1-1.tmp");
    fs::remove(Y2k() / "Name.Txt");
    EXPECT_EQ(Found(listings, folder.get(), "NAME.TXT"), "-");
    EXPECT_EQ(SortedNames(listings, folder.get()), std::vector<std::string>{"Reports"});
}

// A folder removed and made again may get the inode number of the old one:
// the listing of the old folder is never taken for it.
TEST_P(FolderListingsTest, AFolderMadeAnewIsReadAfresh) {
    WriteHostFile(Y2k() / "Old.Txt", "old");
    FolderListings listings(GetParam());
    {
        const UniqueFd old = OpenFolder(Y2k());
        EXPECT_EQ(Found(listings, old.get(), "OLD.TXT"), "file Old.Txt");
    }
    fs::remove_all(Y2k());
    WriteHostFile(Y2k() / "New.Txt", "new");
    const UniqueFd folder = OpenFolder(Y2k());
    EXPECT_EQ(Found(listings, folder.get(), "OLD.TXT"), "-");
    EXPECT_EQ(Found(listings, folder.get(), "NEW.TXT"), "file New.Txt");
}

// More folders than are kept: the oldest goes, and each still answers.
TEST_P(FolderListingsTest, EachOfMoreFoldersThanAreKeptStillAnswers) {
    FolderListings listings(GetParam());
    std::vector<UniqueFd> folders;
    const int count = static_cast<int>(FolderListings::kKeptFolders) + 3;
    for (int i = 0; i < count; ++i) {
        const fs::path path = Y2k() / ("F" + std::to_string(i));
        WriteHostFile(path / "Name.Txt", "n");
        folders.push_back(OpenFolder(path));
        EXPECT_EQ(Found(listings, folders.back().get(), "NAME.TXT"), "file Name.Txt");
    }
    for (int i = 0; i < count; ++i) {
        const fs::path path = Y2k() / ("F" + std::to_string(i));
        fs::rename(path / "Name.Txt", path / "Other.Txt");
        EXPECT_EQ(Found(listings, folders[static_cast<std::size_t>(i)].get(), "NAME.TXT"), "-")
            << i;
        EXPECT_EQ(Found(listings, folders[static_cast<std::size_t>(i)].get(), "OTHER.TXT"),
                  "file Other.Txt")
            << i;
    }
}

}  // namespace
}  // namespace horvil::sim::testing
