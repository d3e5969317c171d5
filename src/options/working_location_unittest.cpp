// The home and working locations as a run sets them up at start-up, the
// write probe, and the current drive and directory.
#include "options/working_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::FileOperation;

// Folds case because DOS file names ignore it. The cast to unsigned char matters: std::toupper is
// undefined for negative values, which a plain char may hold.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// A machine started in `directory` of `drive`, with these directories, where
// nothing can be created under the path prefixes in `readOnly`.
struct Machine {
    // Sets up drives A, C and D, so a path on another letter, such as Q:, lies on no drive the
    // test has added.
    Machine(char drive, std::string_view directory, const std::vector<std::string>& directories,
            std::vector<std::string> readOnlyPrefixes) {
        fake.files.AddDrive('A');
        fake.files.AddDrive('C');
        fake.files.AddDrive('D');
        for (const std::string& path : directories) {
            fake.files.AddDirectory(path);
        }
        fake.files.SetCurrent(drive, directory);
        // The hook keeps `this` to count opens, so a Machine must stay where it was built; the
        // hook in a copy would count into the original. The prefixes are moved into the hook
        // because the parameter ends with the constructor.
        fake.files.faultHook = [this, prefixes = std::move(readOnlyPrefixes)](
                                   FileOperation operation,
                                   std::string_view path) -> std::optional<platform::FileError> {
            if (operation == FileOperation::open) {
                // Counted before the prefix check, so a refused open counts too, and a count of 0
                // means that none was even tried.
                ++opens;
                for (const std::string& prefix : prefixes) {
                    // A plain text comparison: the prefix D: closes the whole drive, while D:\TEMP
                    // closes that directory but would also match a sibling such as D:\TEMP2.
                    if (Upper(path).starts_with(Upper(prefix))) {
                        return platform::FileError::accessDenied;
                    }
                }
            }
            return std::nullopt;
        };
    }

    // No scratch or probe file is left anywhere, and nothing stays open.
    void ExpectNothingLeftBehind() const {
        for (const std::string& path : fake.files.Paths()) {
            // The probe is created under a lower-case name, so the path is folded before its
            // ending is compared.
            EXPECT_FALSE(Upper(path).ends_with("~Y2KTEMP.TMP")) << path;
            EXPECT_FALSE(Upper(path).ends_with("~Y2KDIR.TMP")) << path;
        }
        EXPECT_EQ(fake.files.openHandles(), 0u);
    }

    FakePc fake;
    int opens = 0;
};

// One start of the program and the locations expected afterwards. The table fills the fields by
// position, so a field added or moved here shifts the values in the rows. The expected values hold
// for failed starts too: homeDrive and runDrive are set before the probe, homeDir and homeSep only
// after it succeeds, so a failed row has those two empty.
struct StartCase {
    std::string name;
    char drive;
    std::string directory;
    std::string options;  // of T, E, G
    std::string tValue;   // the raw value option T left in workDir
    std::vector<std::string> readOnly;
    bool result;
    std::string homeDrive, homeDir, homeSep;
    std::string workDrive, workDir, workSep;
    std::string runDrive;
};

