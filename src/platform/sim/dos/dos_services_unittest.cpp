/*
 * Runs the INT 21h services and the DOS clock together on a fake BIOS. A test sets the fake's
 * ticks and real-time clock, starts or resumes DOS, makes INT 21h calls, and then checks the
 * returned registers, the fake's state and the order of the BIOS calls made. The fixture owns all
 * three parts, and DOS reaches the fake through the handler function alone. The record of calls
 * grows until a test takes it, so tests empty it before the step they want to look at.
 */
#include "platform/sim/dos/dos_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/dos/dos_clock.h"

namespace horvil::sim {
namespace {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;

// Ticks in a day, 1573040; the fake wraps its count here.
constexpr std::uint32_t kDay = 0x1800B0;
constexpr std::uint16_t kDosDay19991231 = 7304;

// A BIOS clock that the test drives: a tick count with a midnight counter,
// the real-time clock's date and time registers, and a record of every call.
class FakeBios {
public:
    std::uint32_t ticks = 0;
    std::uint8_t midnights = 0;
    // The clock registers hold packed BCD: hours and minutes in CX, seconds in the high byte of DX
    // and the daylight-saving flag in the low byte. The start values are 12:00:00 on 1999-03-12.
    std::uint16_t rtcTimeCx = 0x1200;
    std::uint16_t rtcTimeDx = 0x0000;
    std::uint16_t rtcDateCx = 0x1999;
    std::uint16_t rtcDateDx = 0x0312;
    // Makes the date read return with carry set.
    bool dateFails = false;
    std::vector<Registers> calls;

    // Answers one INT 1Ah call from the fields above. Only the functions the DOS clock needs are
    // modelled; others are recorded and return with carry clear.
    Registers Call(const Registers& in) {
        // Recorded before anything is changed, so a test sees the registers exactly as DOS sent
        // them.
        calls.push_back(in);
        Registers out = in;
        // Cleared for every call, so a carry in the answer can come only from the failing date
        // read below.
        out.flags &= static_cast<std::uint16_t>(~platform::kCarryFlag);
        switch (HighByte(in.ax)) {
            case kBiosReadTicks:
                out.cx = static_cast<std::uint16_t>(ticks >> 16);
                out.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
                out.ax = midnights;
                // Reading hands the midnight count over once. If DOS drops the value it got, those
                // midnights are lost to its date.
                midnights = 0;
                break;
            case kBiosSetTicks:
                ticks = (static_cast<std::uint32_t>(in.cx) << 16) | in.dx;
                // Setting the ticks also discards pending midnights, so DOS has to read the count
                // before it sets a time.
                midnights = 0;
                break;
            case kBiosSetRtcTime:
                rtcTimeCx = in.cx;
                rtcTimeDx = in.dx;
                break;
            case kBiosReadRtcDate:
                out.cx = rtcDateCx;
                out.dx = rtcDateDx;
                // The date registers are filled in even on failure, so a test can pair a good date
                // with carry and show that the carry alone makes DOS refuse it.
                if (dateFails) {
                    out.flags |= platform::kCarryFlag;
                }
                break;
            case kBiosSetRtcDate:
                rtcDateCx = in.cx;
                rtcDateDx = in.dx;
                break;
            default:
                break;
        }
        return out;
    }

    // Time passing: the tick count wraps at midnight and counts the midnight.
    void PassTicks(std::uint32_t count) {
        ticks += count;
        // A loop and not a single test, because one step may span several days: from 91 ticks
        // before midnight, 91 ticks plus a day leave the count at 0 with two midnights.
        while (ticks >= kDay) {
            ticks -= kDay;
            ++midnights;
        }
    }

    BiosClockCall Handler() {
        // The handler keeps a pointer to this object, which must neither move nor go away while a
        // clock uses it.
        return [this](const Registers& in) { return Call(in); };
    }

