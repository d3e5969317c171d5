// The machine file's [state] numbers at the ends of their ranges: the last
// value on each side is taken, the first one past it is refused naming the
// setting, and a machine saved at the far ends opens and its clocks run on
// without any of its time arithmetic overflowing (the test build traps
// signed overflow).
#include "platform/sim/machine/machine_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/chip/rtc_registers.h"
#include "platform/sim/machine/machine.h"
#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;

constexpr std::int64_t kMachineTime = 1'000'000'000;  // 1000 s

// A machine file whose state is well inside every range: machine time
// 1000 s, the tick anchor at machine time 0 (18206 ticks before it).
MachineFile BaseFile() {
    MachineFile file;
    file.settings.profile = DefaultProfile();
    file.settings.drives['C'] = DriveSetting{"drives/C", false, true};
    file.state.machineTime = MachineTime(kMachineTime);
    file.state.savedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    file.state.chip = FreshRtcChipState(MachineTime(kMachineTime - 400'000));
    file.state.chip.selectedIndex = 13;
    file.state.biosData.tickAnchor = MachineTime(0);
    file.state.biosData.tickBase = 100;
    file.state.dos.dayCount = 7000;
    return file;
}

// The file's text with each `key = ...` line of [state] replaced.
std::string WithState(const std::vector<std::pair<std::string, std::string>>& values) {
    std::istringstream in(MachineFileText(BaseFile()));
    std::string out;
    std::size_t replaced = 0;
    bool inState = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            inState = line == "[state]";
        }
        for (const auto& [key, value] : values) {
            if (inState && line.rfind(key + " = ", 0) == 0) {
                line = key + " = " + value;
                ++replaced;
            }
        }
        out += line + "\n";
    }
    EXPECT_EQ(replaced, values.size()) << out;
    return out;
}

struct StateCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> values;
    const char* refused;  // the setting the error names; nullptr: the file is taken
};

std::ostream& operator<<(std::ostream& out, const StateCase& c) {
    return out << c.what;
}

class StateRangeTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateRangeTest, LastValueInsideIsTakenFirstOutsideIsRefused) {
    const StateCase& c = GetParam();
    const auto read = ParseMachineFile(WithState(c.values), "pc/machine.toml");
    if (c.refused == nullptr) {
        ASSERT_TRUE(read.ok()) << read.error().text();
        // The value read is the value written.
        const std::string text = MachineFileText(read.value());
        for (const auto& [key, value] : c.values) {
            EXPECT_NE(text.find("\n" + key + " = " + value + "\n"), std::string::npos)
                << key << " = " << value << " in\n"
                << text;
        }
    } else {
        ASSERT_FALSE(read.ok()) << "taken";
        EXPECT_EQ(read.error().text(),
                  std::string("pc/machine.toml: setting state.") + c.refused + " is out of range");
    }
}

// 2^62, the latest machine time; 2^63 - 1 and -2^63, the ends of the file's
// integers.
const std::string kLatest = "4611686018427387904";
const std::string kInt64Max = std::to_string(std::numeric_limits<std::int64_t>::max());
const std::string kInt64Min = std::to_string(std::numeric_limits<std::int64_t>::min());

