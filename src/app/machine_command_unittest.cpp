// horvil-pc's commands on machine directories: a new machine's clocks as
// `show` reads them through the system's clock layer, `clock` setting them,
// and the machines that cannot be used (exit status 4).
#include "app/machine_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/pc_command_line.h"
#include "platform/sim/machine/machine.h"
#include "platform/sim/machine/profile.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

using test_support::LinesOf;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

struct CommandResult {
    // No command ends with -1, so a result that was never filled in cannot pass for an exit
    // status.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Parses the arguments as horvil-pc does and carries the command out.
CommandResult RunPc(std::vector<std::string> arguments) {
    // ParsePcCommandLine skips argv[0], so the program's name has to stand there. It goes in
    // before the pointers are taken, because an insert can move the strings that argv points into.
    arguments.insert(arguments.begin(), "horvil-pc");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    auto parsed = ParsePcCommandLine(static_cast<int>(argv.size()), argv.data());
    CommandResult result;
    if (auto* end = std::get_if<PcCommandLineEnd>(&parsed)) {
        // The parser ended the line itself, with help or a refusal: no command runs, and its text
        // goes into err whatever the exit code.
        result.exitCode = end->exitCode;
        result.err = end->text;
        return result;
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Only the command itself runs under capture. Both captures are ended right after it, so that
    // the next call can start its own.
    result.exitCode = CarryOutPcCommand(std::get<PcCommand>(parsed));
    result.out = ::testing::internal::GetCapturedStdout();
    result.err = ::testing::internal::GetCapturedStderr();
    return result;
}

// A clock line "CMOS 1999-03-12 10:20:30" as seconds since 0000-03-01 of the
// proleptic calendar, so that two lines a second apart across a midnight or
// a month's end still differ by one.
struct ClockLine {
    std::string layer;
    // Stays -1 when the line cannot be read, which is below the expected times, so the lower bound
    // in ExpectClockLinesAt fails.
    long long seconds = -1;
};

ClockLine ParseClockLine(const std::string& line) {
    ClockLine parsed;
    std::istringstream in(line);
    std::string date;
    std::string time;
    in >> parsed.layer >> date >> time;
    int year = 0;
    int month = 0;
    int day = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3 ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3) {
        return parsed;
    }
    // Days from 0000-03-01 (the civil-date count, March first).
    const int y = month <= 2 ? year - 1 : year;
    // March becomes month 0, and February month 11 of the year before, so a leap day is the last
    // day of its year.
    const int m = month <= 2 ? month + 9 : month - 3;
    // (153 * m + 2) / 5 is the number of days before month m: 0 for March, 31 for April, 337 for
    // February. 1999-03-12 gives 729635 + 499 - 19 + 4 + 0 + 11 = 730130, and 2000-02-29 gives
    // 730484, one less than 2000-03-01.
    const long long days = 365LL * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + day - 1;
    parsed.seconds = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    return parsed;
}

// The first three lines of `show`: CMOS, BIOS and OS, each within a second
// of `expected` ("CCYY-MM-DD hh:mm:ss").
void ExpectClockLinesAt(const std::string& report, const std::string& expected) {
    const auto lines = LinesOf(report);
    // An ASSERT in a helper leaves only the helper: it stops the reading of lines that are not
    // there, while the test goes on.
    ASSERT_GE(lines.size(), 3u) << report;
    // The X fills the layer's place, so that the expected time goes through the same parser as the
    // report's lines.
    const long long wanted = ParseClockLine("X " + expected).seconds;
    const char* layers[] = {"CMOS", "BIOS", "OS"};
    for (int i = 0; i < 3; ++i) {
        const ClockLine line = ParseClockLine(lines[i]);
        EXPECT_EQ(line.layer, layers[i]) << report;
        // A clock may be up to a second ahead of the time that was set, but not behind it.
        // Counting in seconds keeps that true across midnight.
        EXPECT_GE(line.seconds, wanted) << lines[i];
        EXPECT_LE(line.seconds, wanted + 1) << lines[i];
    }
}

class ShowEveryProfileTest : public ::testing::TestWithParam<std::string_view> {};

// Show and clock each open the machine afresh and save it at the end, so the second show reads
// what clock left in the directory, not a state still in memory.
TEST_P(ShowEveryProfileTest, ThreeClockLinesAgreeAndClockChangesThem) {
    TemporaryFolder scratch("horvil-pc");
    const std::string machine = (scratch.path() / "pc").string();
    const CommandResult created = RunPc({"create", machine, "--profile", std::string(GetParam()),
                                         "--date", "1999-03-12", "--time", "10:20:30"});
    ASSERT_EQ(created.exitCode, exitcode::normal) << created.err;

    const CommandResult shown = RunPc({"show", machine});
    ASSERT_EQ(shown.exitCode, exitcode::normal) << shown.err;
    ExpectClockLinesAt(shown.out, "1999-03-12 10:20:30");
    // Register 32 is 19 for a date in 1999 and must be 20 once clock has set one in 2000, so the
    // century is stored as well as the two-digit year.
    EXPECT_NE(shown.out.find(" 32=19\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("profile " + std::string(GetParam()) + "\n"), std::string::npos)
        << shown.out;

    // 2000 is a leap year because it divides by 400, so this date exists. The time is 30 seconds
    // short of midnight, which leaves show time to read the same day.
    const CommandResult set =
        RunPc({"clock", machine, "--date", "2000-02-29", "--time", "23:59:30"});
    ASSERT_EQ(set.exitCode, exitcode::normal) << set.err;
    const CommandResult after = RunPc({"show", machine});
    ASSERT_EQ(after.exitCode, exitcode::normal) << after.err;
    ExpectClockLinesAt(after.out, "2000-02-29 23:59:30");
    EXPECT_NE(after.out.find(" 32=20\n"), std::string::npos) << after.out;
}

std::vector<std::string_view> ProfileNames() {
    std::vector<std::string_view> names;
    for (const auto& named : sim::NamedProfiles()) {
        names.push_back(named.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(PcCommands, ShowEveryProfileTest, ::testing::ValuesIn(ProfileNames()),
                         [](const ::testing::TestParamInfo<std::string_view>& param) {
                             std::string name(param.param);
                             for (char& c : name) {
                                 // GoogleTest allows only letters, digits and underscores in a
                                 // parameter's name, so a name such as a-b is registered as a_b.
                                 // Two profiles that differ only in that character would clash.
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// A machine.toml line replaced: `key = ...` becomes `key = value`.
struct WrongSettingCase {
    std::string key;
    // Goes into the file as it stands, so a text value brings its own TOML quotes: 'laser' with
    // them, 70000 without.
    std::string value;
    std::string named;  // the setting the error line names
};

std::string ReplaceSetting(const std::string& text, const WrongSettingCase& wrong) {
    std::istringstream in(text);
    std::string out;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        // The key must begin the line and be followed by an equals sign, so profile does not match
        // a longer key that starts the same way.
        if (line.rfind(wrong.key + " = ", 0) == 0) {
            line = wrong.key + " = " + wrong.value;
            replaced = true;
        }
        out += line + "\n";
    }
    // Without this, a key that create does not write would leave the file whole, and the missing
    // refusal would be hard to explain.
    EXPECT_TRUE(replaced) << wrong.key;
    return out;
}

class WrongMachineFileTest : public ::testing::TestWithParam<WrongSettingCase> {};

TEST_P(WrongMachineFileTest, OneLineNamesTheSettingAndTheFileStays) {
    TemporaryFolder scratch("horvil-pc");
    const fs::path machine = scratch.path() / "pc";
    ASSERT_EQ(RunPc({"create", machine.string()}).exitCode, exitcode::normal);
    const fs::path file = machine / "machine.toml";
    const std::string wrong = ReplaceSetting(ReadWholeFile(file), GetParam());
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the first command opens the machine.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << wrong;

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", machine.string()},
          std::vector<std::string>{"clock", machine.string(), "--date", "2000-01-01", "--time",
                                   "00:00:00"},
          std::vector<std::string>{"boot", machine.string(), "--headless"}}) {
        SCOPED_TRACE(arguments[0]);
        const CommandResult result = RunPc(arguments);
        EXPECT_EQ(result.exitCode, exitcode::machineUnusable);
        EXPECT_EQ(result.out, "");
        const auto lines = LinesOf(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_NE(lines[0].find(GetParam().named), std::string::npos) << lines[0];
        // A refused command must not save, or the user's edit of the file would be overwritten.
        EXPECT_EQ(ReadWholeFile(file), wrong);
    }
}

// For the three times, the error line must also say that the value is out of range; in the other
// cases the setting's name is enough. 9223372036854775000 is 807 below the largest signed 64-bit
// number, so it can be read as a number and has to be refused for its size.
INSTANTIATE_TEST_SUITE_P(
    PcCommands, WrongMachineFileTest,
    ::testing::Values(WrongSettingCase{"centuryAt99To00", "'sometimes'", "profile.centuryAt99To00"},
                      WrongSettingCase{"cmos", "'5700410016'", "state.cmos"},
                      WrongSettingCase{"profile", "'fast-clock'", "machine.profile"},
                      WrongSettingCase{"printer", "'laser'", "machine.printer"},
                      WrongSettingCase{"dosDayCount", "70000", "state.dosDayCount"},
                      WrongSettingCase{"midnightThief", "'perhaps'", "profile.midnightThief"},
                      // Times whose arithmetic would leave 64 bits: a clock
                      // near the end of the range, a save after 2262.
                      WrongSettingCase{"machineTime", "9223372036854775000",
                                       "setting state.machineTime is out of range"},
                      WrongSettingCase{"savedAt", "9300000000000000",
                                       "setting state.savedAt is out of range"},
                      WrongSettingCase{"tickBase", "-9223372036854775808",
                                       "setting state.tickBase is out of range"},
                      WrongSettingCase{"dosVersion", "'256.00'", "profile.dosVersion"}));

TEST(PcCommandsTest, MachineInUseIsRefused) {
    TemporaryFolder scratch("horvil-pc");
    const fs::path machine = scratch.path() / "pc";
    ASSERT_EQ(RunPc({"create", machine.string()}).exitCode, exitcode::normal);
    // Held open by the test's own process, so the refusal has to work between two openings in one
    // process and not just between processes.
    auto opened = sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime);
    ASSERT_TRUE(opened.ok());

    const CommandResult result = RunPc({"show", machine.string()});
    EXPECT_EQ(result.exitCode, exitcode::machineUnusable);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("in use"), std::string::npos) << result.err;
    EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err;

    // Putting an error into the result destroys the Machine it owned, which frees the directory
    // for the next show.
    opened = platform::ErrorText("released");
    EXPECT_EQ(RunPc({"show", machine.string()}).exitCode, exitcode::normal);
}

TEST(PcCommandsTest, InstallCopiesTheProgramFilesIntoADriveDirectory) {
    TemporaryFolder scratch("horvil-pc");
    const fs::path machine = scratch.path() / "pc";
    ASSERT_EQ(RunPc({"create", machine.string()}).exitCode, exitcode::normal);
    const CommandResult installed = RunPc({"install", machine.string(), "A:\\"});
    ASSERT_EQ(installed.exitCode, exitcode::normal) << installed.err;

    // HORVIL_DIST_DIR must name the folder that install copies from. It may hold only plain files,
    // as each entry is read and compared here while install passes over anything else.
    const char* dist = std::getenv("HORVIL_DIST_DIR");
    ASSERT_NE(dist, nullptr);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dist)) {
        ++files;
        const fs::path copy = machine / "drives" / "A" / entry.path().filename();
        EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(entry.path())) << copy;
    }
    // An empty folder would make the loop above pass without a comparison.
    EXPECT_GT(files, 0);
    // The diskette the files went onto stays in the drive.
    const CommandResult shown = RunPc({"show", machine.string()});
    EXPECT_NE(shown.out.find("(diskette in)\n"), std::string::npos) << shown.out;

    // A DOS directory above the drive's root stays inside the drive.
    const CommandResult escaped = RunPc({"install", machine.string(), "C:\\..\\..\\..\\escaped"});
    EXPECT_NE(escaped.exitCode, exitcode::normal);
    // Drive C's root is pc/drives/C, so three steps up would reach the scratch folder and two
    // would reach pc; both are looked at.
    EXPECT_FALSE(fs::exists(scratch.path() / "escaped"));
    EXPECT_FALSE(fs::exists(machine / "escaped"));
}

TEST(PcCommandsTest, MappedDriveIsTheHostFolder) {
    TemporaryFolder scratch("horvil-pc");
    const fs::path machine = scratch.path() / "pc";
    const fs::path shared = scratch.path() / "shared";
    fs::create_directories(shared);
    // A lower-case letter is accepted: ParseMapping makes it D, which is how show prints it.
    const CommandResult created =
        RunPc({"create", machine.string(), "--map", "d=" + shared.string()});
    ASSERT_EQ(created.exitCode, exitcode::normal) << created.err;
    const CommandResult shown = RunPc({"show", machine.string()});
    EXPECT_NE(shown.out.find("drive D: " + shared.string() + "\n"), std::string::npos) << shown.out;

    auto opened = sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime);
    ASSERT_TRUE(opened.ok());
    auto& files = opened.value()->files();
    auto handle = files.Open("D:\\Results.Dat", platform::OpenMode::output);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(files.Write(handle.value(), "LINE\r\n").ok());
    EXPECT_TRUE(files.Close(handle.value()).ok());
    // The host's folder is read only after Close, and must hold the file under the same name, its
    // line end just as the machine wrote it.
    EXPECT_EQ(ReadWholeFile(shared / "Results.Dat"), "LINE\r\n");
}

TEST(PcCommandsTest, CreateRefusesAndLeavesNothingBehind) {
    TemporaryFolder scratch("horvil-pc");
    const fs::path machine = scratch.path() / "pc";
    struct Refusal {
        std::vector<std::string> options;
        int exitCode;
        std::string named;
    };
    // CreateMachineCommand finds both before it calls CreateMachine, which is why they count as
    // command-line errors and leave no directory.
    const Refusal refusals[] = {
        {{"--profile", "fast-clock"}, exitcode::commandLine, "fast-clock"},
        {{"--map", "D=" + (scratch.path() / "absent").string()}, exitcode::commandLine, "--map"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.named);
        std::vector<std::string> arguments{"create", machine.string()};
        arguments.insert(arguments.end(), refusal.options.begin(), refusal.options.end());
        const CommandResult result = RunPc(arguments);
        EXPECT_EQ(result.exitCode, refusal.exitCode);
        EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(refusal.named), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(machine));
    }

