/*
 * Runs AnnounceStep and TraceValue on a fake machine and checks what the operator would see, hear
 * and answer, and what reaches the log and the record. The fixture switches logging on and opens
 * the log, so its tests can compare whole log lines against a preset chip clock. Keys are queued
 * with a delay, so that they arrive while a step is waiting rather than before it. A parameterized
 * suite goes through the modes and options that decide whether a step waits.
 */
#include "run/announce_step.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::CallKind;
using testing::FakePc;
using testing::Note;
namespace ascii = platform::ascii;
namespace scan = platform::scan;

constexpr const char* kLogPath = "C:\\Y2K\\Horvil.Log";
// Both prompt texts are padded to 34 characters, the width PromptText cuts out of the row, so they
// can be compared whole.
constexpr const char* kPressAnyKey = "    Press Any Key To Continue     ";
constexpr const char* kWait = "               Wait               ";
// The single note expected of a step that shows its prompts, although two prompt boxes are drawn
// one after the other.
const Note kAttentionTone{600, 1};

// A run on a machine whose chip reads 1999-03-12 10:20:30, with its log open.
struct AnnouncerFixture : ::testing::Test {
    AnnouncerFixture() {
        fake.files.AddDirectory("C:\\Y2K");
        // The arguments run from the century down to the seconds. The century is a value of its
        // own, so a test can change 1999 to 2099 by passing 20 for 19.
        fake.SetCmosClock(19, 99, 3, 12, 10, 20, 30);
        run.options.logAll = true;
        // A constructor cannot hold an ASSERT, which returns from the function, so a log that
        // fails to open is reported with EXPECT.
        EXPECT_TRUE(run.log.Open(fake.files, kLogPath).ok());
    }

    std::string PromptText() const { return fake.screen.RowBytes(22).substr(23, 34); }
    std::string Log() const { return fake.files.Content(kLogPath); }

    FakePc fake;
    horvil::Run run{fake.pc()};
};

TEST_F(AnnouncerFixture, StepIsShownAndLoggedWithTheChipsDateAndTime) {
    EXPECT_EQ(AnnounceStep(run, step::progress, "Checking for transient report"), "");
    EXPECT_EQ(fake.screen.RowBytes(20).substr(14, 29), "Checking for transient report");
    EXPECT_EQ(Log(), "1999-03-12 / 10:20:30 / Checking for transient report\r\n");
    // The message goes to no field.
    for (int number = 1; number <= field::count; ++number) {
        EXPECT_EQ(run.record.Value(number), "") << number;
    }
}

TEST_F(AnnouncerFixture, LogLinesCarryTheChipsMomentAsItIsWhenWritten) {
    AnnounceStep(run, step::note, "Ready to do the century setting tests");
    // The log line quotes the label from the record, so it has to be set before the value is
    // traced.
    run.record.SetLabel(field::firstTest, "Test #1");
    fake.SetCmosClock(20, 99, 3, 12, 10, 25, 40);  // the century test set the century to 20
    TraceValue(run, field::firstTest, "Pass #1");
    fake.SetCmosClock(19, 99, 12, 31, 23, 59, 58);
    AnnounceStep(run, step::progress, "Waiting for the rollover");
    EXPECT_EQ(Log(),
              "1999-03-12 / 10:20:30 / Ready to do the century setting tests\r\n"
              "2099-03-12 / 10:25:40 / The value of Test #1 = Pass #1\r\n"
              "1999-12-31 / 23:59:58 / Waiting for the rollover\r\n");
    EXPECT_EQ(run.record.Value(field::firstTest), "Pass #1");
}

TEST_F(AnnouncerFixture, ValueOfAFieldIsKeptFromTheFirstCallButEveryCallIsLogged) {
    run.record.SetLabel(20, "Test #5");
    TraceValue(run, 20, "Fail #5");
    TraceValue(run, 20, "Pass #5");
    TraceValue(run, 0, "Collect machine info from operator");
    // A value is filed just while its field is empty, so the first outcome stands and the later
    // "Pass #5" shows in the log alone.
    EXPECT_EQ(run.record.Value(20), "Fail #5");
    EXPECT_EQ(Log(),
              "1999-03-12 / 10:20:30 / The value of Test #5 = Fail #5\r\n"
              "1999-03-12 / 10:20:30 / The value of Test #5 = Pass #5\r\n"
              "1999-03-12 / 10:20:30 / Collect machine info from operator\r\n");
}

