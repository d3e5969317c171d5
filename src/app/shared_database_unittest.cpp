// Many machines sharing one results database on a network drive: simulated
// PCs whose D: is the same host folder each append their run's line to
// D:\Horvil.Dat at the same moment, each in a process of its own, through the
// system's own database writer; and a writer killed while it holds the lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/machine_command.h"
#include "platform/program_end.h"
#include "platform/sim/machine/machine.h"
#include "records/results_database.h"
#include "records/run_record_fill.h"
#include "run/run.h"
#include "testing/programs/host_folders.h"
#include "testing/system/run_setup.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

constexpr int kWriters = 200;
constexpr std::size_t kValues = 33;
constexpr char kNetworkDrive = 'D';

using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// The lines of a file that must end every line in CR LF; a line without
// its CR LF (the file's end cut short) is kept as it is, marked by a
// missing "\r\n" at the end.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at) + "\r\n");
        at = end + 2;
    }
    return lines;
}

// The values of a well-formed line ("v1", "v2", ... "v33" and CR LF); none
// when the line is not one.
std::optional<std::vector<std::string>> ValuesOf(const std::string& line) {
    if (line.size() < 4 || line.front() != '"' || line.substr(line.size() - 3) != "\"\r\n") {
        return std::nullopt;
    }
    const std::string inner = line.substr(1, line.size() - 4);
    std::vector<std::string> values;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = inner.find("\", \"", at);
        values.push_back(inner.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) {
            break;
        }
        at = next + 4;
    }
    for (const auto& value : values) {
        if (value.find('"') != std::string::npos) {
            return std::nullopt;
        }
    }
    return values;
}

// Simulated PCs whose D: is one shared host folder.
class SharedDrive {
public:
    SharedDrive() {
        fs::create_directories(Shared());
        PcCommand create;
        create.kind = PcCommand::Kind::create;
        create.machine = Made().string();
        create.date = "1999-03-12";
        create.time = "10:20:30";
        create.maps.push_back({kNetworkDrive, Shared().string()});
        EXPECT_EQ(CreateMachineCommand(create), exitcode::normal);
    }
    fs::path Shared() const { return folder_.path() / "net"; }
    fs::path Database() const { return Shared() / std::string(kResultsDatabaseName); }

    // Machine `number`, a copy of the new machine with the same D:.
    fs::path Machine(int number) const {
        const fs::path machine = folder_.path() / ("pc" + std::to_string(number));
        if (!fs::exists(machine)) {
            fs::copy(Made(), machine, fs::copy_options::recursive);
        }
        return machine;
    }

private:
    fs::path Made() const { return folder_.path() / "made"; }
    TemporaryFolder folder_{"horvil-shared"};
};

// The value the writer puts into "Machine Identifier" (field 9): who wrote it.
std::string WriterName(int number) {
    return "writer " + std::to_string(number);
}
constexpr std::size_t kIdentifierValue = 8;

// In a child: machine `number` writes its run's line to D:\Horvil.Dat with
// the system's database writer, once `go` can be read; `planFaults` may plan
// faults in the machine's files first. Ends the child: 0 when the line went
// in.
[[noreturn]] void WriteLineInChild(const fs::path& machine, int number, int go,
                                   const std::function<void(sim::FaultPlan&)>& planFaults = {}) {
    auto opened = sim::Machine::Open(machine, sim::TimeBaseKind::virtualTime);
    if (!opened) {
        ::_exit(10);
    }
    sim::Machine& pc = *opened.value();
    if (planFaults) {
        planFaults(pc.files().faults());
    }
    Run run(pc.pc());
    run.options.fixedDiskRun = true;
    run.options.zoomMode = true;
    run.options.mappedDrive = true;
    run.locations.mappedPath = std::string(1, kNetworkDrive) + ":\\";
    testing::SetHomeLocation(run.locations, "C:", "\\Y2K");
    testing::SetWorkLocation(run.locations, "C:", "\\Y2K");
    run.locations.runDrive = "C:";
    SetRunRecordLabels(run.record);
    run.record.ReplaceValue(field::machineIdentifier, WriterName(number));
    run.record.ReplaceValue(field::commandLine, "/CZMD:\\");
    char byte = 0;
    if (go >= 0 && ::read(go, &byte, 1) < 0) {
        ::_exit(11);
    }
    try {
        WriteResultsDatabase(run);
    } catch (const platform::ProgramEnd&) {
        ::_exit(12);
    }
    ::_exit(run.status.resultsNotSaved ? 13 : 0);
}

// A start signal for many children: each reads from it; closing the
// writing end lets them all go at once.
class StartSignal {
public:
    StartSignal() { EXPECT_EQ(::pipe(ends_), 0); }
    ~StartSignal() {
        ::close(ends_[0]);
        Give();
    }
    int readEnd() const { return ends_[0]; }
    void Give() {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }
    // In a child: only the reading end stays open.
    void KeepReadEndOnly() { Give(); }

private:
    int ends_[2] = {-1, -1};
};