    // A directory that holds something is never made into a machine.
    fs::create_directories(machine);
    std::ofstream(machine / "notes.txt") << "mine";
    const CommandResult taken = RunPc({"create", machine.string()});
    // The arguments are good this time, so it is CreateMachine that refuses, with the status for
    // an unusable machine instead of a wrong command line.
    EXPECT_EQ(taken.exitCode, exitcode::machineUnusable);
    EXPECT_EQ(LinesOf(taken.err).size(), 1u) << taken.err;
    EXPECT_EQ(ReadWholeFile(machine / "notes.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(machine), fs::directory_iterator()), 1);
}

TEST(PcCommandsTest, CreateFillsAnEmptyDirectoryInPlaceAndMakesAMissingOneWhole) {
    TemporaryFolder scratch("horvil-pc");
    // An empty directory made for the machine stays that directory, its mode
    // kept; a machine that cannot be made leaves it empty.
    const fs::path empty = scratch.path() / "empty";
    fs::create_directory(empty);
    fs::permissions(empty, fs::perms(0750));
    struct stat before {};
    ASSERT_EQ(::stat(empty.c_str(), &before), 0);
    const CommandResult refused =
        RunPc({"create", empty.string(), "--bios-rom", (scratch.path() / "absent.rom").string()});
    EXPECT_NE(refused.exitCode, exitcode::normal);
    EXPECT_EQ(std::distance(fs::directory_iterator(empty), fs::directory_iterator()), 0);
    const CommandResult made = RunPc({"create", empty.string()});
    ASSERT_EQ(made.exitCode, exitcode::normal) << made.err;
    struct stat after {};
    ASSERT_EQ(::stat(empty.c_str(), &after), 0);
    // The same inode means the directory was filled, not replaced by another of the same name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0750u);
    EXPECT_TRUE(fs::exists(empty / "machine.toml"));

    // A missing one, its folders above too, comes whole under its name, and
    // nothing else beside it.
    const fs::path nested = scratch.path() / "lab" / "pc";
    const CommandResult whole = RunPc({"create", nested.string()});
    ASSERT_EQ(whole.exitCode, exitcode::normal) << whole.err;
    EXPECT_TRUE(fs::exists(nested / "machine.toml"));
    EXPECT_TRUE(fs::exists(nested / "drives" / "C" / "AUTOEXEC.BAT"));
    // Only pc may be in lab: a working directory used on the way must be gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(nested.parent_path()), fs::directory_iterator()),
              1);
}

TEST(PcCommandsTest, MissingMachineDirectoryIsRefusedByEveryCommand) {
    TemporaryFolder scratch("horvil-pc");
    const std::string missing = (scratch.path() / "nothing").string();
    // Each of these needs an existing machine; none may make one in its place, which the check
    // after the loop confirms.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", missing},
          std::vector<std::string>{"clock", missing, "--date", "2000-01-01", "--time", "00:00:00"},
          std::vector<std::string>{"install", missing, "A:\\"},
          std::vector<std::string>{"run", missing, "--headless"},
          std::vector<std::string>{"boot", missing, "--headless"}}) {
        SCOPED_TRACE(arguments[0]);
        const CommandResult result = RunPc(arguments);
        EXPECT_EQ(result.exitCode, exitcode::machineUnusable);
        EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(missing), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST(PcCommandsTest, TheRunsLineIsTheProgramAndItsTailAndItsVariablesKeepTheirOrder) {
    // An empty tail must leave no blank after the program's name.
    EXPECT_EQ(ProgramCommandLine(""), "Horvil.exe");
    EXPECT_EQ(ProgramCommandLine("/C /Z"), "Horvil.exe /C /Z");
    // Only the first equals sign ends a name; a name given twice keeps its
    // first place and its last value.
    const sim::EnvironmentBlock block = EnvironmentOf({"windir=C:\\WINDOWS", "A=B=C", "windir=D:"});
    const std::vector<sim::EnvironmentBlock::Variable> expected = {{"windir", "D:"}, {"A", "B=C"}};
    EXPECT_EQ(block.variables(), expected);
}

}  // namespace
}  // namespace horvil::app