INSTANTIATE_TEST_SUITE_P(
    MachineFile, StateRangeTest,
    ::testing::Values(
        // Machine time from 0 to 2^62; the times counted from it move along.
        StateCase{"machine time 0",
                  {{"machineTime", "0"},
                   {"tickAnchor", "0"},
                   {"cmosLastUpdate", "0"},
                   {"cmosPeriodicCheckedAt", "0"}},
                  nullptr},
        StateCase{"machine time -1",
                  {{"machineTime", "-1"},
                   {"tickAnchor", "0"},
                   {"cmosLastUpdate", "0"},
                   {"cmosPeriodicCheckedAt", "0"}},
                  "machineTime"},
        StateCase{"machine time 2^62",
                  {{"machineTime", kLatest},
                   {"tickAnchor", kLatest},
                   {"cmosLastUpdate", kLatest},
                   {"cmosPeriodicCheckedAt", kLatest}},
                  nullptr},
        StateCase{"machine time 2^62 + 1",
                  {{"machineTime", "4611686018427387905"},
                   {"tickAnchor", kLatest},
                   {"cmosLastUpdate", kLatest},
                   {"cmosPeriodicCheckedAt", kLatest}},
                  "machineTime"},
        StateCase{"machine time 2^63 - 1", {{"machineTime", kInt64Max}}, "machineTime"},
        StateCase{"machine time -2^63", {{"machineTime", kInt64Min}}, "machineTime"},
        // The host calendar from 1970 to its last microsecond in 2262.
        StateCase{"saved at 1970", {{"savedAt", "0"}}, nullptr},
        StateCase{"saved before 1970", {{"savedAt", "-1"}}, "savedAt"},
        StateCase{
            "saved at 2262-04-11 23:47:16.854775", {{"savedAt", "9223372036854775"}}, nullptr},
        StateCase{"saved a microsecond later", {{"savedAt", "9223372036854776"}}, "savedAt"},
        StateCase{"saved at 2^63 - 1", {{"savedAt", kInt64Max}}, "savedAt"},
        // The index latch: a register number.
        StateCase{"index 0", {{"cmosIndex", "0"}}, nullptr},
        StateCase{"index -1", {{"cmosIndex", "-1"}}, "cmosIndex"},
        StateCase{"index 127", {{"cmosIndex", "127"}}, nullptr},
        StateCase{"index 128", {{"cmosIndex", "128"}}, "cmosIndex"},
        // The chip's last update: from a second before 0 to a second after
        // the machine time.
        StateCase{"update a second before 0", {{"cmosLastUpdate", "-1000000"}}, nullptr},
        StateCase{"update earlier", {{"cmosLastUpdate", "-1000001"}}, "cmosLastUpdate"},
        StateCase{"update a second ahead", {{"cmosLastUpdate", "1001000000"}}, nullptr},
        StateCase{"update further ahead", {{"cmosLastUpdate", "1001000001"}}, "cmosLastUpdate"},
        StateCase{"update at -2^63", {{"cmosLastUpdate", kInt64Min}}, "cmosLastUpdate"},
        // The periodic flag's last check: the same window as the last update.
        StateCase{
            "periodic check a second before 0", {{"cmosPeriodicCheckedAt", "-1000000"}}, nullptr},
        StateCase{"periodic check earlier",
                  {{"cmosPeriodicCheckedAt", "-1000001"}},
                  "cmosPeriodicCheckedAt"},
        StateCase{
            "periodic check a second ahead", {{"cmosPeriodicCheckedAt", "1001000000"}}, nullptr},
        StateCase{"periodic check further ahead",
                  {{"cmosPeriodicCheckedAt", "1001000001"}},
                  "cmosPeriodicCheckedAt"},
        StateCase{"periodic check at 2^63 - 1",
                  {{"cmosPeriodicCheckedAt", kInt64Max}},
                  "cmosPeriodicCheckedAt"},
        // The tick anchor: from two days before 0 to the machine time.
        StateCase{"anchor two days before 0", {{"tickAnchor", "-172800000000"}}, nullptr},
        StateCase{"anchor earlier", {{"tickAnchor", "-172800000001"}}, "tickAnchor"},
        StateCase{"anchor at the machine time", {{"tickAnchor", "1000000000"}}, nullptr},
        StateCase{"anchor ahead", {{"tickAnchor", "1000000001"}}, "tickAnchor"},
        // The tick count at the machine time, 0 to FFFFFFFFh: 18206 ticks
        // passed since the anchor at 0.
        StateCase{"count 0", {{"tickBase", "-18206"}}, nullptr},
        StateCase{"count -1", {{"tickBase", "-18207"}}, "tickBase"},
        StateCase{
            "count FFFFFFFFh", {{"tickBase", "4294967295"}, {"tickAnchor", "1000000000"}}, nullptr},
        StateCase{"count 100000000h",
                  {{"tickBase", "4294967296"}, {"tickAnchor", "1000000000"}},
                  "tickBase"},
        StateCase{"base 2^63 - 1", {{"tickBase", kInt64Max}}, "tickBase"},
        StateCase{"base -2^63", {{"tickBase", kInt64Min}}, "tickBase"},
        // DOS's day count is a word.
        StateCase{"day 0", {{"dosDayCount", "0"}}, nullptr},
        StateCase{"day -1", {{"dosDayCount", "-1"}}, "dosDayCount"},
        StateCase{"day 65535", {{"dosDayCount", "65535"}}, nullptr},
        StateCase{"day 65536", {{"dosDayCount", "65536"}}, "dosDayCount"}),
    [](const ::testing::TestParamInfo<StateCase>& param) {
        std::string name = param.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(MachineFileTest, ReadsTheFileItWrites) {
    TemporaryFolder scratch("horvil-machine-file");
    const fs::path path = scratch.path() / "machine.toml";
    ASSERT_TRUE(WriteMachineFile(path, BaseFile()).ok());
    const auto read = ReadMachineFile(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(MachineFileText(read.value()), MachineFileText(BaseFile()));
    const auto parsed = ParseMachineFile(MachineFileText(BaseFile()), "text");
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    EXPECT_EQ(MachineFileText(parsed.value()), MachineFileText(BaseFile()));
}

TEST(MachineFileTest, TextThatIsNoTomlNamesTheSourceAndLine) {
    const auto parsed = ParseMachineFile("[machine]\nprofile = \n", "typed");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().text().rfind("typed:2: ", 0), 0u) << parsed.error().text();
}

// A machine directory holding `file`, with its drive folder.
void MakeMachineDirectory(const fs::path& directory, const MachineFile& file) {
    fs::create_directories(directory / "drives" / "C");
    ASSERT_TRUE(WriteMachineFile(directory / "machine.toml", file).ok());
}

// Every time of the state at the far end of its range.
MachineFile FarEndsFile(std::chrono::system_clock::time_point savedAt) {
    MachineFile file = BaseFile();
    file.state.machineTime = kLatestMachineTime;
    file.state.chip.lastUpdate = kLatestMachineTime + kChipUpdateLead;
    file.state.biosData.tickAnchor = kEarliestTickAnchor;
    file.state.biosData.tickBase = -TicksIn(kLatestMachineTime - kEarliestTickAnchor);
    file.state.savedAt = savedAt;
    return file;
}

class FarEndsTest : public ::testing::TestWithParam<TimeBaseKind> {};

TEST_P(FarEndsTest, MachineOpensAndItsClocksRunOn) {
    TemporaryFolder scratch("horvil-machine-file");
    const fs::path directory = scratch.path() / "pc";
    // Saved in 1970: on host time more than fifty years have passed since.
    MakeMachineDirectory(directory, FarEndsFile(std::chrono::system_clock::time_point{}));
    auto opened = Machine::Open(directory, GetParam(), 1000.0);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    Machine& machine = *opened.value();
    const MachineTime start = machine.clock().Now();
    EXPECT_GE(start, kLatestMachineTime);
    // The BIOS's ticks with its midnights, which a long time away may add.
    auto ticksAt = [&machine](MachineTime now) {
        const std::int64_t midnights = machine.biosData().MidnightCount(now);
        return midnights * kBiosTicksPerDay + machine.biosData().TickCount(now);
    };
    const std::uint8_t second = machine.chip().Read(kSecondsRegister, start);
    const std::int64_t ticks = ticksAt(start);
    machine.clock().LetPass(std::chrono::seconds(2));
    const MachineTime later = machine.clock().Now();
    EXPECT_GE(later - start, std::chrono::seconds(2));
    EXPECT_NE(machine.chip().Read(kSecondsRegister, later), second) << "the chip counts on";
    EXPECT_GE(ticksAt(later) - ticks, 36) << "the BIOS ticks on";
    EXPECT_TRUE(machine.Save().ok());
}

INSTANTIATE_TEST_SUITE_P(MachineFile, FarEndsTest,
                         ::testing::Values(TimeBaseKind::virtualTime, TimeBaseKind::hostTime),
                         [](const ::testing::TestParamInfo<TimeBaseKind>& param) {
                             return param.param == TimeBaseKind::virtualTime ? "virtualTime"
                                                                             : "hostTime";
                         });

}  // namespace
}  // namespace horvil::sim
