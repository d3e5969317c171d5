/*
 * Drives RunLog against the files of a fake machine and checks both what the log reports about
 * itself and what the fake then holds: the content, the number of commits and the handles still
 * open. Each test builds its own FakePc and log, so nothing carries over between tests.
 */
#include "run/run_log.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::FileOperation;

constexpr const char* kLogPath = "C:\\Y2K\\Horvil.Log";

TEST(RunLog, AppendsLinesThatAreOnTheDiskAsSoonAsWritten) {
    FakePc fake;
    fake.files.Put(kLogPath, "earlier run\r\n");
    RunLog log;
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    EXPECT_TRUE(log.isOpen());
    ASSERT_TRUE(log.WriteLine("1999-03-12 / 10:20:30 / Checking for transient report").ok());
    EXPECT_EQ(fake.files.Content(kLogPath),
              "earlier run\r\n1999-03-12 / 10:20:30 / Checking for transient report\r\n");
    // WriteLine commits once per line, so the count is 1 here and 2 after the next line; commits
    // put off until Close would leave it at 0.
    EXPECT_EQ(fake.files.Commits(kLogPath), 1);
    ASSERT_TRUE(log.WriteLine("second").ok());
    EXPECT_EQ(fake.files.Commits(kLogPath), 2);
    log.Close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(fake.files.openHandles(), 0u);
    EXPECT_EQ(fake.files.Content(kLogPath),
              "earlier run\r\n1999-03-12 / 10:20:30 / Checking for transient report\r\n"
              "second\r\n");
}

TEST(RunLog, ReopeningContinuesTheFile) {
    FakePc fake;
    // Only the directory exists, so the first Open has to create the file.
    fake.files.AddDirectory("C:\\Y2K");
    RunLog log;
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    ASSERT_TRUE(log.WriteLine("before the restart").ok());
    log.Close();
    log.Close();  // a second close does nothing
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    ASSERT_TRUE(log.Open(fake.files, kLogPath));  // opening again closes the first handle
    ASSERT_TRUE(log.WriteLine("after the restart").ok());
    log.Close();
    EXPECT_EQ(fake.files.Content(kLogPath), "before the restart\r\nafter the restart\r\n");
    // Three opens need three closes, one of them made inside the second Open in a row; a handle
    // dropped there would leave the count at 1.
    EXPECT_EQ(fake.files.openHandles(), 0u);
}

TEST(RunLog, LogThatCannotBeOpenedWritesNothing) {
    FakePc fake;
    RunLog log;
    EXPECT_FALSE(log.Open(fake.files, "C:\\NoSuchDir\\Horvil.Log"));
    EXPECT_FALSE(log.isOpen());
    // Without an open log a line goes nowhere, and that is no failure.
    EXPECT_TRUE(log.WriteLine("lost").ok());
    log.Close();
    EXPECT_TRUE(fake.files.Paths().empty());
}

// A line that does not reach the disk, by its write or by its commit.
TEST(RunLog, ALineThatFailsIsTheResultAndClosesTheLog) {
    // Both failures must look alike to the caller, although a failed write skips the commit and a
    // failed commit comes after its write.
    for (const FileOperation failing : {FileOperation::write, FileOperation::commit}) {
        SCOPED_TRACE(static_cast<int>(failing));
        FakePc fake;
        fake.files.AddDirectory("C:\\Y2K");
        RunLog log;
        ASSERT_TRUE(log.Open(fake.files, kLogPath).ok());
        ASSERT_TRUE(log.WriteLine("first").ok());
        fake.files.FailNext(failing, platform::FileError::diskFull);
        const platform::FileStatus failed = log.WriteLine("second");
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error(), platform::FileError::diskFull);
        EXPECT_FALSE(log.isOpen());
        // Close forgets the file but keeps the path, so a log that failed can still be named.
        EXPECT_EQ(log.path(), kLogPath);
        EXPECT_EQ(fake.files.openHandles(), 0u);
        // Nothing more is written, and nothing more fails.
        EXPECT_TRUE(log.WriteLine("third").ok());
        // Only the third line is looked for; what the file holds of the second is left open, since
        // its write may have succeeded before the commit failed.
        EXPECT_EQ(fake.files.Content(kLogPath).find("third"), std::string::npos);
    }
}

}  // namespace
}  // namespace horvil