pid_t StartWriter(const SharedDrive& drive, int number, StartSignal& signal) {
    const fs::path machine = drive.Machine(number);
    const pid_t child = ::fork();
    if (child == 0) {
        signal.KeepReadEndOnly();
        WriteLineInChild(machine, number, signal.readEnd());
    }
    return child;
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The writers whose lines stand whole in `lines` (the header first): each
// line a well-formed one of 33 values naming its writer.
std::multiset<std::string> WritersOf(const std::vector<std::string>& lines) {
    std::multiset<std::string> writers;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto values = ValuesOf(lines[i]);
        if (values && values->size() == kValues) {
            writers.insert((*values)[kIdentifierValue]);
        }
    }
    return writers;
}

TEST(SharedDatabaseTest, TwoHundredMachinesAppendingAtOnceLeaveOneHeaderAndTwoHundredWholeLines) {
    SharedDrive drive;
    std::vector<pid_t> children;
    {
        StartSignal signal;
        for (int number = 1; number <= kWriters; ++number) {
            children.push_back(StartWriter(drive, number, signal));
        }
        signal.Give();
    }
    for (const pid_t child : children) {
        EXPECT_EQ(ExitStatusOf(child), 0);
    }

    const auto lines = CrLfLines(ReadWholeFile(drive.Database()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters) + 1);
    // The header: the 33 labels from "Init. Field" to "Finish Message".
    const std::string& header = lines.front();
    EXPECT_EQ(header.rfind("Init. Field, Command line, ", 0), 0u) << header;
    constexpr std::string_view kHeaderEnd = ", Finish Flag, Finish Message\r\n";
    ASSERT_GE(header.size(), kHeaderEnd.size());
    EXPECT_EQ(header.substr(header.size() - kHeaderEnd.size()), kHeaderEnd) << header;
    std::size_t separators = 0;
    for (std::size_t at = header.find(", "); at != std::string::npos;
         at = header.find(", ", at + 2)) {
        ++separators;
    }
    EXPECT_EQ(separators + 1, kValues) << header;
    std::multiset<std::string> expected;
    for (int number = 1; number <= kWriters; ++number) {
        expected.insert(WriterName(number));
    }
    EXPECT_EQ(WritersOf(lines), expected);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto values = ValuesOf(lines[i]);
        ASSERT_TRUE(values) << "line " << i + 1 << ": " << lines[i];
        EXPECT_EQ(values->size(), kValues) << lines[i];
    }
}

TEST(SharedDatabaseTest, AWriterKilledWhileItHoldsTheLockLeavesTheOthersToGoOn) {
    constexpr int kOthers = 20;
    constexpr std::string_view kTornStart = "\"New Test\", \"/CZMD:\\\", \"";
    SharedDrive drive;
    // The database is there, with the header and a first line.
    {
        StartSignal signal;
        const pid_t first = StartWriter(drive, 0, signal);
        signal.Give();
        ASSERT_EQ(ExitStatusOf(first), 0);
    }

    // The writer to be killed writes the start of its line under the lock,
    // says so, and stands still there.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const fs::path killedMachine = drive.Machine(kOthers + 1);
    const pid_t killed = ::fork();
    if (killed == 0) {
        ::close(held[0]);
        WriteLineInChild(killedMachine, kOthers + 1, -1, [&](sim::FaultPlan& plan) {
            plan.WhileAppendLocked([&](int fd) {
                if (::write(fd, kTornStart.data(), kTornStart.size()) < 0 ||
                    ::write(held[1], "h", 1) < 0) {
                    ::_exit(14);
                }
                for (;;) {
                    ::pause();
                }
            });
        });
    }
    ::close(held[1]);
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1) << "the writer never held the lock";
    ::close(held[0]);

    std::vector<pid_t> others;
    {
        StartSignal signal;
        for (int number = 1; number <= kOthers; ++number) {
            others.push_back(StartWriter(drive, number, signal));
        }
        signal.Give();
    }
    // The others wait for the lock; none of them got through meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(CrLfLines(ReadWholeFile(drive.Database())).size(), 3u);
    ::kill(killed, SIGKILL);
    EXPECT_EQ(ExitStatusOf(killed), -SIGKILL);
    for (const pid_t child : others) {
        EXPECT_EQ(ExitStatusOf(child), 0);
    }

    // Header, the first line, the torn start on a line of its own, then the
    // others' lines whole.
    const auto lines = CrLfLines(ReadWholeFile(drive.Database()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kOthers) + 3);
    EXPECT_EQ(lines[2], std::string(kTornStart) + "\r\n");
    std::multiset<std::string> expected{WriterName(0)};
    for (int number = 1; number <= kOthers; ++number) {
        expected.insert(WriterName(number));
    }
    EXPECT_EQ(WritersOf(lines), expected);
}

}  // namespace
}  // namespace horvil::app
