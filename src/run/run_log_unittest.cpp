#include "run/run_log.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;

constexpr const char* kLogPath = "C:\\Y2K\\Horvil.Log";

TEST(RunLog, AppendsLinesThatAreOnTheDiskAsSoonAsWritten) {
    FakePc fake;
    fake.files.Put(kLogPath, "earlier run\r\n");
    RunLog log;
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    EXPECT_TRUE(log.isOpen());
    log.WriteLine("1999-03-12 / 10:20:30 / Checking for transient report");
    EXPECT_EQ(fake.files.Content(kLogPath),
              "earlier run\r\n1999-03-12 / 10:20:30 / Checking for transient report\r\n");
    EXPECT_EQ(fake.files.Commits(kLogPath), 1);
    log.WriteLine("second");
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
    fake.files.AddDirectory("C:\\Y2K");
    RunLog log;
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    log.WriteLine("before the restart");
    log.Close();
    log.Close();  // a second close does nothing
    ASSERT_TRUE(log.Open(fake.files, kLogPath));
    ASSERT_TRUE(log.Open(fake.files, kLogPath));  // opening again closes the first handle
    log.WriteLine("after the restart");
    log.Close();
    EXPECT_EQ(fake.files.Content(kLogPath), "before the restart\r\nafter the restart\r\n");
    EXPECT_EQ(fake.files.openHandles(), 0u);
}

TEST(RunLog, LogThatCannotBeOpenedWritesNothing) {
    FakePc fake;
    RunLog log;
    EXPECT_FALSE(log.Open(fake.files, "C:\\NoSuchDir\\Horvil.Log"));
    EXPECT_FALSE(log.isOpen());
    log.WriteLine("lost");
    log.Close();
    EXPECT_TRUE(fake.files.Paths().empty());
}

}  // namespace
}  // namespace horvil
