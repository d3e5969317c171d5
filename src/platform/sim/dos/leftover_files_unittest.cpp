// The temporary files a killed run leaves: which names are ours, which of
// them a start removes (stale ones), and which it must leave (a live
// writer's, a newer one, a user's file with a similar name, anything behind a
// link or in a folder DOS cannot see).
#include "platform/sim/dos/leftover_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/sim/dos/host_file_ops.h"
#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

using Clock = std::chrono::system_clock;

struct NameCase {
    const char* name;
    bool drive;
    bool host;
};

class TemporaryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryNameTest, OnlyTheExactPatternsAreOurs) {
    EXPECT_EQ(IsDriveTemporaryName(GetParam().name), GetParam().drive);
    EXPECT_EQ(IsHostReplacementName(GetParam().name), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryNameTest,
    ::testing::Values(
        // A drive replacement's: process id, count, random number.
        NameCase{".horvil-4242-1-987654.tmp", true, false},
        NameCase{".horvil-1-18446744073709551615-0.tmp", true, false},
        NameCase{".horvil-4294967295-7-1.tmp", true, false},
        NameCase{".horvil-12345678901-1-1.tmp", false, false},  // an 11-digit process id
        NameCase{".horvil-1-2-1234567.tmp", false, false},      // a 7-digit random part
        NameCase{".horvil-1-2.tmp", false, false}, NameCase{".horvil--2-3.tmp", false, false},
        NameCase{".horvil-1-2-3.tmp~", false, false}, NameCase{".horvil-1-2-3.TMP", false, false},
        NameCase{".HORVIL-1-2-3.tmp", false, false}, NameCase{"horvil-1-2-3.tmp", false, false},
        NameCase{".horvil-notes.tmp", false, false},
        NameCase{".horvil-1-2-3.tmp.bak", false, false},
        NameCase{".horvil-a-2-3.tmp", false, false},
        // A host file's replacement: six letters or digits.
        NameCase{".machine.toml.horvil-Ab3dE9.tmp", false, true},
        NameCase{".AUTOEXEC.BAT.horvil-zzzzzz.tmp", false, true},
        NameCase{".x.horvil-000000.tmp", false, true},
        NameCase{"..horvil-abcdef.tmp", false, false},  // no name before it
        NameCase{".machine.toml.horvil-Ab3dE.tmp", false, false},
        NameCase{".machine.toml.horvil-Ab3dE90.tmp", false, false},
        NameCase{".machine.toml.horvil-Ab3d!9.tmp", false, false},
        NameCase{"machine.toml.horvil-Ab3dE9.tmp", false, false},
        NameCase{".machine.toml.backup", false, false},  // six letters, but a user's
        NameCase{".machine.toml.Ab3dE9", false, false}, NameCase{"machine.toml", false, false}));

// Sets a file's change time (`ago` before now), never following a link.
void Age(const fs::path& path, std::chrono::seconds ago) {
    const auto when = Clock::now() - ago;
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = seconds.count();
    times[0].tv_nsec = times[1].tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A stale file: written an hour ago.
void PlantStale(const fs::path& path) {
    WriteHostFile(path, "left behind");
    Age(path, std::chrono::hours(1));
}

class LeftoverSweepTest : public SimFilesTest {};

TEST_F(LeftoverSweepTest, StaleTemporariesGoAndEverythingElseStays) {
    const fs::path y2k = DriveC() / "Y2K";
    const std::vector<fs::path> stale = {
        DriveC() / ".horvil-4242-1-987654.tmp",
        y2k / ".horvil-4242-2-5.tmp",
        y2k / "REPORTS" / "OLD" / ".horvil-17-3-12.tmp",
        y2k / ".Horvil.Dat.horvil-q1W2e3.tmp",
    };
    for (const fs::path& path : stale) {
        PlantStale(path);
    }
    const std::vector<fs::path> users = {
        y2k / ".horvil-notes.tmp",
        y2k / ".horvil-1-2-3.tmp.bak",
        DriveC() / ".machine.toml.backup",
        y2k / "horvil-1-2-3.tmp",
        y2k / "Horvil.Dat",
    };
    for (const fs::path& path : users) {
        PlantStale(path);
    }
    // Written just now, after the start: a run that began since.
    const fs::path newer = y2k / ".horvil-5-1-1.tmp";
    WriteHostFile(newer, "new");
    const auto start = Clock::now() - std::chrono::minutes(1);
    Age(newer, std::chrono::seconds(1));
    // A live writer holds its lock.
    const fs::path held = y2k / ".horvil-6-1-1.tmp";
    PlantStale(held);
    const UniqueFd writer(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX | LOCK_NB), 0);
    // A link of our name, and a folder DOS cannot see.
    WriteHostFile(Outside() / "target.txt", "outside");
    Age(Outside() / "target.txt", std::chrono::hours(1));
    fs::create_symlink(Outside() / "target.txt", y2k / ".horvil-7-1-1.tmp");
    const fs::path hidden = DriveC() / ".snapshot" / ".horvil-8-1-1.tmp";
    PlantStale(hidden);
    fs::create_symlink(Outside(), DriveC() / "LINKED");
    PlantStale(Outside() / ".horvil-9-1-1.tmp");

    EXPECT_EQ(RemoveStaleTemporaries(DriveC(), start, LeftoverSearch::dosFolders),
              static_cast<int>(stale.size()));
    for (const fs::path& path : stale) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const fs::path& path : users) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(held)) << "its writer is alive";
    EXPECT_TRUE(fs::is_symlink(y2k / ".horvil-7-1-1.tmp"));
    EXPECT_EQ(ReadHostFile(Outside() / "target.txt"), "outside");
    EXPECT_TRUE(fs::exists(hidden));
    EXPECT_TRUE(fs::exists(Outside() / ".horvil-9-1-1.tmp")) << "never through a link";
}

