// Opening host paths inside a drive, on both ways the opener has: openat2,
// and component by component where openat2 answers ENOSYS or EPERM. Below
// the listing that SimFiles makes, the opener alone stands between a path and
// the host: a symbolic link anywhere on it, ".." and absolute paths must not
// reach outside the drive whichever way is taken, and what the drive holds
// opens alike.
#include "platform/sim/dos/host_file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

// A drive holding Y2K/Name.Txt, links inside it and out of it, and a secret
// beside the drive.
class DrivePathOpenerTest : public SimFilesTest,
                            public ::testing::WithParamInterface<PathResolution> {
protected:
    DrivePathOpenerTest() : opener_(OpenerFor(GetParam())) {
        WriteHostFile(DriveC() / "Y2K" / "Name.Txt", "y2k name");
        WriteHostFile(Outside() / "secret.txt", "outside secret");
        fs::create_symlink("Y2K", DriveC() / "INSIDE");
        fs::create_symlink("Name.Txt", DriveC() / "Y2K" / "LINK.TXT");
        fs::create_symlink(Outside(), DriveC() / "OUT");
        fs::create_symlink(Outside() / "secret.txt", DriveC() / "SECRET.TXT");
        fs::create_symlink(Outside() / "made.txt", DriveC() / "DANGLING.TXT");
        root_ = UniqueFd(::open(DriveC().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    OpenOutcome Open(const std::string& path, int flags = O_RDONLY, mode_t mode = 0600) {
        return opener_.Open(root_.get(), path, flags, mode);
    }
    // The content read through an open descriptor, or "!errno".
    std::string Read(const std::string& path) {
        const OpenOutcome opened = Open(path);
        if (!opened.fd.valid()) {
            return "!" + std::to_string(opened.error);
        }
        char bytes[64] = {};
        const ssize_t got = ::read(opened.fd.get(), bytes, sizeof bytes);
        return got < 0 ? "!read" : std::string(bytes, static_cast<std::size_t>(got));
    }

    DrivePathOpener opener_;
    UniqueFd root_;
};

INSTANTIATE_TEST_SUITE_P(Resolutions, DrivePathOpenerTest,
                         ::testing::Values(PathResolution::openat2, PathResolution::byComponent),
                         NameOf);

TEST_P(DrivePathOpenerTest, OpensWhatTheDriveHolds) {
    EXPECT_EQ(Read("Y2K/Name.Txt"), "y2k name");
    EXPECT_EQ(Read("./Y2K//Name.Txt"), "y2k name");
    EXPECT_EQ(Read("Y2K/../Y2K/Name.Txt"), "y2k name");
    const OpenOutcome root = Open("", O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(root.fd.valid()) << root.error;
    const OpenOutcome folder = Open("Y2K", O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(folder.fd.valid()) << folder.error;
    const OpenOutcome made = Open("Y2K/New.Txt", O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_TRUE(made.fd.valid()) << made.error;
    EXPECT_TRUE(fs::is_regular_file(DriveC() / "Y2K" / "New.Txt"));
    EXPECT_EQ(Open("Y2K/Missing.Txt").error, ENOENT);
    EXPECT_EQ(Open("Y2K/Name.Txt/x").error, ENOTDIR);
}

TEST_P(DrivePathOpenerTest, RefusesEverySymbolicLinkInsideTheDriveOrOut) {
    for (const std::string path :
         {"INSIDE/Name.Txt", "Y2K/LINK.TXT", "OUT/secret.txt", "SECRET.TXT", "OUT", "INSIDE"}) {
        SCOPED_TRACE(path);
        const OpenOutcome opened = Open(path);
        EXPECT_FALSE(opened.fd.valid());
        EXPECT_EQ(opened.error, ELOOP);
    }
    // A create through a dangling link makes nothing where it points.
    const OpenOutcome made = Open("DANGLING.TXT", O_WRONLY | O_CREAT, 0600);
    EXPECT_FALSE(made.fd.valid());
    EXPECT_FALSE(fs::exists(Outside() / "made.txt"));
}

TEST_P(DrivePathOpenerTest, NeverClimbsOutOfTheDrive) {
    const auto outsideBefore = HostTree(Outside());
    const std::vector<std::string> paths = {"../outside/secret.txt", "../../outside/secret.txt",
                                            "Y2K/../../outside/secret.txt",
                                            Outside().string() + "/secret.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_NE(Read(path), "outside secret");
        const OpenOutcome made = Open(path + ".new", O_WRONLY | O_CREAT, 0600);
        EXPECT_FALSE(made.fd.valid()) << "no such folder in the drive";
    }
    EXPECT_EQ(HostTree(Outside()), outsideBefore);
    if (GetParam() == PathResolution::byComponent) {
        // Refused, not looked for: openat2 would stay at the root instead.
        EXPECT_EQ(Open("../outside/secret.txt").error, EXDEV);
        EXPECT_EQ(Open("Y2K/../..", O_RDONLY | O_DIRECTORY).error, EXDEV);
    }
}

struct RefusedCall {
    int error;
    const char* name;
};

class MissingOpenat2Test : public SimFilesTest,
                           public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(MissingOpenat2Test, IsFoundOutOnceAndPathsOpenComponentByComponent) {
    WriteHostFile(DriveC() / "Y2K" / "Name.Txt", "y2k name");
    int calls = 0;
    const DrivePathOpener opener([&calls](int, const char*, const open_how*, std::size_t) -> long {
        ++calls;
        errno = GetParam().error;
        return -1;
    });
    EXPECT_EQ(opener.resolution(), DrivePathOpener::Resolution::undecided);
    const UniqueFd root(::open(DriveC().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (int round = 0; round < 3; ++round) {
        const OpenOutcome opened = opener.Open(root.get(), "Y2K/Name.Txt", O_RDONLY);
        EXPECT_TRUE(opened.fd.valid()) << opened.error;
    }
    EXPECT_EQ(opener.resolution(), DrivePathOpener::Resolution::byComponent);
    EXPECT_EQ(calls, 1) << "one probe, then never again";
}

INSTANTIATE_TEST_SUITE_P(Refusals, MissingOpenat2Test,
                         ::testing::Values(RefusedCall{ENOSYS, "kernelWithout"},
                                           RefusedCall{EPERM, "sandboxFilter"}),
                         [](const ::testing::TestParamInfo<RefusedCall>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(SimFilesTest, AnOpenat2ThatFailsOtherwiseIsNotTakenForMissing) {
    // No descriptors left, say: nothing is decided, and the error is the
    // open's own.
    int calls = 0;
    const DrivePathOpener opener([&calls](int, const char*, const open_how*, std::size_t) -> long {
        ++calls;
        errno = EMFILE;
        return -1;
    });
    const UniqueFd root(::open(DriveC().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(opener.Open(root.get(), "x", O_RDONLY).error, EMFILE);
    EXPECT_EQ(opener.resolution(), DrivePathOpener::Resolution::undecided);
    EXPECT_EQ(calls, 2) << "the probe and the open";
}

}  // namespace
}  // namespace horvil::sim::testing
