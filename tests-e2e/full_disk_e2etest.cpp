// The restart test on a real full disk: `horvil-pc run MACHINE -- /C /Z` with
// drive C: on a small tmpfs that has only a few kilobytes left, so that one
// of the files the run writes before its restart (the transfer file, the
// generated AUTOEXEC.BAT, the restart program) cannot be written whole. The
// run must end terminated (exit status 1), with the machine's own
// AUTOEXEC.BAT byte for byte in place, nothing of the restart that never came
// left behind, and no hidden temporary file of a replacement. (The unit tests
// of the main sequence check the message that names the file.)
//
// The tmpfs is mounted in a user and mount namespace of the test's own
// (`unshare --user --map-root-user --mount`), so no root is needed; where the
// host allows no such namespace the test is skipped and says why.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace horvil::e2e {
namespace {

constexpr const char* kUnshare = "/usr/bin/unshare";

// Copies drive C: aside, mounts a small tmpfs over it, puts the drive back,
// fills the tmpfs until LEFT bytes are free, runs the command, and copies the
// drive as the run left it to AFTER before the namespace (and the tmpfs)
// goes. Arguments: DRIVE SAVE AFTER LEFT COMMAND...
constexpr const char* kFullDriveScript = R"(set -e
drive=$1; save=$2; after=$3; left=$4; shift 4
cp -a "$drive/." "$save/"
mount -t tmpfs -o size=200k tmpfs "$drive"
cp -a "$save/." "$drive/"
avail=$(df -B1 --output=avail "$drive" | tail -n 1)
head -c $((avail - left)) /dev/zero > "$drive/filler" 2>/dev/null || true
set +e
"$@"
status=$?
rm -f "$drive/filler"
cp -a "$drive/." "$after/"
exit $status
)";

bool NamespacesAllowed() {
    const ProgramResult tried =
        RunProgram({kUnshare, "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
                    "mount -t tmpfs -o size=64k tmpfs /tmp"});
    return tried.exitCode() == 0;
}

// What a folder holds that no run should leave there.
std::vector<std::string> LeftOver(const fs::path& drive) {
    std::vector<std::string> found;
    for (const char* name :
         {"~Autoexe.Y2k", "~Y2KGone.Tmp", "Y2K/~Y2KDat.Tmp", "Y2K/~Y2KBoot.Com"}) {
        const fs::path path(name);
        if (FindIgnoringCase(drive / path.parent_path(), path.filename().string())) {
            found.push_back(name);
        }
    }
    for (const fs::path& folder : {drive, drive / "Y2K"}) {
        for (const std::string& name : FileNamesIn(folder)) {
            if (name.rfind(".horvil-", 0) == 0) {
                found.push_back(name);
            }
        }
    }
    return found;
}

TEST(FullDiskTest, TheRestartTestOnAFullDriveEndsTerminatedWithTheOwnAutoexecInPlace) {
    if (!NamespacesAllowed()) {
        GTEST_SKIP() << "this host allows no user and mount namespace, so no small tmpfs can be "
                        "mounted without root";
    }
    TemporaryFolder folder("horvil-full-disk");
    const fs::path made = folder.path() / "made";
    ASSERT_EQ(RunProgram({HORVIL_PC_PROGRAM, "create", made.string(), "--date", "1999-03-12",
                          "--time", "10:20:30"})
                  .exitCode(),
              0);
    const auto ownPath = FindIgnoringCase(made / "drives" / "C", "AUTOEXEC.BAT");
    ASSERT_TRUE(ownPath);
    const std::string own = ReadWholeFile(*ownPath);
    const fs::path keys = folder.path() / "keys.txt";
    {
        std::ofstream script(keys);
        for (int i = 0; i < 40; ++i) {
            script << "key Enter\n";
        }
        script << "expect Enter new date\nkey Enter\nexpect Enter new time\nkey Enter\n";
    }
    // Room for a few of the files, never for all: each size stops the run at
    // another of them.
    for (const int left : {4096, 8192, 12288, 16384, 20480}) {
        SCOPED_TRACE("bytes left on drive C: " + std::to_string(left));
        const fs::path machine = folder.path() / ("pc-" + std::to_string(left));
        const fs::path save = folder.path() / ("save-" + std::to_string(left));
        const fs::path after = folder.path() / ("after-" + std::to_string(left));
        fs::copy(made, machine, fs::copy_options::recursive);
        fs::create_directories(save);
        fs::create_directories(after);
        const ProgramResult run = RunProgram({kUnshare,
                                              "--user",
                                              "--map-root-user",
                                              "--mount",
                                              "/bin/sh",
                                              "-c",
                                              kFullDriveScript,
                                              "full-drive",
                                              (machine / "drives" / "C").string(),
                                              save.string(),
                                              after.string(),
                                              std::to_string(left),
                                              HORVIL_PC_PROGRAM,
                                              "run",
                                              machine.string(),
                                              "--headless",
                                              "--keys",
                                              keys.string(),
                                              "--",
                                              "/C",
                                              "/Z"});
        EXPECT_EQ(run.exitCode(), 1) << run.err;
        const auto autoexec = FindIgnoringCase(after, "AUTOEXEC.BAT");
        ASSERT_TRUE(autoexec) << "the machine's own AUTOEXEC.BAT is gone";
        EXPECT_EQ(ReadWholeFile(*autoexec), own);
        EXPECT_EQ(LeftOver(after), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace horvil::e2e
