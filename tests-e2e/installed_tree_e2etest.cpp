// `cmake --install` into a new prefix, then the installed programs on their
// own: the files a new machine receives come from the installed
// share/horvil/dist, found beside the program, with HORVIL_DIST_DIR unset.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "program_run.h"

namespace horvil::e2e {
namespace {

// Every test begins with a fresh install: SetUp runs the install step into a prefix inside a
// temporary folder, and the test then looks at that prefix or starts a program from its bin
// folder. The source dist folder gives the expected names, and the contents are compared file by
// file. Two tests plant an extra file in the installed dist folder and look for it in the new
// machine's Y2K folder, which shows where the files were copied from. The planting has to come
// before the program that makes the machine.
bool IsExecutable(const fs::path& path) {
    struct stat info {};
    // stat follows a symbolic link to its target; a folder is refused even though it usually has
    // the execute bit.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

class InstalledTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        prefix_ = folder_.path() / "prefix";
        const ProgramResult install = RunProgram(
            {HORVIL_CMAKE_COMMAND, "--install", HORVIL_BUILD_DIR, "--prefix", prefix_.string()});
        // A fatal failure here keeps the test body from running, so the tests can rely on a
        // finished install.
        ASSERT_EQ(install.exitCode(), 0) << install.out << install.err;
    }

    // New for each test, so a marker planted by one cannot upset the exact list of names another
    // compares.
    TemporaryFolder folder_;
    fs::path prefix_;
};

TEST_F(InstalledTreeTest, PutsProgramsDistFilesAndManualPagesInPlace) {
    EXPECT_TRUE(IsExecutable(prefix_ / "bin" / "horvil"));
    EXPECT_TRUE(IsExecutable(prefix_ / "bin" / "horvil-pc"));
    const fs::path dist = prefix_ / "share" / "horvil" / "dist";
    const std::set<std::string> sourceNames = FileNamesIn(HORVIL_SOURCE_DIST);
    ASSERT_FALSE(sourceNames.empty());
    EXPECT_EQ(FileNamesIn(dist), sourceNames);
    for (const std::string& name : sourceNames) {
        EXPECT_EQ(ReadWholeFile(dist / name), ReadWholeFile(fs::path(HORVIL_SOURCE_DIST) / name))
            << name;
    }
    // A build without help2man installs no manual pages, and no folder for them.
    const std::set<std::string> pages = std::string(HORVIL_MAN_DIR).empty()
                                            ? std::set<std::string>{}
                                            : std::set<std::string>{"horvil-pc.1", "horvil.1"};
    EXPECT_EQ(FileNamesIn(prefix_ / "share" / "man" / "man1"), pages);
}

TEST_F(InstalledTreeTest, CreateFromTheInstalledTreeInstallsItsDistFiles) {
    const fs::path dist = prefix_ / "share" / "horvil" / "dist";
    // A file only the installed folder has: it can come from nowhere else.
    const std::string marker = "Installed tree marker\r\n";
    // The unnamed stream is closed at the end of this statement, so the whole marker is on disk
    // before the program starts.
    std::ofstream(dist / "Marker.Txt", std::ios::binary) << marker;
    const fs::path machine = folder_.path() / "pc";

    const ProgramResult create =
        RunProgram({(prefix_ / "bin" / "horvil-pc").string(), "create", machine.string(),
                    "--profile", "carries-century"},
                   {{"HORVIL_DIST_DIR", std::nullopt}, {"HORVIL_MACHINE", std::nullopt}});
    ASSERT_EQ(create.exitCode(), 0) << create.out << create.err;

    const fs::path y2k = machine / "drives" / "C" / "Y2K";
    // Found in whatever case the copy was given; only the contents must match exactly.
    const auto copiedMarker = FindIgnoringCase(y2k, "MARKER.TXT");
    ASSERT_TRUE(copiedMarker) << "the installed dist folder was not used";
    EXPECT_EQ(ReadWholeFile(*copiedMarker), marker);
    for (const std::string& name : FileNamesIn(HORVIL_SOURCE_DIST)) {
        const auto copied = FindIgnoringCase(y2k, name);
        ASSERT_TRUE(copied) << name << " not in C:\\Y2K";
        EXPECT_EQ(ReadWholeFile(*copied), ReadWholeFile(dist / name)) << name;
    }

    // The installed horvil-pc reads the machine back: the profile it was made with.
    const ProgramResult show =
        RunProgram({(prefix_ / "bin" / "horvil-pc").string(), "show", machine.string()},
                   {{"HORVIL_DIST_DIR", std::nullopt}});
    EXPECT_EQ(show.exitCode(), 0) << show.err;
    EXPECT_NE(show.out.find("carries-century"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("CMOS 1999-03-12 "), std::string::npos) << show.out;
}

TEST_F(InstalledTreeTest, InstalledHorvilMakesTheDefaultMachineFromTheInstalledTree) {
    const fs::path dist = prefix_ / "share" / "horvil" / "dist";
    std::ofstream(dist / "Marker.Txt", std::ios::binary) << "x";
    // Names the state folder explicitly, so the default machine is made under the temporary folder
    // and not in the user's own.
    const fs::path state = folder_.path() / "state";
    // No terminal: the run cannot take place, but the machine is made first.
    RunProgram({(prefix_ / "bin" / "horvil").string(), "/C"}, {{"HORVIL_DIST_DIR", std::nullopt},
                                                               {"HORVIL_MACHINE", std::nullopt},
                                                               {"XDG_STATE_HOME", state.string()}});
    const fs::path y2k = state / "horvil" / "pc" / "drives" / "C" / "Y2K";
    EXPECT_TRUE(FindIgnoringCase(y2k, "MARKER.TXT")) << "the installed dist folder was not used";
    EXPECT_TRUE(FindIgnoringCase(y2k, "HORVIL.EXE"));
}

}  // namespace
}  // namespace horvil::e2e
