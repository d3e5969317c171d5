// A directory in making appears under its name whole on Finish and not at
// all otherwise; what an earlier maker left under the making name is cleared
// unless that maker still holds it; nothing that came under the name in the
// meantime is ever replaced.
#include "platform/sim/machine/directory_in_making.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

std::size_t EntriesOf(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

class DirectoryInMakingTest : public ::testing::Test {
protected:
    fs::path Place() const { return folder_.path() / "pc1"; }
    fs::path MakingName() const { return folder_.path() / ".pc1.horvil-new"; }

    // Begins, writes one file inside, and finishes when `finish`.
    platform::TextStatus Make(bool finish) {
        auto making = DirectoryInMaking::Begin(Place());
        if (!making) {
            return making.error();
        }
        const fs::path inside = making.value().folder();
        EXPECT_NE(inside, Place());
        fs::create_directories(inside / "drives" / "C");
        if (const auto written = WriteUnflushedFile(inside / "machine.toml", "made"); !written) {
            return written.error();
        }
        if (!finish) {
            return {};
        }
        return making.value().Finish();
    }

    TemporaryFolder folder_{"horvil-making"};
};

TEST_F(DirectoryInMakingTest, AppearsWholeOnFinishAndNotAtAllWithout) {
    const platform::TextStatus abandoned = Make(false);
    ASSERT_TRUE(abandoned.ok()) << abandoned.error().text();
    EXPECT_EQ(EntriesOf(folder_.path()), 0u);

    const platform::TextStatus made = Make(true);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(ReadWholeFile(Place() / "machine.toml"), "made");
    EXPECT_TRUE(fs::is_directory(Place() / "drives" / "C"));
    EXPECT_EQ(EntriesOf(folder_.path()), 1u);  // no making name left beside it
}

TEST_F(DirectoryInMakingTest, ALeftoverIsClearedOneStillHeldIsNot) {
    fs::create_directories(MakingName() / "drives");
    std::ofstream(MakingName() / "machine.toml") << "half";

    // Held by a maker at work (an flock of another open of the directory).
    const int held = ::open(MakingName().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const platform::TextStatus refused = Make(true);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text().find("being made by another process"), std::string::npos)
        << refused.error().text();
    EXPECT_EQ(ReadWholeFile(MakingName() / "machine.toml"), "half");
    EXPECT_FALSE(fs::exists(Place()));

    // Its maker gone, the leftover is no one's.
    ::close(held);
    const platform::TextStatus made = Make(true);
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(ReadWholeFile(Place() / "machine.toml"), "made");
    EXPECT_FALSE(fs::exists(MakingName()));
}

TEST_F(DirectoryInMakingTest, NeverReplacesWhatCameInPlaceMeanwhile) {
    auto making = DirectoryInMaking::Begin(Place());
    ASSERT_TRUE(making.ok()) << making.error().text();
    ASSERT_TRUE(WriteUnflushedFile(making.value().folder() / "machine.toml", "made").ok());
    EXPECT_FALSE(DirectoryInMaking::Begin(Place()).ok()) << "a second making of one place";

    // Even an empty directory that came under the name stays as it came.
    fs::create_directory(Place());
    const platform::TextStatus finished = making.value().Finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_NE(finished.error().text().find("exists"), std::string::npos) << finished.error().text();
    EXPECT_EQ(EntriesOf(Place()), 0u);
    EXPECT_EQ(EntriesOf(folder_.path()), 1u);  // the making went with its failure
}

}  // namespace
}  // namespace horvil::sim
