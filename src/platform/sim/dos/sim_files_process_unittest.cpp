// Several processes at one drive folder: appends that never interleave, a lock
// holder killed with the lock, replacements of a process that dies, and one
// name taken once.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/dos/sim_files.h"
#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

using platform::FileError;
using platform::OpenMode;

// A child process running `body` on a file service of its own over the same
// drive folder; the child's exit status is what `body` returns.
class ProcessTest : public SimFilesTest {
protected:
    static constexpr unsigned kChildSeconds = 20;

    ~ProcessTest() override {
        for (pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    pid_t Spawn(const std::function<int(SimFiles&)>& body) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(kChildSeconds);  // a child that hangs ends, and the test fails
            horvil::testing::FakeGate gate;
            Drives drives;
            drives.MapFolder('C', DriveC());
            SimFiles files(gate.gate, std::move(drives));
            _exit(body(files));
        }
        children_.push_back(child);
        return child;
    }

    // The child's exit status, or 128 plus the signal that ended it.
    int Wait(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        std::erase(children_, child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Children that call WaitForStart() all go on at once when Start() runs.
    void WaitForStart() {
        ::close(start_[1]);  // the child's copy, or the start would never come
        char byte = 0;
        (void)!::read(start_[0], &byte, 1);
    }
    void Start() {
        ::close(start_[1]);
        start_[1] = -1;
    }
    void SetUp() override { ASSERT_EQ(::pipe(start_), 0); }
    void TearDown() override {
        for (int fd : start_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

private:
    std::vector<pid_t> children_;
    int start_[2] = {-1, -1};
};

std::uint32_t Checksum(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// One writer's record: its number, a body as long as a results line, and the
// body's checksum.
std::string Record(int writer) {
    std::string body = "W" + std::to_string(writer) + ",";
    body += std::string(120, static_cast<char>('a' + writer % 26));
    char sum[16];
    std::snprintf(sum, sizeof sum, ",%08X", Checksum(body));
    return body + sum + "\r\n";
}

// The writer of a whole, intact record line (without its CR LF), or -1.
int WriterOf(const std::string& line) {
    const std::size_t comma = line.rfind(',');
    if (line.empty() || line[0] != 'W' || comma == std::string::npos) {
        return -1;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08X", Checksum(line.substr(0, comma)));
    if (line.substr(comma + 1) != sum) {
        return -1;
    }
    return std::stoi(line.substr(1));
}

std::vector<std::string> CrLfLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(RecordCheckTest, TornAndForeignLinesAreDetected) {
    std::string line = Record(7);
    line.resize(line.size() - 2);
    EXPECT_EQ(WriterOf(line), 7);
    EXPECT_EQ(WriterOf(line.substr(0, 60)), -1);
    EXPECT_EQ(WriterOf(line.substr(0, 60) + Record(8).substr(60, 71)), -1);
    EXPECT_EQ(CrLfLines("a\r\nb"), (std::vector<std::string>{"a", "b<no CR LF>"}));
}

TEST_F(ProcessTest, TwoHundredWritersLeaveTwoHundredWholeLines) {
    constexpr int kWriters = 200;
    WriteHostFile(DriveC() / "RESULTS.DAT", "HEADER");  // a last line without its CR LF
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.push_back(Spawn([&, writer](SimFiles& files) {
            WaitForStart();
            auto handle = files.Open("C:\\results.dat", OpenMode::append);
            if (!handle || !files.AppendRecord(handle.value(), Record(writer)) ||
                !files.Close(handle.value())) {
                return 1;
            }
            return 0;
        }));
    }
    Start();
    for (pid_t writer : writers) {
        EXPECT_EQ(Wait(writer), 0);
    }
    const std::vector<std::string> lines = CrLfLines(ReadHostFile(DriveC() / "RESULTS.DAT"));
    ASSERT_EQ(lines.size(), kWriters + 1u);
    EXPECT_EQ(lines[0], "HEADER");
    std::set<int> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int writer = WriterOf(lines[i]);
        EXPECT_GE(writer, 0) << "line " << i << ": " << lines[i];
        seen.insert(writer);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), kWriters - 1);
}

TEST_F(ProcessTest, AWriterKilledHoldingTheLockBlocksNobodyAndItsTornLineStaysApart) {
    WriteHostFile(DriveC() / "RESULTS.DAT", "");
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t holder = Spawn([&](SimFiles& files) {
        files.faults().WhileAppendLocked([&](int fd) {
            (void)!::write(fd, "TORN", 4);
            (void)!::write(locked[1], "L", 1);
            ::pause();
        });
        auto handle = files.Open("RESULTS.DAT", OpenMode::append);
        return handle && files.AppendRecord(handle.value(), Record(1)) ? 0 : 1;
    });
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    const pid_t writer = Spawn([&](SimFiles& files) {
        auto handle = files.Open("RESULTS.DAT", OpenMode::append);
        return handle && files.AppendRecord(handle.value(), Record(2)) ? 0 : 1;
    });
    // The writer waits for the lock...
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0);
    EXPECT_EQ(ReadHostFile(DriveC() / "RESULTS.DAT"), "TORN");
    // ...and gets it when the holder dies.
    ::kill(holder, SIGKILL);
    EXPECT_EQ(Wait(holder), 128 + SIGKILL);
    EXPECT_EQ(Wait(writer), 0);
    EXPECT_EQ(ReadHostFile(DriveC() / "RESULTS.DAT"), "TORN\r\n" + Record(2));
    ::close(locked[0]);
    ::close(locked[1]);
}

// The names of a folder that a DOS path can reach.
std::set<std::string> VisibleNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (platform::IsDosVisibleName(name)) {
            names.insert(name);
        }
    }
    return names;
}

