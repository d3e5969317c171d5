/*
 * Checks the transfer file by writing a run record on a fake machine, reading it back into a
 * second run and comparing the fields, the outcome counts and what is left on the disk. Both runs
 * share one FakePc, so the file carries the values between them. Other tests put ready-made
 * content at the path to try short, overlong and loosely formatted files, or make one file
 * operation fail. A whole read deletes the file, so a test that reads more than once writes or
 * puts it again first.
 */
#include "records/transfer_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::FileOperation;

constexpr const char* kPath = "C:\\Y2K\\~Y2KDat.Tmp";

// A record whose every field holds a text naming it ("value 1" ...).
void FillEveryField(RunRecord& record) {
    // Field numbers start at 1 and include field::count. A different text in each field makes a
    // shifted or swapped field show up in a comparison.
    for (int number = 1; number <= field::count; ++number) {
        record.ReplaceValue(number, "value " + std::to_string(number));
    }
}

// `lines` lines of a transfer file, each a quoted item, ended by CR LF.
std::string FileOfLines(int lines) {
    // With 0 lines the result is an empty string, which still makes an existing, empty file when
    // it is put at the path.
    std::string content;
    for (int i = 1; i <= lines; ++i) {
        content += "\"line " + std::to_string(i) + "\"\r\n";
    }
    return content;
}

// What reading the transfer file found; a failure fails the test.
TransferRead Read(horvil::Run& run) {
    const auto read = ReadTransferFile(run, kPath);
    EXPECT_TRUE(read.ok()) << (read.ok() ? std::string() : read.error().text());
    // After a failed read there is no value to take, so notWhole stands in for it; the failure
    // itself is already reported by the expectation above.
    return read.ok() ? read.value() : TransferRead::notWhole;
}

class TransferFile : public ::testing::Test {
protected:
    TransferFile() { fake.files.AddDirectory("C:\\Y2K"); }

    // Declared before the run, which is built from fake.pc(): the fake has to be constructed first
    // and destroyed last.
    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(TransferFile, WritesOneQuotedLinePerFieldWithEmptyValuesAsTwoQuotes) {
    run.record.ReplaceValue(field::initField, "New Test");
    run.record.ReplaceValue(field::commandLine, "");
    run.record.ReplaceValue(field::winDir, "C:\\WINDOWS");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());
    std::string expected = "\"New Test\"\r\n\"\"\r\n\"C:\\WINDOWS\"\r\n";
    // Fields 4 and up were not set, so each one must appear as a line holding two quotes; leaving
    // out an empty field would shift those after it.
    for (int i = 4; i <= field::count; ++i) {
        expected += "\"\"\r\n";
    }
    EXPECT_EQ(fake.files.Content(kPath), expected);
}

TEST_F(TransferFile, RoundTripsEveryFieldWithAnEmptyCommandLineAndACommaInAValue) {
    FillEveryField(run.record);
    run.record.ReplaceValue(field::commandLine, "");
    // An unquoted item ends at a comma, so this value comes back in one piece because it is
    // written in quotes.
    run.record.ReplaceValue(field::machineIdentifier, "Tower, second floor, desk 4");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());
    const RunRecord written = run.record;

    horvil::Run after(fake.pc());
    // The empty command line in the file has to replace this text. A reader that filled just the
    // empty fields would leave it standing.
    after.record.ReplaceValue(field::commandLine, "left from before");
    ASSERT_EQ(Read(after), TransferRead::whole);
    for (int number = 1; number <= field::count; ++number) {
        EXPECT_EQ(after.record.Value(number), written.Value(number)) << "field " << number;
    }
    EXPECT_EQ(after.record.Value(field::commandLine), "");
    EXPECT_FALSE(fake.files.Exists(kPath));
}

