/*
 * Runs one nine-step file program against the simulated drive C: and checks how planned faults
 * show in its results and in the host files. Each step returns a string, "=" for success or the
 * text of its error, so a test can run the steps one by one and compare. The steps share two file
 * handles kept in the fixture and therefore have to run in order. The crash test forks, since the
 * planned end takes the whole process with it, and the parent then inspects the files left behind.
 */
#include "platform/sim/dos/fault_plan.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/dos/sim_files.h"
#include "testing/sim/sim_files_fixture.h"

namespace horvil::sim::testing {
namespace {

using platform::FileError;
using platform::FileHandle;
using platform::OpenMode;

// A short program's file operations, one step per operation: a report
// replaced, renamed, appended to, a directory change and a deletion.
class FaultPlanTest : public SimFilesTest {
protected:
    using Step = std::function<std::string(SimFiles&)>;

    // The loops below also call this between rounds, so it first empties the drive of whatever the
    // last round left.
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(DriveC())) {
            fs::remove_all(entry.path());
        }
        WriteHostFile(DriveC() / "A.TXT", "old");
        fs::create_directories(DriveC() / "SUB");
    }

    // The handles live in the fixture, not in the returned steps: step 2 writes to the handle that
    // step 1 stored.
    std::vector<Step> Program() {
        return {
            [this](SimFiles& f) { return Keep(f.Open("A.TXT", OpenMode::replace), report_); },
            [this](SimFiles& f) { return Outcome(f.Write(report_, "new")); },
            [this](SimFiles& f) { return Outcome(f.Close(report_)); },
            [](SimFiles& f) { return Outcome(f.Rename("A.TXT", "B.TXT")); },
            [this](SimFiles& f) { return Keep(f.Open("B.TXT", OpenMode::append), log_); },
            [this](SimFiles& f) { return Outcome(f.AppendRecord(log_, "rec\r\n")); },
            [this](SimFiles& f) { return Outcome(f.Close(log_)); },
            [](SimFiles& f) { return Outcome(f.ChangeDirectory("\\SUB")); },
            [](SimFiles& f) { return Outcome(f.Delete("\\B.TXT")); },
        };
    }

    // The host files and the current directory: all a step may change.
    static std::string State(const SimFiles& files, const fs::path& drive) {
        // A fresh drive gives "A.TXT=old;SUB/=;", a directory having a trailing slash and no
        // content. The current directory adds nothing at the root and "\SUB" after step 8.
        std::string state;
        for (const auto& [name, content] : HostTree(drive)) {
            state += name + "=" + content + ";";
        }
        for (const std::string& folder : files.drives().Find('C')->currentDirectory) {
            state += "\\" + folder;
        }
        return state;
    }

private:
    // A failed open leaves `handle` as it was, so the same step can simply be run again.
    static std::string Keep(const platform::FileResult<FileHandle>& opened, FileHandle& handle) {
        if (!opened) {
            return Failed(opened.error());
        }
        handle = opened.value();
        return "=";
    }

    FileHandle report_;
    FileHandle log_;
};

TEST_F(FaultPlanTest, ACleanRunCountsEveryOperationAndNamesThemWhenAsked) {
    SimFiles& files = Files();
    files.faults().RecordOperations();
    const std::vector<Step> program = Program();
    for (const Step& step : program) {
        ASSERT_EQ(step(files), "=");
    }
    EXPECT_EQ(files.faults().count(), static_cast<std::int64_t>(program.size()));
    EXPECT_EQ(State(files, DriveC()), "SUB/=;\\SUB");
    EXPECT_EQ(files.faults().operations(),
              (std::vector<std::string>{"Open A.TXT", "Write A.TXT", "Close A.TXT", "Rename A.TXT",
                                        "Open B.TXT", "AppendRecord B.TXT", "Close B.TXT",
                                        "ChangeDirectory \\SUB", "Delete \\B.TXT"}));
    // A call that names no file counts as an operation too.
    files.CurrentDrive();
    EXPECT_EQ(files.faults().count(), static_cast<std::int64_t>(program.size()) + 1);
}

