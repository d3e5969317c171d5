/*
 * Checks the labels of the run record and the values a new test puts into it, against a fake
 * machine with a fixed clock, model byte and locations. The fixture sets the labels first and each
 * test then calls StartNewRunRecord, looking at the record or, in the last test, at the log file.
 * The cases also pin down number formats, the exact name of the Windows variable, and that a
 * filled field is not overwritten.
 */
#include "records/run_record_fill.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;

TEST(RunRecordLabels, AreTheThirtyThreeFieldNamesInOrder) {
    // Written out again instead of shared with the code under test, so that a label moved or
    // changed there shows up here.
    const char* expected[] = {
        "Init. Field",      "Command line",      "Win. Dir.",
        "Cur. Disk",        "Current Directory", "Installation Name",
        "Contact Name",     "Phone Number",      "Machine Identifier",
        "Temp. Directory",  "Init. Date/Time",   "OS Ver.",
        "Prog. Ver.",       "Mach. Type",        "BIOS Date",
        "Test #1",          "Test #2",           "Test #3",
        "Test #4",          "Test #5",           "Test #6",
        "Test #7",          "Test #8",           "Test #9",
        "Test #10",         "Boot Disk",         "Temp File",
        "Reboot date/time", "Test #11",          "Finish Date and Time",
        "Category Report",  "Finish Flag",       "Finish Message",
    };
    RunRecord record;
    SetRunRecordLabels(record);
    for (int number = 1; number <= field::count; ++number) {
        EXPECT_EQ(record.Label(number), expected[number - 1]) << "field " << number;
        // Setting a label must leave the field's value empty, since a filled field would refuse
        // its real value later.
        EXPECT_EQ(record.Value(number), "");
    }
}