// Builds its own machine, because the fixture would already have switched option L on and made the
// log file.
TEST(Announcer, WithoutOptionLNothingIsWrittenAndNoLogIsMade) {
    FakePc fake;
    fake.files.AddDirectory("C:\\Y2K");
    horvil::Run run(fake.pc());
    run.record.SetLabel(20, "Test #5");
    TraceValue(run, 20, "Fail #5");
    AnnounceStep(run, step::progress, "Checking for transient report");
    EXPECT_EQ(run.record.Value(20), "Fail #5");
    EXPECT_TRUE(fake.files.Paths().empty());

    // Even a log that is open stays untouched without L.
    ASSERT_TRUE(run.log.Open(fake.files, kLogPath));
    TraceValue(run, 20, "Pass #5");
    AnnounceStep(run, step::note, "Checking for previous failed runs");
    EXPECT_EQ(fake.files.Content(kLogPath), "");
    EXPECT_EQ(run.record.Value(20), "Fail #5");
}

// Which steps wait, and what they answer; the key, when one is read, is F1
// pressed while the step waits.
struct WaitCase {
    const char* name;
    int mode;
    bool optionW;
    bool optionQ;
    bool optionZ;
    // Kept apart from showsPrompts: under Q or Z a question shows both prompt boxes and yet reads
    // no key.
    bool readsKey;
    bool showsPrompts;
    std::string answer;
};

class StepWaits : public AnnouncerFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(StepWaits, ByModeAndOptions) {
    const WaitCase& c = GetParam();
    run.options.waitEveryMessage = c.optionW;
    run.options.quickMode = c.optionQ;
    run.options.zoomMode = c.optionZ;
    // The delay matters: a key already in the buffer when the wait begins is discarded, and the
    // step would go on waiting.
    fake.keyboard.PushExtended(scan::f1, 3);
    fake.keyboard.emptyPollLimit = 1000;

    EXPECT_EQ(AnnounceStep(run, c.mode, "A step"), c.answer);

    // One key still pending means that F1 was left in the queue; the poll count shows that the
    // keyboard was not even looked at.
    EXPECT_EQ(fake.keyboard.pending(), c.readsKey ? 0u : 1u);
    EXPECT_EQ(fake.keyboard.polls() > 0, c.readsKey);
    if (c.showsPrompts) {
        EXPECT_EQ(PromptText(), kWait);
        EXPECT_EQ(fake.speaker.notes(), std::vector<Note>{kAttentionTone});
    } else {
        EXPECT_EQ(PromptText(), std::string(34, ' '));
        EXPECT_TRUE(fake.speaker.notes().empty());
    }
    // The log line is the same in every case, since neither the prompts nor the key are logged.
    EXPECT_EQ(Log(), "1999-03-12 / 10:20:30 / A step\r\n");
}

// A note returns its empty answer before option Z is considered, so under W and Z it shows the
// prompts but does not answer with the blank a question gets. With Q and Z together the blank of Z
// wins over the empty answer of Q.
INSTANTIATE_TEST_SUITE_P(
    Announcer, StepWaits,
    ::testing::Values(
        WaitCase{"NoteGoesOn", 1, false, false, false, false, false, ""},
        WaitCase{"NoteUnderWWaitsAndAnswersNothing", 1, true, false, false, true, true, ""},
        WaitCase{"ProgressNeverWaits", 3, false, false, false, false, false, ""},
        WaitCase{"ProgressNeverWaitsEvenUnderW", 3, true, false, false, false, false, ""},
        WaitCase{"QuestionAnswersTheKey", 2, false, false, false, true, true, "03B"},
        WaitCase{"QuestionUnderQReadsNoKey", 2, false, true, false, false, true, ""},
        WaitCase{"QuestionUnderZAnswersABlank", 2, false, false, true, false, true, " "},
        WaitCase{"QuestionUnderQAndZAnswersABlank", 2, true, true, true, false, true, " "},
        WaitCase{"NoteUnderWAndZDoesNotWait", 1, true, false, true, false, true, ""}),
    [](const ::testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.name); });

