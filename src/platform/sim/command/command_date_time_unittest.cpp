/*
 * Checks the two parsers with tables of text, and the two commands from key press to DOS call over
 * fakes. A command test queues the operator's keys, runs the command until it returns, then
 * compares the screen transcript, the recorded interrupts and the fake DOS clock. The keys have to
 * be queued before the call, because the command reads them all before it comes back.
 */
#include "platform/sim/command/command_date_time.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_gate.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/queued_keyboard.h"
#include "testing/fakes/recording_interrupts.h"

namespace horvil::sim {
namespace {

using horvil::testing::FakeGate;
using horvil::testing::FakeScreen;
using horvil::testing::KeyboardExhausted;
using horvil::testing::QueuedKeyboard;
using horvil::testing::RecordingInterrupts;

// Literals of their own: if the command called another function number, CallsOf would find nothing
// here.
constexpr std::uint8_t kSetDate = 0x2B;
constexpr std::uint8_t kSetTime = 0x2D;

TEST(ParseTypedDateTest, ReadsMonthDayYear) {
    struct Case {
        const char* text;
        std::optional<DosDate> date;
    };
    // The rows with a date cover the separators, the year lengths and the century edge between 79
    // and 80. The others fail on a month or day out of range, a three-digit year, a wrong number
    // of parts, an empty part, a letter "o" among the digits or a separator that dates do not
    // take.
    const Case cases[] = {
        {"03-12-99", DosDate{1999, 3, 12}},
        {"3/12/1999", DosDate{1999, 3, 12}},
        {"12.31.00", DosDate{2000, 12, 31}},
        {"2-29-2000", DosDate{2000, 2, 29}},
        {"1-1-80", DosDate{1980, 1, 1}},
        {"1-1-79", DosDate{2079, 1, 1}},
        {"1-1-5", DosDate{2005, 1, 1}},
        {"  01-04-1980  ", DosDate{1980, 1, 4}},
        {"13-01-99", std::nullopt},
        {"00-10-99", std::nullopt},
        {"10-00-99", std::nullopt},
        {"10-32-99", std::nullopt},
        {"10-10-199", std::nullopt},
        {"10-10", std::nullopt},
        {"10-10-99-1", std::nullopt},
        {"10--99", std::nullopt},
        {"1o-10-99", std::nullopt},
        {"10:10:99", std::nullopt},
        {"", std::nullopt},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed text tells which row it
    // was.
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTypedDate(c.text), c.date) << c.text;
    }
}

TEST(ParseTypedTimeTest, ReadsHoursMinutesSecondsHundredths) {
    struct Case {
        const char* text;
        std::optional<DosTime> time;
    };
    // "13:00p" and "0:10a" fail although 13:00 and 0:10 are good 24-hour times, because a closing
    // letter limits the hour to 1 through 12. "100" fails on its length before its value is looked
    // at.
    const Case cases[] = {
        {"10:20:30.45", DosTime{10, 20, 30, 45}},
        {"23:59:55", DosTime{23, 59, 55, 0}},
        {"7", DosTime{7, 0, 0, 0}},
        {"7:5", DosTime{7, 5, 0, 0}},
        {"0.0.0.0", DosTime{0, 0, 0, 0}},
        {"12:00a", DosTime{0, 0, 0, 0}},
        {"12:30p", DosTime{12, 30, 0, 0}},
        {"1:15 P", DosTime{13, 15, 0, 0}},
        {"24:00", std::nullopt},
        {"10:60", std::nullopt},
        {"10:10:60", std::nullopt},
        {"13:00p", std::nullopt},
        {"0:10a", std::nullopt},
        {"10:20:30.45.1", std::nullopt},
        {"100", std::nullopt},
        {"10-20", std::nullopt},
        {"10::20", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTypedTime(c.text), c.time) << c.text;
    }
}

// GoogleTest builds a new fixture for each test, so a clock set by one test does not reach the
// next.
class DateTimeCommandTest : public ::testing::Test {
protected:
    // DOS's clock at 1999-03-12 10:20:30.45, a Friday.
    DateTimeCommandTest() { interrupts.dos = {1999, 3, 12, 10, 20, 30, 45}; }
    int Date(std::string_view arguments = "") {
        return RunDateCommand(interrupts, keyboard, screen, arguments);
    }
    int Time(std::string_view arguments = "") {
        return RunTimeCommand(interrupts, keyboard, screen, arguments);
    }