TEST_F(TransferFile, ADoubleQuoteInAValueIsWrittenAsASingleQuoteAndTheFileStaysWhole) {
    run.record.ReplaceValue(field::installationName, "The \"Main\" Office");
    // A double quote written as it is would end the item early; this second field shows that the
    // items still fall into their own places.
    run.record.ReplaceValue(field::contactName, "after the quotes");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());

    horvil::Run after(fake.pc());
    ASSERT_EQ(Read(after), TransferRead::whole);
    EXPECT_EQ(after.record.Value(field::installationName), "The 'Main' Office");
    EXPECT_EQ(after.record.Value(field::contactName), "after the quotes");
}

TEST_F(TransferFile, ReplacesAnOlderFileWhole) {
    // The old file is longer than the new one, 40 lines against 33, so a remainder of it would
    // show in the size.
    fake.files.Put(kPath, FileOfLines(40));
    run.record.ReplaceValue(field::initField, "New Test");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());
    const std::string content = fake.files.Content(kPath);
    EXPECT_EQ(content.rfind("\"New Test\"\r\n", 0), 0u);
    // The first line has 12 bytes and each of the 32 empty fields has 4, two quotes with CR and
    // LF: 12 + 128 = 140.
    EXPECT_EQ(content.size(), std::string("\"New Test\"\r\n").size() + 32 * 4);
}

TEST_F(TransferFile, RebuildsTheCountsFromTestsOneToTenOnly) {
    for (int test = 1; test <= 10; ++test) {
        run.record.ReplaceValue(TestField(test), "Pass #" + std::to_string(test));
    }
    // Replaces the pass of test 5, which leaves nine passes and one failure among the ten.
    run.record.ReplaceValue(TestField(5), "Fail #5");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());

    // Whatever test 11 holds, it is not counted.
    for (const char* test11 : {"", "Pass #11", "Fail #11", "Skip #11", "N/A #11"}) {
        run.record.ReplaceValue(field::test11, test11);
        ASSERT_TRUE(WriteTransferFile(run, kPath).ok());
        // A new run for each text, since reading adds to the counts a run already has.
        horvil::Run after(fake.pc());
        ASSERT_EQ(Read(after), TransferRead::whole);
        OutcomeCounts expected;
        expected[outcome::pass] = 9;
        expected[outcome::fail] = 1;
        EXPECT_EQ(after.outcomeCounts, expected) << "test 11 holding '" << test11 << "'";
        EXPECT_EQ(after.record.Value(field::test11), test11);
    }
}

TEST_F(TransferFile, CountsEachOutcomeByItsFirstCharacter) {
    // The match is on the capital letter: P occurs once, F, S and N twice each. The empty text,
    // "x" and "pass" count as no outcome.
    const char* outcomes[] = {"Pass #1", "Fail #2", "Skip #3", "N/A #4", "",
                              "x",       "pass",    "S",       "N",      "F"};
    for (int test = 1; test <= 10; ++test) {
        run.record.ReplaceValue(TestField(test), outcomes[test - 1]);
    }
    // Other fields beginning with the same letters count nothing.
    run.record.ReplaceValue(field::initField, "New Test");
    run.record.ReplaceValue(field::contactName, "Paul");
    run.record.ReplaceValue(field::finishFlag, "Fine");
    ASSERT_TRUE(WriteTransferFile(run, kPath).ok());
    horvil::Run after(fake.pc());
    after.outcomeCounts[outcome::pass] = 2;  // counts add to what is there
    ASSERT_EQ(Read(after), TransferRead::whole);
    OutcomeCounts expected;
    // The 2 set before the read plus the one from "Pass #1".
    expected[outcome::pass] = 3;
    expected[outcome::fail] = 2;
    expected[outcome::skip] = 2;
    expected[outcome::notApplicable] = 2;
    EXPECT_EQ(after.outcomeCounts, expected);
}