TEST_F(FaultPlanTest, TheKthOperationFailsWithTheErrorAndHasNoEffectAndIsNamed) {
    const std::vector<FileError> errors = {FileError::diskFull, FileError::accessDenied,
                                           FileError::ioError, FileError::pathNotFound};
    // The operation failed, as the plan names it.
    const std::vector<std::string> names = {
        "Open A.TXT",         "Write A.TXT", "Close A.TXT",           "Rename A.TXT",  "Open B.TXT",
        "AppendRecord B.TXT", "Close B.TXT", "ChangeDirectory \\SUB", "Delete \\B.TXT"};
    const std::size_t steps = Program().size();
    // Guards names[k - 1] below: a step added to the program needs its name in this list.
    ASSERT_EQ(names.size(), steps);
    for (std::size_t k = 1; k <= steps; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        SetUp();
        SimFiles& files = Files();
        // The errors rotate with k: step 1 gets accessDenied, step 4 diskFull, and step 9
        // accessDenied again.
        const FileError error = errors[k % errors.size()];
        // The number is absolute, not relative to this call, so the plan is set before the first
        // step runs and the count has to start at zero in each round.
        files.faults().FailAt(static_cast<std::int64_t>(k), error);
        const std::vector<Step> program = Program();
        for (std::size_t i = 0; i + 1 < k; ++i) {
            ASSERT_EQ(program[i](files), "=") << "step " << i + 1;
        }
        // Taken after steps 1 to k - 1, so that their effects, such as a replacement still open,
        // are on both sides of the comparison.
        const std::string before = State(files, DriveC());
        EXPECT_EQ(files.faults().firstFailed(), "");
        EXPECT_EQ(program[k - 1](files), Failed(error));
        EXPECT_EQ(files.faults().firstFailed(), names[k - 1]);
        EXPECT_EQ(State(files, DriveC()), before);
        // Only that one fails: the same step now does its work.
        EXPECT_EQ(program[k - 1](files), "=");
    }
}

TEST_F(FaultPlanTest, APersistentFaultFailsEveryLaterOperation) {
    SimFiles& files = Files();
    // Operation 3 is the Close that puts "new" in place of "old", so A.TXT must keep its old
    // content while the fault lasts.
    files.faults().FailAt(3, FileError::ioError, true);
    const std::vector<Step> program = Program();
    EXPECT_EQ(program[0](files), "=");
    EXPECT_EQ(program[1](files), "=");
    // Step 5 fails and so never stores log_, yet step 6 must still report the planned ioError and
    // not a complaint about the handle.
    for (std::size_t i = 2; i < program.size(); ++i) {
        EXPECT_EQ(program[i](files), Failed(FileError::ioError)) << "step " << i + 1;
    }
    EXPECT_EQ(ReadHostFile(DriveC() / "A.TXT"), "old");
    // The failed Close left the replacement open; once the fault is gone it
    // closes and puts the new content in place.
    files.faults().Clear();
    EXPECT_EQ(program[2](files), "=");
    EXPECT_EQ(ReadHostFile(DriveC() / "A.TXT"), "new");
}

TEST_F(FaultPlanTest, TheProcessEndsBeforeOrAfterTheKthOperation) {
    struct CrashCase {
        std::int64_t k;
        FaultTiming timing;
        std::string state;
    };
    // Step 3 is where the replacement takes effect: ending before it leaves "old", after it "new".
    // By step 6 the record starts on its own line, because "new" had no line end and gets one
    // first. Step 9 deletes B.TXT, so only ending before it leaves the file.
    const std::vector<CrashCase> cases = {
        {3, FaultTiming::before, "A.TXT=old;SUB/=;"},
        {3, FaultTiming::after, "A.TXT=new;SUB/=;"},
        {4, FaultTiming::before, "A.TXT=new;SUB/=;"},
        {4, FaultTiming::after, "B.TXT=new;SUB/=;"},
        {6, FaultTiming::after, "B.TXT=new\r\nrec\r\n;SUB/=;"},
        {9, FaultTiming::before, "B.TXT=new\r\nrec\r\n;SUB/=;"},
        {9, FaultTiming::after, "SUB/=;"},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE("k = " + std::to_string(c.k));
        SetUp();
        // The drive is reset before the fork, so parent and child look at the same host folder;
        // the plan is set in the child alone, and the parent lives on to check.
        const pid_t child = ::fork();
        if (child == 0) {
            SimFiles& files = Files();
            files.faults().CrashAt(c.k, c.timing);
            for (const Step& step : Program()) {
                step(files);
            }
            // Reached only if the plan did not end the child: status 0 then fails the comparison
            // with kCrashStatus. Leaving by _exit also keeps the child from running on into the
            // parent's checks and the remaining tests.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The plan ends the process by a plain exit with 137, not by a signal, so this holds for a
        // planned end.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), FaultPlan::kCrashStatus);
        // State() does not serve here, as the child's current directory died with it; only the
        // host files can be compared.
        std::string visible;
        for (const auto& [name, content] : HostTree(DriveC())) {
            // Leaves out names with a leading dot, so that a dotted file left by the ended child
            // does not count against the expected state.
            if (name.front() != '.') {
                visible += name + "=" + content + ";";
            }
        }
        EXPECT_EQ(visible, c.state);
    }
}

}  // namespace
}  // namespace horvil::sim::testing