    // Must stay the first member: the fakes below are built from it, and members are initialised
    // in the order they are declared.
    FakeGate gate;
    RecordingInterrupts interrupts{gate.gate};
    QueuedKeyboard keyboard{gate.gate};
    FakeScreen screen{gate.gate};
};

TEST_F(DateTimeCommandTest, TypedDateSetsDos) {
    keyboard.PushText("12-31-99\r");
    EXPECT_EQ(Date(), 0);
    EXPECT_EQ(screen.transcript(),
              "Current date is Fri 03-12-1999\nEnter new date (mm-dd-yy): 12-31-99\n");
    // The call that fetched the current date has another function number and is not counted.
    const auto sets = interrupts.CallsOf(platform::kDosInterrupt, kSetDate);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].cx, 1999);
    EXPECT_EQ(sets[0].dx, 0x0C1F);  // DH month 12, DL day 31
    EXPECT_EQ(keyboard.left(), 0u);
}

TEST_F(DateTimeCommandTest, EnterAloneKeepsTheDate) {
    keyboard.PushText("\r");
    EXPECT_EQ(Date(), 0);
    // An empty line returns before anything is parsed, so the old date is not even set again.
    EXPECT_TRUE(interrupts.CallsOf(platform::kDosInterrupt, kSetDate).empty());
    EXPECT_EQ(interrupts.dos.year, 1999);
    EXPECT_EQ(screen.transcript(), "Current date is Fri 03-12-1999\nEnter new date (mm-dd-yy): \n");
}

TEST_F(DateTimeCommandTest, InvalidDateAsksAgain) {
    // Unreadable, then a date DOS refuses (no February 30), then a good one.
    keyboard.PushText("13-01-99\r02-30-00\r2-29-2000\r");
    EXPECT_EQ(Date(), 0);
    EXPECT_EQ(screen.transcript(),
              "Current date is Fri 03-12-1999\n"
              "Enter new date (mm-dd-yy): 13-01-99\nInvalid date\n"
              "Enter new date (mm-dd-yy): 02-30-00\nInvalid date\n"
              "Enter new date (mm-dd-yy): 2-29-2000\n");
    const auto sets = interrupts.CallsOf(platform::kDosInterrupt, kSetDate);
    ASSERT_EQ(sets.size(), 2u);  // the unreadable one never reaches DOS
    // The first call is February 30 (0x1E), which the fake DOS refuses. The second is February 29
    // (0x1D), which exists because 2000 is a leap year.
    EXPECT_EQ(sets[0].cx, 2000);
    EXPECT_EQ(sets[0].dx, 0x021E);
    EXPECT_EQ(sets[1].dx, 0x021D);
    EXPECT_EQ(interrupts.dos.year, 2000);
    EXPECT_EQ(interrupts.dos.month, 2);
    EXPECT_EQ(interrupts.dos.day, 29);
}

TEST_F(DateTimeCommandTest, BackspaceTakesATypedCharacterBack) {
    // The backspace removes the "x", so the line handed over at Enter is "12-31-99".
    keyboard.PushText("12-3x\b1-99\r");
    EXPECT_EQ(Date(), 0);
    ASSERT_EQ(interrupts.CallsOf(platform::kDosInterrupt, kSetDate).size(), 1u);
    EXPECT_EQ(interrupts.dos.day, 31);
    // The question is the second line printed, after the current date. The 35 characters compared
    // are 27 of the question and 8 typed.
    const std::string row = screen.buffer().RowText(2);
    EXPECT_EQ(row.substr(0, 35), "Enter new date (mm-dd-yy): 12-31-99");
    EXPECT_EQ(row.find('x'), std::string::npos);
}

