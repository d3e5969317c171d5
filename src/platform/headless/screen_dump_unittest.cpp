/*
 * Checks the screen dump against real files in a temporary folder. One test prints into two
 * corners of a screen, dumps it over an existing file and compares every byte; the other aims at a
 * folder that does not exist and looks at the error.
 */
#include "platform/headless/screen_dump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testing/fakes/fake_gate.h"

namespace horvil::headless {
namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class ScreenDumpTest : public ::testing::Test {
protected:
    // Clearing the folder first matters for the entry count: leftovers of a run that was cut short
    // would be counted too.
    void SetUp() override {
        // One folder per test and process: the tests run at the same time.
        directory = std::filesystem::path(::testing::TempDir()) /
                    ("headless_screen_dump_" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Must stay declared before the screen, which is built from it: members are initialised in
    // declaration order.
    horvil::testing::FakeGate gate;
    platform::TextBuffer screen{gate.gate};
    std::filesystem::path directory;
};

TEST_F(ScreenDumpTest, WritesTwentyFiveRowsOfTextReplacingTheLastDump) {
    const auto path = directory / "screen.txt";
    {
        std::ofstream old(path);
        old << "an older and much longer screen that must not survive in part\n";
    }
    screen.Locate(1, 1);
    // The three bytes are code page 437 for ╔═╗. With the four characters of " Y2K" they fill 7
    // cells, hence the 80 - 7 blanks expected below.
    screen.Print("\xC9\xCD\xBB Y2K", false);
    // Ten characters from column 71 end exactly in column 80, the last cell of the screen.
    screen.Locate(25, 71);
    screen.Print("Esc = Quit", false);
    ASSERT_TRUE(WriteScreenDump(screen, path).ok());

    const std::string blank(80, ' ');
    std::string expected = "╔═╗ Y2K" + std::string(80 - 7, ' ') + "\n";
    for (int row = 2; row <= 24; ++row) {
        expected += blank + "\n";
    }
    expected += std::string(70, ' ') + "Esc = Quit\n";
    EXPECT_EQ(ReadWhole(path), expected);
    // Only the dump is left in the directory: no temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ScreenDumpTest, AFolderThatDoesNotExistIsAnErrorWithItsReason) {
    const auto path = directory / "missing" / "screen.txt";
    const platform::TextStatus result = WriteScreenDump(screen, path);
    ASSERT_FALSE(result.ok());
    // The reason must contain the name of the absent folder.
    EXPECT_NE(result.error().text().find("missing"), std::string::npos) << result.error().text();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace horvil::headless