// A machine started from D:\Y2K with the working location C:\TEMP, the
// chip at 1998-07-01 10:20:30.
class NewRunRecord : public ::testing::Test {
protected:
    NewRunRecord() {
        RunLocations& l = run.locations;
        l.homeDrive = "D:";
        l.homeDir = "\\Y2K";
        l.homeSep = "\\";
        l.workDrive = "C:";
        l.workDir = "\\TEMP";
        l.workSep = "\\";
        l.commandLine = "/CL";
        // The century and the year are given apart: 19 and 98 make 1998.
        fake.SetCmosClock(19, 98, 7, 1, 10, 20, 30);
        fake.memory.Set(platform::kModelByteAddress, 0xFC);
        SetRunRecordLabels(run.record);
    }
    // Must stay declared before the run, which is built from its pc(); members are constructed in
    // the order of their declaration.
    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(NewRunRecord, FillsTheNewTestFields) {
    fake.environment.Set("WINDIR", "C:\\WINDOWS");
    StartNewRunRecord(run);
    EXPECT_EQ(run.record.Value(field::initField), "New Test");
    EXPECT_EQ(run.record.Value(field::commandLine), "/CL");
    EXPECT_EQ(run.record.Value(field::winDir), "C:\\WINDOWS");
    EXPECT_EQ(run.record.Value(field::curDisk), "D:");
    EXPECT_EQ(run.record.Value(field::currentDirectory), "\\Y2K");
    EXPECT_EQ(run.record.Value(field::tempDirectory), "C:\\TEMP");
    EXPECT_EQ(run.record.Value(field::initDateTime), "1998-07-01/10:20:30");
    // The fixture sets no DOS version, so this is the one the fake reports by default.
    EXPECT_EQ(run.record.Value(field::osVersion), "6.22");
    EXPECT_EQ(run.record.Value(field::programVersion), "2.0");
    EXPECT_EQ(run.record.Value(field::machineType), "FC");
    EXPECT_EQ(run.record.Value(field::biosDate), "N/A");
    // Fields a new test leaves empty: among them 6 to 9, the installation, contact, phone and
    // machine entries, and 16 and 25, the first and last of tests 1 to 10.
    for (const int untouched : {6, 7, 8, 9, 16, 25, 26, 27, 28, 29, 30, 31, 32, 33}) {
        EXPECT_EQ(run.record.Value(untouched), "") << "field " << untouched;
    }
}

TEST_F(NewRunRecord, OsVersionAndModelByteAsPlainNumbers) {
    struct Case {
        std::uint8_t major;
        std::uint8_t minor;
        std::uint8_t model;
        const char* version;
        const char* type;
    };
    // The minor number is decimal and unpadded, so 1 gives "4.1" and 10 gives "7.10". The model
    // byte is hex without a leading zero: 0x0A gives "A", and 0x00 still gives "0".
    for (const Case c : {Case{6, 22, 0xFC, "6.22", "FC"}, Case{4, 1, 0xF8, "4.1", "F8"},
                         Case{7, 10, 0x0A, "7.10", "A"}, Case{5, 0, 0x00, "5.0", "0"}}) {
        // Each case needs a fresh run: a record used again would keep the "6.22" of the first
        // case.
        FakePc machine;
        horvil::Run other(machine.pc());
        machine.interrupts.dosMajor = c.major;
        machine.interrupts.dosMinor = c.minor;
        machine.memory.Set(platform::kModelByteAddress, c.model);
        StartNewRunRecord(other);
        EXPECT_EQ(other.record.Value(field::osVersion), c.version);
        EXPECT_EQ(other.record.Value(field::machineType), c.type);
    }
}

TEST_F(NewRunRecord, OutsideWindowsTheWindowsDirectoryIsEmptyEvenWithTheLowerCaseName) {
    // Only the upper-case name is looked up, so this variable must not be found.
    fake.environment.Set("windir", "C:\\WINDOWS");
    StartNewRunRecord(run);
    EXPECT_EQ(run.record.Value(field::winDir), "");
}

TEST_F(NewRunRecord, ASecondValueForAFieldKeepsTheFirst) {
    // Both fields are filled ahead of the start, whose own "New Test" and "N/A" must then be
    // dropped.
    run.record.FillValue(field::initField, "Earlier");
    run.record.FillValue(field::biosDate, "1997-01-01");
    StartNewRunRecord(run);
    EXPECT_EQ(run.record.Value(field::initField), "Earlier");
    EXPECT_EQ(run.record.Value(field::biosDate), "1997-01-01");
    StartNewRunRecord(run);
    EXPECT_EQ(run.record.Value(field::commandLine), "/CL");
}

TEST_F(NewRunRecord, LogsTheFieldsInTheirOrder) {
    fake.files.AddDirectory("C:\\TEMP");
    run.options.logAll = true;
    ASSERT_TRUE(run.log.Open(fake.files, "C:\\TEMP\\Horvil.Log"));
    StartNewRunRecord(run);
    run.log.Close();
    // The fake clock stands still, so one time stamp serves all the lines.
    const std::string prefix = "1998-07-01 / 10:20:30 / The value of ";
    // An empty value is logged too: the "Win. Dir." line ends right after the equals sign and its
    // blank.
    const std::string expected =
        prefix + "Init. Field = New Test\r\n" + prefix + "Command line = /CL\r\n" + prefix +
        "Win. Dir. = \r\n" + prefix + "Cur. Disk = D:\r\n" + prefix +
        "Current Directory = \\Y2K\r\n" + prefix + "Temp. Directory = C:\\TEMP\r\n" + prefix +
        "Init. Date/Time = 1998-07-01/10:20:30\r\n" + prefix + "OS Ver. = 6.22\r\n" + prefix +
        "Prog. Ver. = 2.0\r\n" + prefix + "Mach. Type = FC\r\n" + prefix + "BIOS Date = N/A\r\n";
    EXPECT_EQ(fake.files.Content("C:\\TEMP\\Horvil.Log"), expected);
}

}  // namespace
}  // namespace horvil
