/*
 * Runs ReplaceFileAtomically in a real temporary folder under three umasks, on a path with no file
 * and on an existing one, then checks modes, contents and leftovers.
 */
#include "platform/sim/machine/machine_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// A failed stat is reported without stopping the test; the zeroed struct then gives mode 0.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(ReplaceFileAtomically, ANewFileFollowsTheUmaskAReplacedOneKeepsItsMode) {
    TemporaryFolder folder("horvil-replace");
    const fs::path own = folder.path() / "own.toml";
    std::ofstream(own) << "old";
    // 0640 differs from what the three umasks leave of 0666 (0644, 0600, 0664), so a kept mode
    // cannot pass for a fresh one.
    fs::permissions(own, fs::perms(0640));
    for (const mode_t umask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(umask);
        const fs::path created = folder.path() / "machine.toml";
        // The umask is process-wide, so it is restored before the ASSERTs, which may return early.
        const mode_t before = ::umask(umask);
        const platform::TextStatus wroteNew = ReplaceFileAtomically(created, "new");
        const platform::TextStatus wroteOwn = ReplaceFileAtomically(own, "replaced");
        ::umask(before);
        ASSERT_TRUE(wroteNew.ok()) << wroteNew.error().text();
        ASSERT_TRUE(wroteOwn.ok()) << wroteOwn.error().text();
        EXPECT_EQ(ModeOf(created), 0666 & ~umask);
        EXPECT_EQ(ModeOf(own), 0640u);
        EXPECT_EQ(ReadWholeFile(created), "new");
        EXPECT_EQ(ReadWholeFile(own), "replaced");
        // Without this, the next round would find a file and keep its 0644 under umask 077.
        fs::remove(created);
    }
    // Only the replaced file is left: no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1);
}

}  // namespace
}  // namespace horvil::sim