    // The BIOS functions called since the last look, in order.
    std::vector<std::uint8_t> TakeFunctions() {
        std::vector<std::uint8_t> functions;
        for (const Registers& r : calls) {
            functions.push_back(HighByte(r.ax));
        }
        // Emptying the record means LastCall finds nothing from before this point, so a test that
        // needs both has to use LastCall first.
        calls.clear();
        return functions;
    }
    // The last call of one function.
    Registers LastCall(std::uint8_t function) const {
        // Searched from the end, so the newest call wins when a function was called more than
        // once.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (HighByte(it->ax) == function) {
                return *it;
            }
        }
        // Marks the test as failed but lets it run on with default registers.
        ADD_FAILURE() << "BIOS function " << int{function} << " not called";
        return {};
    }
};

// DOS running on the fake BIOS, reached through its INT 21h entry.
class DosFixture : public ::testing::Test {
protected:
    // May be called again within a test: both objects are replaced, while the fake BIOS keeps its
    // state, as a real clock does across a restart.
    void StartDos(DosClockSettings settings = {}, DosVersion version = {}) {
        // The clock has to be in place first, because the services take a reference to it.
        clock_.emplace(DosClock::Start(bios.Handler(), settings));
        dos_.emplace(
            *clock_, [this] { return currentDrive; }, version);
    }
    void ResumeDos(std::uint16_t dayCount, DosClockSettings settings = {}) {
        // Skips the start sequence: the date continues from the given day count and the real-time
        // clock is not consulted.
        clock_.emplace(bios.Handler(), settings, DosClockState{dayCount});
        dos_.emplace(
            *clock_, [this] { return currentDrive; }, DosVersion{});
    }

    Registers Int21(std::uint8_t function, std::uint16_t cx = 0, std::uint16_t dx = 0,
                    std::uint8_t al = 0) {
        Registers in;
        in.ax = MakeWord(function, al);
        in.cx = cx;
        in.dx = dx;
        return dos_->Call(in);
    }
    std::string DateText() {
        // Reading the date makes a BIOS call of its own, which adds to the record and takes any
        // pending midnight.
        const Registers r = Int21(kDosGetDate);
        return std::to_string(r.cx) + "-" + Two(HighByte(r.dx)) + "-" + Two(LowByte(r.dx));
    }
    std::string TimeText() {
        const Registers r = Int21(kDosGetTime);
        return Two(HighByte(r.cx)) + ":" + Two(LowByte(r.cx)) + ":" + Two(HighByte(r.dx)) + "." +
               Two(LowByte(r.dx));
    }
    std::uint8_t SetDate(int year, int month, int day) {
        return LowByte(
            Int21(kDosSetDate, static_cast<std::uint16_t>(year),
                  MakeWord(static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)))
                .ax);
    }
    std::uint8_t SetTime(int hours, int minutes, int seconds, int hundredths) {
        return LowByte(
            Int21(
                kDosSetTime,
                MakeWord(static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes)),
                MakeWord(static_cast<std::uint8_t>(seconds), static_cast<std::uint8_t>(hundredths)))
                .ax);
    }
    // DOS started on 1999-03-12 at 01:00:00, the clock at 12:34:56 with
    // daylight saving; the BIOS calls of the start are forgotten.
    void StartDosOnAKnownMachine() {
        bios.rtcDateCx = 0x1999;
        bios.rtcDateDx = 0x0312;
        bios.rtcTimeCx = 0x1234;
        // 56 seconds, daylight-saving flag 1. The clock's 12:34:56 differs from the DOS time of
        // 01:00:00 on purpose, so an unwanted write to the clock would be visible.
        bios.rtcTimeDx = 0x5601;
        bios.ticks = 0x10007;  // 01:00:00
        StartDos();
        bios.TakeFunctions();
    }
    // After a refused set: no BIOS call was made, and no clock moved.
    void ExpectNothingChanged(const std::string& what) {
        // Must come first: the date and time reads at the end call the BIOS themselves.
        EXPECT_TRUE(bios.TakeFunctions().empty()) << what;
        EXPECT_EQ(bios.ticks, 0x10007U) << what;
        EXPECT_EQ(bios.rtcDateCx, 0x1999) << what;
        EXPECT_EQ(bios.rtcDateDx, 0x0312) << what;
        EXPECT_EQ(bios.rtcTimeCx, 0x1234) << what;
        EXPECT_EQ(bios.rtcTimeDx, 0x5601) << what;
        EXPECT_EQ(DateText(), "1999-03-12") << what;
        EXPECT_EQ(TimeText(), "01:00:00.00") << what;
    }
    Registers CallDos(const Registers& in) { return dos_->Call(in); }
    DosClockState State() const { return clock_->State(); }
    static std::string Two(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

    // Declared before the clock and the services, so it is destroyed after them and the handler's
    // pointer stays valid for as long as they exist.
    FakeBios bios;
    char currentDrive = 'C';

private:
    // Order matters here too: the services refer to the clock and are destroyed before it. Both
    // are optional because they do not exist until a test starts DOS.
    std::optional<DosClock> clock_;
    std::optional<DosServices> dos_;
};