TEST_F(TransferFile, AShortFileGivesFalseAndStaysAFullOneGivesTrueAndGoes) {
    struct Case {
        int lines;
        bool complete;
    };
    // 32 and 33 lines stand on either side of the limit; with 34 or 50 the surplus lines are
    // ignored and the file still goes.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{32, false}, Case{33, true},
                         Case{34, true}, Case{50, true}}) {
        fake.files.Put(kPath, FileOfLines(c.lines));
        horvil::Run after(fake.pc());
        EXPECT_EQ(Read(after) == TransferRead::whole, c.complete) << c.lines << " lines";
        EXPECT_EQ(fake.files.Exists(kPath), !c.complete) << c.lines << " lines";
        if (c.lines >= 1) {
            // The items of a short file are put into the record as well, so notWhole does not mean
            // that the record is unchanged.
            EXPECT_EQ(after.record.Value(1), "line 1") << c.lines << " lines";
        }
        if (c.lines >= 33) {
            EXPECT_EQ(after.record.Value(33), "line 33") << c.lines << " lines";
        }
        // The file must be closed after a short read as well as after a whole one.
        EXPECT_EQ(fake.files.openHandles(), 0u);
    }
}

TEST_F(TransferFile, AFailedWriteIsTheResultAndLeavesTheOldFileWhole) {
    // A failing close is among the cases because a file opened for replacement takes the old one's
    // place at the close.
    for (const FileOperation failing :
         {FileOperation::open, FileOperation::write, FileOperation::close}) {
        SCOPED_TRACE(static_cast<int>(failing));
        fake.files.Put(kPath, FileOfLines(33));
        run.record.ReplaceValue(field::initField, "New Test");
        fake.files.FailNext(failing, platform::FileError::diskFull);
        const platform::TextStatus written = WriteTransferFile(run, kPath);
        ASSERT_FALSE(written.ok());
        // The message has to name both the path and the cause, which is all the operator gets to
        // see of the failure.
        EXPECT_NE(written.error().text().find(kPath), std::string::npos) << written.error().text();
        EXPECT_NE(written.error().text().find("Insufficient disk space"), std::string::npos);
        EXPECT_EQ(fake.files.Content(kPath), FileOfLines(33));
    }
}

TEST_F(TransferFile, AWholeRecordWhoseFileCannotBeDeletedIsAnError) {
    fake.files.Put(kPath, FileOfLines(33));
    fake.files.FailNext(FileOperation::remove, platform::FileError::accessDenied);
    // Called directly, because the Read helper would report the expected error as a test failure.
    const auto read = ReadTransferFile(run, kPath);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text(), std::string("cannot delete ") + kPath + " (Access denied)");
    // The values were read; the file that stays would be read again.
    EXPECT_EQ(run.record.Value(33), "line 33");
    EXPECT_TRUE(fake.files.Exists(kPath));
    EXPECT_EQ(fake.files.openHandles(), 0u);
}

TEST_F(TransferFile, NoFileGivesFalseAndLeavesTheRecord) {
    run.record.ReplaceValue(field::initField, "kept");
    EXPECT_EQ(Read(run), TransferRead::notWhole);
    EXPECT_EQ(run.record.Value(field::initField), "kept");
}

TEST_F(TransferFile, ReadsItemsAsQuotedOrUnquotedTextUpToACommaOrTheLineEnd) {
    // Two items on the first line; an unquoted item loses its outer blanks;
    // text after a closing quote is dropped; LF alone ends a line too.
    std::string content = "\"one\",\"two, three\"\r\n  four  \r\n\"five\" tail\n\r\n";
    // Five items stand in the text above, and these 28 lines for items 6 to 33 bring it to exactly
    // 33.
    for (int i = 6; i <= 33; ++i) {
        content += "\"\"\r\n";
    }
    fake.files.Put(kPath, content);
    ASSERT_EQ(Read(run), TransferRead::whole);
    EXPECT_EQ(run.record.Value(1), "one");
    EXPECT_EQ(run.record.Value(2), "two, three");
    EXPECT_EQ(run.record.Value(3), "four");
    EXPECT_EQ(run.record.Value(4), "five");
    // The blank line counts as an empty item. Were it skipped, the file would hold 32 items and
    // not be whole.
    EXPECT_EQ(run.record.Value(5), "");
}

}  // namespace
}  // namespace horvil