// A disk that fills part-way through a record (here a file-size limit that
// lets some of its bytes in): the record fails and the part written is cut
// back, so the file holds whole lines only, and a record that fits later
// goes in as a line of its own; also when the file lacked its last CR LF.
TEST_F(ProcessTest, ARecordThatFillsTheDiskPartWayLeavesNoPartOfItself) {
    for (const std::string& before : {Record(1), Record(1).substr(0, 40)}) {
        WriteHostFile(DriveC() / "HORVIL.DAT", before);
        const off_t room = static_cast<off_t>(before.size()) + 30;
        const pid_t child = Spawn([&](SimFiles& files) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { static_cast<rlim_t>(room), static_cast<rlim_t>(room) };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 10;
            }
            auto handle = files.Open("HORVIL.DAT", OpenMode::append);
            if (!handle) {
                return 11;
            }
            const bool appended = files.AppendRecord(handle.value(), Record(2)).ok();
            return appended ? 12 : (files.Close(handle.value()).ok() ? 0 : 13);
        });
        ASSERT_EQ(Wait(child), 0) << "the record must fail, nothing else";
        EXPECT_EQ(ReadHostFile(DriveC() / "HORVIL.DAT"), before);

        SimFiles& files = Files();
        auto handle = files.Open("HORVIL.DAT", OpenMode::append);
        ASSERT_TRUE(handle);
        ASSERT_TRUE(files.AppendRecord(handle.value(), Record(3)));
        ASSERT_TRUE(files.Close(handle.value()));
        const std::vector<std::string> lines = CrLfLines(ReadHostFile(DriveC() / "HORVIL.DAT"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(WriterOf(lines[1]), 3);
    }
}

TEST_F(ProcessTest, AReplacementWhoseProcessDiesLeavesTheOldFile) {
    WriteHostFile(DriveC() / "Report.Rpt", "old report");
    const pid_t child = Spawn([](SimFiles& files) {
        auto handle = files.Open("REPORT.RPT", OpenMode::replace);
        if (!handle || !files.Write(handle.value(), "first half ")) {
            return 1;
        }
        files.faults().CrashAt(files.faults().count() + 1, FaultTiming::before);
        // The process ends inside the write: either status means it did not.
        return files.Write(handle.value(), "second half") ? 2 : 3;
    });
    EXPECT_EQ(Wait(child), FaultPlan::kCrashStatus);
    EXPECT_EQ(ReadHostFile(DriveC() / "Report.Rpt"), "old report");
    EXPECT_EQ(VisibleNames(DriveC()), std::set<std::string>{"Report.Rpt"});
    SimFiles& files = Files();
    EXPECT_EQ(Outcome(ReadDosFile(files, "REPORT.RPT")), "=old report");
    // The next program replaces it whole, the leftover aside.
    ASSERT_TRUE(WriteDosFile(files, "REPORT.RPT", "new report", OpenMode::replace));
    EXPECT_EQ(ReadHostFile(DriveC() / "Report.Rpt"), "new report");
    EXPECT_EQ(VisibleNames(DriveC()), std::set<std::string>{"Report.Rpt"});
}

TEST_F(ProcessTest, AReplacementIsInPlaceExactlyWhenItsCloseHasRun) {
    for (FaultTiming timing : {FaultTiming::before, FaultTiming::after}) {
        WriteHostFile(DriveC() / "Report.Rpt", "old report");
        const pid_t child = Spawn([timing](SimFiles& files) {
            auto handle = files.Open("REPORT.RPT", OpenMode::replace);
            if (!handle || !files.Write(handle.value(), "new report")) {
                return 1;
            }
            files.faults().CrashAt(files.faults().count() + 1, timing);
            // The process ends in the close: either status means it did not.
            return files.Close(handle.value()) ? 2 : 3;
        });
        EXPECT_EQ(Wait(child), FaultPlan::kCrashStatus);
        EXPECT_EQ(ReadHostFile(DriveC() / "Report.Rpt"),
                  timing == FaultTiming::before ? "old report" : "new report");
        EXPECT_EQ(VisibleNames(DriveC()), std::set<std::string>{"Report.Rpt"});
    }
}

TEST_F(ProcessTest, OfProcessesCreatingOneNameExactlyOneGetsIt) {
    constexpr int kProcesses = 12;
    constexpr int kTaken = 3;
    std::vector<pid_t> creators;
    for (int i = 0; i < kProcesses; ++i) {
        creators.push_back(Spawn([&, i](SimFiles& files) {
            WaitForStart();
            auto handle = files.Open("C:\\Report.Aaa", OpenMode::createNew);
            if (!handle) {
                return handle.error() == FileError::fileExists ? kTaken : 1;
            }
            return files.Write(handle.value(), std::to_string(i)) && files.Close(handle.value())
                       ? 0
                       : 1;
        }));
    }
    Start();
    int winner = -1;
    int taken = 0;
    for (int i = 0; i < kProcesses; ++i) {
        const int status = Wait(creators[static_cast<std::size_t>(i)]);
        if (status == 0) {
            EXPECT_EQ(winner, -1);
            winner = i;
        } else {
            EXPECT_EQ(status, kTaken);
            ++taken;
        }
    }
    EXPECT_EQ(taken, kProcesses - 1);
    EXPECT_EQ(ReadHostFile(DriveC() / "Report.Aaa"), std::to_string(winner));
}

}  // namespace
}  // namespace horvil::sim::testing