// Lets a list stand inside EXPECT_EQ: the macro would split a bare braced list at its commas, and
// the call's parentheses prevent that.
std::vector<std::uint8_t> Functions(std::initializer_list<std::uint8_t> list) {
    return list;
}

TEST_F(DosFixture, StartTakesTheClockDateAfterDiscardingAPendingMidnight) {
    bios.rtcDateCx = 0x1999;
    bios.rtcDateDx = 0x1231;
    // Were this midnight added instead of discarded, the date would read 2000-01-01.
    bios.midnights = 1;
    StartDos();
    EXPECT_EQ(bios.TakeFunctions(), Functions({kBiosReadTicks, kBiosReadRtcDate}));
    EXPECT_EQ(DateText(), "1999-12-31");
    EXPECT_EQ(State().dayCount, kDosDay19991231);
}

TEST_F(DosFixture, StartOnAClockDateDosCannotTakeIsJanuaryFourth1980) {
    struct Case {
        const char* what;
        std::uint16_t cx;
        std::uint16_t dx;
        bool fails;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"1900", 0x1900, 0x0101, false, "1980-01-04"},
        {"1999", 0x1999, 0x1231, false, "1999-12-31"},
        {"2000", 0x2000, 0x0101, false, "2000-01-01"},
        {"2100", 0x2100, 0x0101, false, "1980-01-04"},
        {"carry", 0x1999, 0x1231, true, "1980-01-04"},
    };
    // Each pass starts DOS afresh on the same fake, so all three date fields are set every time.
    for (const Case& c : cases) {
        bios.rtcDateCx = c.cx;
        bios.rtcDateDx = c.dx;
        bios.dateFails = c.fails;
        StartDos();
        EXPECT_EQ(DateText(), c.expected) << c.what;
    }
}

TEST_F(DosFixture, MidnightsUnseenByDosAreCountedAtItsNextCall) {
    struct Case {
        bool midnightThief;
        const char* dateAfterTwoMidnights;
    };
    // Both machines get the same two midnights from 1999-12-30; with the thief the date stays put
    // while the time of day still goes on.
    for (const Case c : {Case{false, "2000-01-01"}, Case{true, "1999-12-30"}}) {
        bios.rtcDateCx = 0x1999;
        bios.rtcDateDx = 0x1230;
        bios.ticks = kDay - 91;
        StartDos(DosClockSettings{.midnightThief = c.midnightThief});
        EXPECT_EQ(TimeText(), "23:59:55.00");
        bios.PassTicks(91 + kDay);  // two midnights, no DOS call between them
        EXPECT_EQ(DateText(), c.dateAfterTwoMidnights) << c.midnightThief;
        EXPECT_EQ(TimeText(), "00:00:00.00") << c.midnightThief;
        // A midnight seen first by a time call still moves the date.
        bios.PassTicks(kDay);
        // The result is not needed. The call empties the BIOS midnight count, so the time service
        // itself must carry the midnight into the day count, or the date read after it would miss
        // the day.
        TimeText();
        EXPECT_EQ(DateText(), c.midnightThief ? "1999-12-30" : "2000-01-02");
    }
}