TEST(WorkingLocationTest, StartUpSetsHomeAndWorkingLocations) {
    // C:\NOWHERE is left out on purpose: the row that names it expects the probe to fail because
    // the directory does not exist.
    const std::vector<std::string> dirs = {"A:\\TMP", "C:\\Y2K", "C:\\TEMP", "D:\\NET\\Y2K",
                                           "D:\\TEMP"};
    const std::vector<StartCase> cases = {
        {"diskette root", 'A', "\\", "", "", {}, true, "A:", "\\", "", "A:", "\\", "", "A:"},
        {"fixed disk",
         'C',
         "\\Y2K",
         "",
         "",
         {},
         true,
         "C:",
         "\\Y2K",
         "\\",
         "C:",
         "\\Y2K",
         "\\",
         "C:"},
        // A read-only home does not matter without T, E, G: nothing is written.
        {"read-only home",
         'D',
         "\\NET\\Y2K",
         "",
         "",
         {"D:"},
         true,
         "D:",
         "\\NET\\Y2K",
         "\\",
         "D:",
         "\\NET\\Y2K",
         "\\",
         "C:"},
        {"network with G",
         'D',
         "\\NET\\Y2K",
         "G",
         "",
         {"D:"},
         true,
         "D:",
         "\\NET\\Y2K",
         "\\",
         "C:",
         "\\",
         "",
         "C:"},
        {"network with G, C:\\ read-only",
         'D',
         "\\NET\\Y2K",
         "G",
         "",
         {"C:\\"},
         false,
         "D:",
         "",
         "",
         "",
         "",
         "",
         "C:"},
        {"network with E",
         'D',
         "\\NET\\Y2K",
         "E",
         "",
         {},
         true,
         "D:",
         "\\NET\\Y2K",
         "\\",
         "C:",
         "\\",
         "",
         "C:"},
        {"diskette with G", 'A', "\\", "G", "", {}, true, "A:", "\\", "", "A:", "\\", "", "A:"},
        {"T C:\\TEMP",
         'C',
         "\\Y2K",
         "T",
         "C:\\TEMP",
         {},
         true,
         "C:",
         "\\Y2K",
         "\\",
         "C:",
         "\\TEMP",
         "\\",
         "C:"},
        {"T C:\\TEMP\\",
         'C',
         "\\Y2K",
         "T",
         "C:\\TEMP\\",
         {},
         true,
         "C:",
         "\\Y2K",
         "\\",
         "C:",
         "\\TEMP",
         "\\",
         "C:"},
        {"T \\TEMP",
         'C',
         "\\Y2K",
         "T",
         "\\TEMP",
         {},
         true,
         "C:",
         "\\Y2K",
         "\\",
         "C:",
         "\\TEMP",
         "\\",
         "C:"},
        // Without a drive the value lies on the run drive, not the home drive.
        {"T \\TEMP from D:",
         'D',
         "\\NET\\Y2K",
         "T",
         "\\TEMP",
         {"D:"},
         true,
         "D:",
         "\\NET\\Y2K",
         "\\",
         "C:",
         "\\TEMP",
         "\\",
         "C:"},
        {"T \\TMP from A:",
         'A',
         "\\",
         "T",
         "\\TMP",
         {},
         true,
         "A:",
         "\\",
         "",
         "A:",
         "\\TMP",
         "\\",
         "A:"},
        {"T D:\\TEMP",
         'C',
         "\\Y2K",
         "T",
         "D:\\TEMP",
         {},
         true,
         "C:",
         "\\Y2K",
         "\\",
         "D:",
         "\\TEMP",
         "\\",
         "C:"},
        {"T C:\\", 'C', "\\Y2K", "T", "C:\\", {}, true, "C:", "\\Y2K", "\\", "C:", "\\", "", "C:"},
        // T wins over G.
        {"T with G",
         'D',
         "\\NET\\Y2K",
         "TG",
         "D:\\TEMP",
         {"C:"},
         true,
         "D:",
         "\\NET\\Y2K",
         "\\",
         "D:",
         "\\TEMP",
         "\\",
         "C:"},
        {"T D: alone", 'C', "\\Y2K", "T", "D:", {}, false, "C:", "", "", "C:", "D:", "\\", "C:"},
        {"T missing directory",
         'C',
         "\\Y2K",
         "T",
         "C:\\NOWHERE",
         {},
         false,
         "C:",
         "",
         "",
         "C:",
         "\\NOWHERE",
         "\\",
         "C:"},
        {"T read-only directory",
         'C',
         "\\Y2K",
         "T",
         "D:\\TEMP",
         {"D:\\TEMP"},
         false,
         "C:",
         "",
         "",
         "D:",
         "\\TEMP",
         "\\",
         "C:"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each row, so files, open handles and the current directory cannot
        // carry over from the row before.
        Machine machine(c.drive, c.directory, dirs, c.readOnly);
        RunOptions options;
        options.tempDirectory = c.options.find('T') != std::string::npos;
        options.networkReboot = c.options.find('E') != std::string::npos;
        options.getFromNetwork = c.options.find('G') != std::string::npos;
        RunLocations locations;
        // Stands in for the option reader, which leaves T's raw value in workDir, so it must be
        // set before the call. E and G overwrite it with the root when their probe succeeds.
        locations.workDir = c.tValue;

        EXPECT_EQ(SetUpRunLocations(machine.fake.pc(), locations, options), c.result);

        EXPECT_EQ(locations.homeDrive, c.homeDrive);
        EXPECT_EQ(locations.homeDir, c.homeDir);
        EXPECT_EQ(locations.homeSep, c.homeSep);
        EXPECT_EQ(locations.workDrive, c.workDrive);
        EXPECT_EQ(locations.workDir, c.workDir);
        EXPECT_EQ(locations.workSep, c.workSep);
        EXPECT_EQ(locations.runDrive, c.runDrive);
        // After a failed start homeDir and homeSep are still empty, so a closing backslash can be
        // expected only on success. It comes from the directory itself for a root, otherwise from
        // the separator.
        if (c.result) {
            EXPECT_TRUE(locations.HomeLocation().ends_with("\\"));
            EXPECT_TRUE(locations.WorkLocation().ends_with("\\"));
        }
        // Checked for failed starts as well: a refused probe must leave no file or open handle
        // either.
        machine.ExpectNothingLeftBehind();
    }
}

TEST(WorkingLocationTest, HomeDirectoryIsUnknownWhenTheMachineCannotTell) {
    Machine machine('C', "\\Y2K", {"C:\\Y2K"}, {});
    machine.fake.files.FailNext(FileOperation::currentDirectory, platform::FileError::ioError);
    RunLocations locations;

    EXPECT_TRUE(SetUpRunLocations(machine.fake.pc(), locations, RunOptions{}));

    EXPECT_EQ(locations.homeDir, ":");
    EXPECT_EQ(locations.homeSep, "\\");
    EXPECT_EQ(locations.HomeLocation(), "C::\\");
    EXPECT_EQ(locations.WorkLocation(), "C::\\");
}

// Both calls give the current directory of D:, whatever the argument says. C:\TEMP exists and is
// writable, so a scratch file could have been made there; the count of opens would show one even
// if it had been deleted again.
TEST(WorkingLocationTest, CurrentDirectoryNameWritesNoScratchFile) {
    Machine machine('D', "\\NET\\Y2K", {"D:\\NET\\Y2K", "C:\\TEMP"}, {});

    EXPECT_EQ(CurrentDirectoryName(machine.fake.pc(), "C:\\TEMP\\"), "\\NET\\Y2K");
    EXPECT_EQ(CurrentDirectoryName(machine.fake.pc(), ""), "\\NET\\Y2K");

    EXPECT_EQ(machine.opens, 0);
    EXPECT_TRUE(machine.fake.files.Paths().empty());
}

TEST(WorkingLocationTest, CurrentDriveNameAsksDos) {
    // The number is what DOS returns in AL, counted from 0 for A, so 2 gives C: and 25 gives Z:,
    // the last letter.
    for (const auto& [number, name] :
         std::vector<std::pair<int, std::string>>{{0, "A:"}, {2, "C:"}, {3, "D:"}, {25, "Z:"}}) {
        FakePc fake;
        // DOS alone is asked: the files' current drive stays C:.
        fake.interrupts.currentDrive = [number] { return static_cast<char>('A' + number); };

        EXPECT_EQ(CurrentDriveName(fake.pc()), name);

        // An assertion that stops the test, because the next lines index the first call.
        ASSERT_EQ(fake.interrupts.calls().size(), 1u);
        EXPECT_EQ(fake.interrupts.calls()[0].vector, platform::kDosInterrupt);
        // The function number must be in the high byte, AH, where DOS looks for it.
        EXPECT_EQ(platform::HighByte(fake.interrupts.calls()[0].in.ax), 0x19);
    }
}

// Pins the result together with what happens to the caller's string. The backslash is added before
// the file is opened, so a failed probe changes the string too: C:\NOWHERE comes back as
// C:\NOWHERE\. The empty string is returned unchanged, before any open.
TEST(WorkingLocationTest, CanCreateFileInProbesAndCleansUp) {
    struct ProbeCase {
        std::string directory;
        bool result;
        std::string directoryAfter;
    };
    const std::vector<ProbeCase> cases = {
        {"", false, ""},
        {"C:\\TEMP", true, "C:\\TEMP\\"},
        {"C:\\TEMP\\", true, "C:\\TEMP\\"},
        {"C:\\", true, "C:\\"},
        {"c:\\temp", true, "c:\\temp\\"},
        {"C:\\NOWHERE", false, "C:\\NOWHERE\\"},
        {"D:\\LOCKED", false, "D:\\LOCKED\\"},
        {"Q:\\", false, "Q:\\"},
        {"C:D:", false, "C:D:\\"},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE("directory: " + c.directory);
        // D:\LOCKED exists but refuses opens, while C:\NOWHERE does not exist at all, so both
        // kinds of failure are covered.
        Machine machine('C', "\\", {"C:\\TEMP", "D:\\LOCKED"}, {"D:\\LOCKED"});
        // A copy, because the probe edits its argument and the row is constant.
        std::string directory = c.directory;

        EXPECT_EQ(CanCreateFileIn(machine.fake.pc(), directory), c.result);

        EXPECT_EQ(directory, c.directoryAfter);
        // The machine starts without files, so one found here was left by the probe.
        EXPECT_TRUE(machine.fake.files.Paths().empty());
        EXPECT_EQ(machine.fake.files.openHandles(), 0u);
        if (c.directory.empty()) {
            EXPECT_EQ(machine.opens, 0);
        }
    }
}

// A probe file from an earlier run must not make the probe fail: it is opened for output like a
// new one and then deleted. The second file shows that the delete takes the probe alone.
TEST(WorkingLocationTest, ProbeLeavesAnOldProbeFileNoMore) {
    Machine machine('C', "\\", {"C:\\TEMP"}, {});
    machine.fake.files.Put("C:\\TEMP\\~Y2KTEMP.TMP", "left by a run that crashed");
    machine.fake.files.Put("C:\\TEMP\\KEEP.TXT", "mine");
    std::string directory = "C:\\TEMP";

    EXPECT_TRUE(CanCreateFileIn(machine.fake.pc(), directory));

    // Comparing the whole list checks both things at once: the old probe file is gone and the
    // other file is still there.
    EXPECT_EQ(machine.fake.files.Paths(), std::vector<std::string>{"C:\\TEMP\\KEEP.TXT"});
}

}  // namespace
}  // namespace horvil
