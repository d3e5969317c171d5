/*
 * Checks FileExists and IsOwnTempFile on a FakePc whose current directory is C:\Y2K, with one file
 * of text and one empty file. The fixture is built anew for each test, so a file put or a failure
 * set in one does not reach another. Two tests also count open handles, since a check can answer
 * correctly and still leave its file open.
 */
#include "screen/file_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;

class FileChecks : public ::testing::Test {
protected:
    FileChecks() {
        fake.files.SetCurrent('C', "\\Y2K");
        fake.files.Put("C:\\Y2K\\Horvil.Doc", "text\r\n");
        fake.files.Put("C:\\Y2K\\Empty.Txt", "");
    }
    FakePc fake;
};

TEST_F(FileChecks, FileExistsOnlyForAFileThatOpens) {
    struct Case {
        const char* name;
        bool exists;
    };
    // Bare names are looked up in the current directory without regard to case; an empty file
    // exists, a directory does not.
    for (const Case& c :
         {Case{"C:\\Y2K\\Horvil.Doc", true}, Case{"HORVIL.DOC", true}, Case{"Empty.Txt", true},
          Case{"C:\\Y2K\\Missing.Txt", false}, Case{"C:\\NoDir\\Horvil.Doc", false},
          Case{"A:\\Horvil.Doc", false}, Case{"C:\\Y2K", false}, Case{"", false}}) {
        EXPECT_EQ(FileExists(fake.pc(), c.name), c.exists) << c.name;
    }
    EXPECT_EQ(fake.files.openHandles(), 0u);
    EXPECT_EQ(fake.screen.version(), 1u) << "no message";
}

TEST_F(FileChecks, FileExistsIsFalseWhenTheOpenFails) {
    // The failure is used up by one open, so the second call finds the same file.
    fake.files.FailNext(testing::FileOperation::open, platform::FileError::accessDenied);
    EXPECT_FALSE(FileExists(fake.pc(), "Horvil.Doc"));
    EXPECT_TRUE(FileExists(fake.pc(), "Horvil.Doc"));
}

TEST_F(FileChecks, OwnTempFileHasTheMarkerAsItsFirstLine) {
    const std::string marker(kOwnFileMarker);
    struct Case {
        std::string content;
        bool own;
    };
    // The marker line may end in CR LF, LF or the end of the file; another case or a trailing
    // blank rules the file out.
    const Case cases[] = {
        {marker + "\r\n@C:\r\ncd \\Y2K\r\n", true},
        {marker + "\n", true},
        {marker, true},
        {"@Rem Horvil created this temporary file.\r\n", true},
        {"@rem Horvil created this temporary file.\r\n", false},
        {marker + " \r\n", false},
        {"@echo off\r\n" + marker + "\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        fake.files.Put("C:\\AUTOEXEC.BAT", c.content);
        EXPECT_EQ(IsOwnTempFile(fake.pc(), "C:\\AUTOEXEC.BAT"), c.own) << c.content;
    }
    EXPECT_FALSE(IsOwnTempFile(fake.pc(), "C:\\MISSING.BAT"));
    EXPECT_EQ(fake.files.openHandles(), 0u);
}

}  // namespace
}  // namespace horvil