TEST_F(DosFixture, TheDateCountsOnFromASavedDayCount) {
    ResumeDos(kDosDay19991231);
    // The last tick of the day, set directly, so no midnight is pending yet; the next tick wraps
    // the count and makes one.
    bios.ticks = kDay - 1;
    EXPECT_EQ(DateText(), "1999-12-31");
    bios.PassTicks(1);
    EXPECT_EQ(DateText(), "2000-01-01");
    EXPECT_EQ(State().dayCount, kDosDay19991231 + 1);
    EXPECT_EQ(LowByte(Int21(kDosGetDate).ax), 6);  // a Saturday
}

TEST_F(DosFixture, GetDateGivesTheWeekday) {
    struct Case {
        int year, month, day;
        std::uint8_t weekday;  // 0 Sunday
    };
    const std::vector<Case> cases = {
        {1980, 1, 1, 2}, {1999, 12, 31, 5}, {2000, 1, 1, 6}, {2000, 2, 29, 2}, {2000, 3, 1, 3}};
    StartDos();
    for (const Case& c : cases) {
        // ASSERT stops here on a refusal, since the date read next would belong to an earlier
        // case.
        ASSERT_EQ(SetDate(c.year, c.month, c.day), kDosSetAccepted);
        const Registers r = Int21(kDosGetDate);
        EXPECT_EQ(r.cx, c.year);
        EXPECT_EQ(r.dx,
                  MakeWord(static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day)));
        EXPECT_EQ(LowByte(r.ax), c.weekday) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(DosFixture, GetTimeFromTheTickCount) {
    struct Case {
        std::uint32_t ticks;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {0, "00:00:00.00"},
        {kDay - 91, "23:59:55.00"},  // 91 ticks, 5 seconds before midnight
        {0x10007, "01:00:00.00"},    // the ticks of one hour
        {kDay - 1, "23:59:59.95"},
    };
    StartDos();
    for (const Case& c : cases) {
        // Sets the count without passing time, so no midnight is counted between cases.
        bios.ticks = c.ticks;
        EXPECT_EQ(TimeText(), c.expected) << c.ticks;
    }
}

struct DateCase {
    int year, month, day;
    bool accepted;
};

TEST_F(DosFixture, SetDateAcceptsOnlyRealDatesFrom1980To2099) {
    // Covers both ends of the range, leap days (2000 has one, being divisible by 400), a 31st in a
    // 30-day month, and zero and too large values for month and day.
    const std::vector<DateCase> cases = {
        {1979, 12, 31, false}, {1980, 1, 1, true},   {2099, 12, 31, true},  {2100, 1, 1, false},
        {2000, 2, 29, true},   {1980, 2, 29, true},  {2096, 2, 29, true},   {1999, 2, 29, false},
        {2001, 2, 29, false},  {2000, 4, 31, false}, {2000, 4, 30, true},   {2000, 0, 1, false},
        {2000, 13, 1, false},  {2000, 1, 0, false},  {1999, 12, 32, false}, {2000, 2, 30, false},
    };
    for (const DateCase& c : cases) {
        // Restores the starting state, because an accepted date has changed the fake's clock and
        // the refusal check compares with fixed values.
        StartDosOnAKnownMachine();
        const std::uint8_t al = SetDate(c.year, c.month, c.day);
        const std::string what =
            std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
        if (c.accepted) {
            EXPECT_EQ(al, kDosSetAccepted) << what;
            // The ticks are read first, as they supply the time that goes into the clock ahead of
            // the date.
            EXPECT_EQ(bios.TakeFunctions(),
                      Functions({kBiosReadTicks, kBiosSetRtcTime, kBiosSetRtcDate}))
                << what;
            EXPECT_EQ(DateText(), std::to_string(c.year) + "-" + Two(c.month) + "-" + Two(c.day))
                << what;
        } else {
            EXPECT_EQ(al, kDosSetRefused) << what;
            ExpectNothingChanged(what);
        }
    }
}

TEST_F(DosFixture, ADosThatRejectsTheYear2000RefusesEveryLaterYear) {
    const std::vector<DateCase> cases = {
        {1999, 12, 31, true}, {1980, 1, 1, true}, {2000, 1, 1, false}, {2099, 12, 31, false}};
    for (const DateCase& c : cases) {
        StartDos(DosClockSettings{.rejectsYearsAfter1999 = true});
        // Read afresh in each pass, since DOS starts on whatever date the last accepted set left
        // in the clock: both refused cases start from 1980-01-01.
        const std::string before = DateText();
        const std::uint8_t al = SetDate(c.year, c.month, c.day);
        EXPECT_EQ(al, c.accepted ? kDosSetAccepted : kDosSetRefused) << c.year;
        if (!c.accepted) {
            EXPECT_EQ(DateText(), before) << c.year;
        }
    }
}

TEST_F(DosFixture, SetDateWritesTheClockTimeThenDateWithTheCenturyOfTheDayCount) {
    struct Case {
        int year, month, day;
        std::uint16_t cx, dx;
    };
    const std::vector<Case> cases = {
        {2000, 1, 1, 0x2000, 0x0101},  {1999, 12, 31, 0x1999, 0x1231},
        {1980, 1, 1, 0x1980, 0x0101},  {2099, 12, 31, 0x2099, 0x1231},
        {2000, 2, 29, 0x2000, 0x0229},
    };
    StartDos();
    for (const Case& c : cases) {
        // Fixes the time of day, so the clock time DOS sends is the same for every date.
        bios.ticks = 0x10007;     // 01:00:00
        bios.rtcTimeDx = 0x0001;  // daylight saving on
        bios.TakeFunctions();
        ASSERT_EQ(SetDate(c.year, c.month, c.day), kDosSetAccepted);
        // Both calls are fetched before TakeFunctions empties the record.
        const Registers time = bios.LastCall(kBiosSetRtcTime);
        const Registers date = bios.LastCall(kBiosSetRtcDate);
        EXPECT_EQ(bios.TakeFunctions(),
                  Functions({kBiosReadTicks, kBiosSetRtcTime, kBiosSetRtcDate}));
        // BCD for 01:00, the DOS time of day taken from the ticks.
        EXPECT_EQ(time.cx, 0x0100);
        EXPECT_EQ(time.dx, 0x0000);  // seconds 00, daylight-saving flag cleared
        EXPECT_EQ(date.cx, c.cx) << c.year;
        EXPECT_EQ(date.dx, c.dx) << c.year;
    }
}

struct TimeCase {
    int hours, minutes, seconds, hundredths;
    bool accepted;
};

TEST_F(DosFixture, SetTimeAcceptsOnlyValidTimes) {
    // The largest valid time, each field one past its limit, and 255, the largest value an hour
    // byte can hold.
    const std::vector<TimeCase> cases = {
        {0, 0, 0, 0, true},    {23, 59, 59, 99, true}, {24, 0, 0, 0, false},
        {23, 60, 0, 0, false}, {23, 59, 60, 0, false}, {12, 0, 0, 100, false},
        {255, 0, 0, 0, false},
    };
    for (const TimeCase& c : cases) {
        StartDosOnAKnownMachine();
        const std::uint8_t al = SetTime(c.hours, c.minutes, c.seconds, c.hundredths);
        const std::string what = std::to_string(c.hours) + ":" + std::to_string(c.minutes) + ":" +
                                 std::to_string(c.seconds) + "." + std::to_string(c.hundredths);
        if (c.accepted) {
            EXPECT_EQ(al, kDosSetAccepted) << what;
            // One call more than for a date: the new tick count is set between the two clock
            // writes. The read at the front picks up pending midnights before the set discards
            // them.
            EXPECT_EQ(bios.TakeFunctions(),
                      Functions({kBiosReadTicks, kBiosSetRtcTime, kBiosSetTicks, kBiosSetRtcDate}))
                << what;
        } else {
            EXPECT_EQ(al, kDosSetRefused) << what;
            ExpectNothingChanged(what);
        }
    }
}

TEST_F(DosFixture, SetTimeKeepsTheHundredthsAndWritesTheClock) {
    bios.rtcDateCx = 0x1999;
    bios.rtcDateDx = 0x0312;
    StartDos();
    bios.TakeFunctions();
    ASSERT_EQ(SetTime(23, 56, 55, 37), kDosSetAccepted);
    const Registers time = bios.LastCall(kBiosSetRtcTime);
    const Registers date = bios.LastCall(kBiosSetRtcDate);
    EXPECT_EQ(time.cx, 0x2356);
    // Seconds 55 in BCD with the flag byte 0. The hundredths have no place in these registers and
    // survive only in the tick count.
    EXPECT_EQ(time.dx, 0x5500);
    EXPECT_EQ(date.cx, 0x1999);
    EXPECT_EQ(date.dx, 0x0312);
    // 23:56:55.37 is 8621537 hundredths, x 59659 / 327680 = 1569678.6 ticks.
    EXPECT_EQ(bios.ticks, 1569678U);
    const Registers back = Int21(kDosGetTime);
    // DOS returns binary where the clock uses BCD: 23 is 17h and 56 is 38h.
    EXPECT_EQ(back.cx, 0x1738);
    EXPECT_EQ(HighByte(back.dx), 55);
    // Tick 1569678 starts at 8621533.83 hundredths and holds no whole second, so .37 reads back as
    // .34.
    EXPECT_NEAR(LowByte(back.dx), 37, 5);  // a tick is 5.49 hundredths
}

TEST_F(DosFixture, SetTimeCountsAPendingMidnightBeforeWritingTheDate) {
    ResumeDos(kDosDay19991231);
    bios.ticks = kDay - 91;
    // Brings the count to 0 with one midnight that DOS has not seen.
    bios.PassTicks(91);
    ASSERT_EQ(SetTime(0, 0, 5, 0), kDosSetAccepted);
    // The clock must get the new day. With the old day count it would be sent 1999-12-31 along
    // with a time after midnight.
    EXPECT_EQ(bios.LastCall(kBiosSetRtcDate).cx, 0x2000);
    EXPECT_EQ(bios.LastCall(kBiosSetRtcDate).dx, 0x0101);
    EXPECT_EQ(DateText(), "2000-01-01");
    // Five seconds are 91.03 ticks, stored as 91; the whole second inside that tick brings back
    // 5.00 exactly.
    EXPECT_EQ(TimeText(), "00:00:05.00");
}

TEST_F(DosFixture, VersionFromTheSetting) {
    struct Case {
        DosVersion version;
        std::uint8_t al, ah;
    };
    // The second version differs from the default in both parts, so a fixed answer or swapped
    // bytes would fail.
    for (const Case& c : {Case{DosVersion{}, 6, 22}, Case{DosVersion{4, 1}, 4, 1}}) {
        StartDos({}, c.version);
        const Registers r = Int21(kDosGetVersion);
        EXPECT_EQ(LowByte(r.ax), c.al);
        EXPECT_EQ(HighByte(r.ax), c.ah);
        EXPECT_EQ(HighByte(r.bx), 0xFF);
    }
}

TEST_F(DosFixture, CurrentDriveAsANumberFromZeroForA) {
    StartDos();
    struct Case {
        char drive;
        std::uint8_t number;
    };
    for (const Case c : {Case{'A', 0}, Case{'C', 2}, Case{'c', 2}, Case{'Z', 25}}) {
        // Takes effect without a restart, because the services ask for the letter at each call.
        currentDrive = c.drive;
        EXPECT_EQ(LowByte(Int21(kDosCurrentDrive).ax), c.number) << c.drive;
    }
}

TEST_F(DosFixture, AnUnknownFunctionDoesNothingButClearAl) {
    StartDos();
    bios.TakeFunctions();
    Registers in;
    in.ax = 0x9977;
    in.bx = 0x1111;
    in.cx = 0x2222;
    in.dx = 0x3333;
    in.si = 0x4444;
    // Carry goes in set, to show that an unknown function leaves the flags alone too.
    in.flags = platform::kCarryFlag;
    Registers expected = in;
    // AH keeps the function number 99h; AL goes from 77h to 0.
    expected.ax = 0x9900;
    // Goes through CallDos because Int21 cannot set BX, SI or the flags, and compares the whole
    // register set at once.
    EXPECT_EQ(CallDos(in), expected);
    EXPECT_TRUE(bios.TakeFunctions().empty());
}

}  // namespace
}  // namespace horvil::sim