TEST_F(AnnouncerFixture, QuestionAnswersEscapeAndIgnoresAKeyPressedBeforeIt) {
    fake.keyboard.PushCharacter('n');  // in the buffer before the step
    fake.keyboard.PushCharacter(static_cast<char>(ascii::escape), 5);
    // An ordinary key answers with its character code in hexadecimal, 1B for Escape and 79 for y.
    // An extended key has a 0 before its scan code, so F1 gives 03B.
    EXPECT_EQ(AnnounceStep(run, step::question, "Ready to test for CMOS repair on reboot"), "1B");
    fake.keyboard.PushExtended(scan::f1, 2);
    EXPECT_EQ(AnnounceStep(run, step::question, "Press F1 for menu"), "03B");
    fake.keyboard.PushCharacter('y', 2);
    EXPECT_EQ(AnnounceStep(run, step::question, "Any key"), "79");
}

TEST_F(AnnouncerFixture, QuestionUnderZShowsBothPromptsInTurn) {
    run.options.zoomMode = true;
    // Every screen call costs a second of real time; the tick it delivers
    // notes the prompt text as it stands before that call.
    std::vector<std::string> promptsSeen;
    // Without a cost no time would pass between the two prompts, and no tick would see the first
    // before the second covers it.
    fake.time.SetCost(CallKind::screenWrite, std::chrono::seconds(1));
    fake.ticks.Register(
        [&] {
            const std::string text = PromptText();
            if (promptsSeen.empty() || promptsSeen.back() != text) {
                promptsSeen.push_back(text);
            }
        },
        fake.time.Elapsed());
    EXPECT_EQ(AnnounceStep(run, step::question, "Can't find mapped drive.  Escape to abort or ..."),
              " ");
    // The handler refers to local variables, so it must be gone before they are.
    fake.ticks.Unregister();
    // No tick follows the last screen write, so the final prompt is noted by hand.
    promptsSeen.push_back(PromptText());
    std::vector<std::string> texts;
    for (const std::string& text : promptsSeen) {
        // Drops the blank row and texts seen half drawn.
        if (text == kPressAnyKey || text == kWait) {
            texts.push_back(text);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{kPressAnyKey, kWait}));
    EXPECT_EQ(fake.keyboard.polls(), 0);
}

TEST_F(AnnouncerFixture, PromptAfterAnOutcomeToneStaysSilentOnce) {
    // The flag silences the next prompt and is cleared by it, so the second question sounds its
    // tone again.
    run.status.outcomeRecorded = true;
    fake.keyboard.PushCharacter('a', 1);
    AnnounceStep(run, step::question, "First");
    EXPECT_FALSE(run.status.outcomeRecorded);
    EXPECT_TRUE(fake.speaker.notes().empty());
    fake.keyboard.PushCharacter('a', 1);
    AnnounceStep(run, step::question, "Second");
    EXPECT_EQ(fake.speaker.notes(), std::vector<Note>{kAttentionTone});
}

TEST_F(AnnouncerFixture, WaitOverTheGridShowsTheActualTimeStamp) {
    run.status.gridShown = true;
    // The stamp runs from seconds up to century, so this is 1999-12-31 23:59:50. It differs from
    // the chip's date, which shows that the text on the grid comes from actualTime.
    run.actualTime = ClockStamp{50, 59, 23, 31, 12, 99, 19};
    fake.keyboard.PushCharacter('a', 3);
    AnnounceStep(run, step::question, "A question");
    EXPECT_EQ(fake.screen.RowBytes(14).substr(17, 10), "1999-12-31");
    EXPECT_EQ(fake.screen.RowBytes(14).substr(39, 8), "23:59:50");
}

}  // namespace
}  // namespace horvil