TEST_F(DateTimeCommandTest, DateOnTheCommandLineIsSetWithoutAsking) {
    EXPECT_EQ(Date("01-04-1980"), 0);
    EXPECT_EQ(screen.transcript(), "");
    EXPECT_EQ(interrupts.dos.year, 1980);
    // Needed for the next call only: a refused argument leads to the question, and this Enter ends
    // it.
    keyboard.PushText("\r");
    // Four-digit years are taken as typed, so this one passes the parser and the refusal comes
    // from DOS.
    EXPECT_EQ(Date("1-1-1979"), 0);  // DOS refuses years before 1980
    EXPECT_EQ(screen.transcript(), "Invalid date\nEnter new date (mm-dd-yy): \n");
    EXPECT_EQ(interrupts.dos.year, 1980);
}

TEST_F(DateTimeCommandTest, ShowsTheWeekdayDosGives) {
    interrupts.dos.year = 2000;
    interrupts.dos.month = 1;
    interrupts.dos.day = 2;
    keyboard.PushText("\r");
    Date();
    // The first 31 characters are the date line with its line end, which leaves the question out.
    EXPECT_EQ(screen.transcript().substr(0, 31), "Current date is Sun 01-02-2000\n");
}

// Hundredths that are not typed go to DOS as 0; the 45 the clock stood at is not kept.
TEST_F(DateTimeCommandTest, TypedTimeSetsDos) {
    keyboard.PushText("23:59:55\r");
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(screen.transcript(), "Current time is 10:20:30.45\nEnter new time: 23:59:55\n");
    const auto sets = interrupts.CallsOf(platform::kDosInterrupt, kSetTime);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].cx, 0x173B);  // CH 23, CL 59
    EXPECT_EQ(sets[0].dx, 0x3700);  // DH 55, DL 0
}

TEST_F(DateTimeCommandTest, TimeBeforeTenShowsABlankForTheTensDigit) {
    interrupts.dos.hours = 9;
    interrupts.dos.minutes = 5;
    interrupts.dos.seconds = 7;
    interrupts.dos.hundredths = 3;
    keyboard.PushText("\r");
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(screen.transcript(), "Current time is  9:05:07.03\nEnter new time: \n");
    EXPECT_TRUE(interrupts.CallsOf(platform::kDosInterrupt, kSetTime).empty());
}

TEST_F(DateTimeCommandTest, InvalidTimeAsksAgain) {
    keyboard.PushText("25:00\r8:15\r");
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(screen.transcript(),
              "Current time is 10:20:30.45\n"
              "Enter new time: 25:00\nInvalid time\n"
              "Enter new time: 8:15\n");
    EXPECT_EQ(interrupts.dos.hours, 8);
    EXPECT_EQ(interrupts.dos.minutes, 15);
    // The clock stood at 30 seconds: "8:15" sets the missing part to zero.
    EXPECT_EQ(interrupts.dos.seconds, 0);
}

// Had Escape kept the text, the line would read "99:9911:12", which is refused, and the next
// question would find no keys left.
TEST_F(DateTimeCommandTest, EscapeDropsTheTypedLine) {
    keyboard.PushText("99:99");
    keyboard.Push({platform::ascii::escape, 0x01});
    keyboard.Push({0, platform::scan::f1});  // extended keys are ignored
    keyboard.PushText("11:12\r");
    EXPECT_EQ(Time(), 0);
    EXPECT_EQ(interrupts.dos.hours, 11);
    EXPECT_EQ(interrupts.dos.minutes, 12);
    EXPECT_EQ(screen.transcript(), "Current time is 10:20:30.45\nEnter new time: 99:99\\\n11:12\n");
}

TEST_F(DateTimeCommandTest, WaitsForTheOperator) {
    // Without Enter the command does not come back.
    keyboard.PushText("12-31-99");
    // The empty queue throws where a real keyboard would go on waiting. The text is a complete
    // date, yet nothing is set, since only Enter hands the line over.
    EXPECT_THROW(Date(), KeyboardExhausted);
    EXPECT_TRUE(interrupts.CallsOf(platform::kDosInterrupt, kSetDate).empty());
}

}  // namespace
}  // namespace horvil::sim