// The folders the search reads stay kept for the simulated DOS: each
// answers a lookup without a read of its own, and shows what the search
// removed as gone.
TEST_F(LeftoverSweepTest, TheFoldersSearchedStayKeptForTheDos) {
    const fs::path y2k = DriveC() / "Y2K";
    PlantStale(y2k / ".horvil-4242-2-5.tmp");
    WriteHostFile(y2k / "Horvil.Dat", "data");
    WriteHostFile(y2k / "REPORTS" / "Y2Kataaa.Rpt", "report");
    FolderListings listings;
    EXPECT_EQ(RemoveStaleTemporaries(DriveC(), Clock::now(), LeftoverSearch::dosFolders, &listings),
              1);
    EXPECT_FALSE(fs::exists(y2k / ".horvil-4242-2-5.tmp"));
    const UniqueFd folder(::open(y2k.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto names = listings.Names(folder.get());
    ASSERT_TRUE(names);
    std::sort(names.value().begin(), names.value().end());
    EXPECT_EQ(names.value(), (std::vector<std::string>{"Horvil.Dat", "REPORTS"}));
    const auto found = listings.Find(folder.get(), "HORVIL.DAT");
    ASSERT_TRUE(found);
    ASSERT_TRUE(found.value());
    EXPECT_EQ(found.value()->name, "Horvil.Dat");
}

TEST_F(LeftoverSweepTest, TheTopOfAFolderOnlyWhenAsked) {
    PlantStale(Root() / ".machine.toml.horvil-AAAAAA.tmp");
    PlantStale(DriveC() / ".horvil-1-1-1.tmp");
    EXPECT_EQ(RemoveStaleTemporaries(Root(), Clock::now(), LeftoverSearch::topOnly), 1);
    EXPECT_FALSE(fs::exists(Root() / ".machine.toml.horvil-AAAAAA.tmp"));
    EXPECT_TRUE(fs::exists(DriveC() / ".horvil-1-1-1.tmp"));
}

TEST_F(LeftoverSweepTest, ANewTemporaryIsHeldUnlessAStartTookItFirst) {
    const fs::path path = DriveC() / ".horvil-1-1-1.tmp";
    const UniqueFd root(::open(DriveC().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        WriteHostFile(path, "");
        const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(HoldNewTemporary(root.get(), path.filename().c_str(), fd.get()));
        // Held: a start leaves it, however old.
        Age(path, std::chrono::hours(1));
        EXPECT_EQ(RemoveStaleTemporaries(DriveC(), Clock::now(), LeftoverSearch::dosFolders), 0);
        EXPECT_TRUE(fs::exists(path));
    }
    {
        // A start holds it at the moment the writer would take it.
        const UniqueFd start(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(start.get(), LOCK_EX | LOCK_NB), 0);
        const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_FALSE(HoldNewTemporary(root.get(), path.filename().c_str(), fd.get()));
    }
    {
        // The start removed it before the writer took the lock.
        const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        fs::remove(path);
        EXPECT_FALSE(HoldNewTemporary(root.get(), path.filename().c_str(), fd.get()));
        // ... and a file of the same name made since is not the writer's.
        WriteHostFile(path, "another");
        EXPECT_FALSE(HoldNewTemporary(root.get(), path.filename().c_str(), fd.get()));
    }
}

// A replacement open in another process: a start leaves it while that
// process lives, and removes it once the process has been killed.
TEST_F(LeftoverSweepTest, AReplacementHeldByALiveRunStaysAndGoesWhenItsRunIsKilled) {
    fs::create_directories(DriveC() / "Y2K");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        SimFiles& files = Files();
        auto handle = files.Open("C:\\Y2K\\DATA.TXT", platform::OpenMode::replace);
        const bool written = handle && files.Write(handle.value(), "partial").ok();
        const char sign = written ? 'y' : 'n';
        if (::write(ready[1], &sign, 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char sign = 0;
    ASSERT_EQ(::read(ready[0], &sign, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(sign, 'y');
    fs::path temporary;
    for (const auto& entry : fs::directory_iterator(DriveC() / "Y2K")) {
        if (IsDriveTemporaryName(entry.path().filename().string())) {
            temporary = entry.path();
        }
    }
    ASSERT_FALSE(temporary.empty()) << "the replacement's temporary file";
    Age(temporary, std::chrono::hours(1));  // only its lock keeps it
    EXPECT_EQ(RemoveStaleTemporaries(DriveC(), Clock::now(), LeftoverSearch::dosFolders), 0);
    EXPECT_TRUE(fs::exists(temporary));

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(RemoveStaleTemporaries(DriveC(), Clock::now(), LeftoverSearch::dosFolders), 1);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(DriveC() / "Y2K" / "DATA.TXT")) << "never renamed into place";
}

}  // namespace
}  // namespace horvil::sim::testing
