#include "y2k/rollover_tests.h"

#include <optional>
#include <string>
#include <string_view>

#include "clock/clock_access.h"
#include "clock/clock_numbers.h"
#include "clock/clock_text.h"
#include "run/announce_step.h"
#include "screen/clock_display.h"
#include "screen/screen_text.h"
#include "y2k/restart_test.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

constexpr int kMidnight = 1;
constexpr int kLeapDay = 2;
constexpr int kCmosRow = 8;
constexpr int kBiosRow = 10;
constexpr int kDosRow = 12;
// Both clocks must be more than this many seconds into the new minute.
constexpr int kSecondsPastMidnight = 5;

struct RolloverStart {
    std::string_view time;
    std::string_view waitText;
};

RolloverStart StartOf(const RunOptions& options) {
    if (options.threeMinuteDelay) {
        return {"23:56:55", "3 to 4 minutes."};
    }
    return {"23:59:55", "Five seconds."};
}

// The first test number of the rollover less one: 4 for the midnight, 7 for
// the leap day.
int BaseTestOf(int index) {
    return 3 * index + 1;
}

std::string LastTwo(const std::string& text) {
    return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

// One pass of a wait loop: the clocks shown, a waiting key taken (the wait
// needs none). True when the key was Escape; any other key is dropped.
bool ShowClocksAndTakeEscape(Run& run) {
    ShowClockValues(run.pc, run.actualTime, run.status.shownClocks);
    const std::optional<platform::KeyPress> key = run.pc.keyboard.Poll(platform::KeyRead::polled);
    return key && KeyCodeText(*key) == keycode::escape;
}

// Until both the chip and the operating system show minute 00; false when
// the operator pressed Escape.
bool WaitForMidnight(Run& run) {
    for (;;) {
        if (ShowClocksAndTakeEscape(run)) {
            return false;
        }
        // Both texts read on every pass, in buffers of their own.
        const ClockText minutes = ReadCmosRegisterText(run.pc, cmos::minutes);
        const ClockText dosTime = ReadClockLayerText(run.pc, ClockLayer::dosTime);
        if (minutes.view() == "00" && Middle(dosTime.view(), 4, 2) == "00") {
            return true;
        }
    }
}

// Until both clocks are more than five seconds into the new minute; false
// when the operator pressed Escape.
bool WaitPastMidnight(Run& run) {
    for (;;) {
        if (ShowClocksAndTakeEscape(run)) {
            return false;
        }
        const int chipSeconds = DecimalValue(ReadCmosRegisterText(run.pc, cmos::seconds).view());
        const int dosSeconds =
            DecimalValue(Middle(ReadClockLayerText(run.pc, ClockLayer::dosTime).view(), 7, 2));
        if (chipSeconds > kSecondsPastMidnight && dosSeconds > kSecondsPastMidnight) {
            return true;
        }
    }
}

std::string JudgementMessage(std::string_view opening, const Rollover& rollover, bool passed) {
    std::string message(opening);
    message += rollover.name;
    message += passed ? " rollover correctly" : " rollover incorrectly";
    return message;
}

void ReportLayer(Run& run, int test, int row, const Rollover& rollover, bool passed,
                 std::string_view opening) {
    RecordOutcome(run, test, row, rollover.gridColumn, passed ? outcome::pass : outcome::fail,
                  TestField(test));
    AnnounceStep(run, step::question, JudgementMessage(opening, rollover, passed));
}

// A chip that carried the century needs no repair on restart: test 11 is
// not applicable and is counted as unnecessary.
void MarkRepairNotNeeded(Run& run) {
    const TestPlace place = PlaceOfTest(kRestartTest);
    // Under option N the grid has no row for test 11: the mark would stand
    // alone on the screen below it.
    if (!run.options.noRebootTest) {
        UseColours(run.pc.screen, scheme::prompt);
        run.pc.screen.Locate(place.gridRow, place.gridColumn);
        run.pc.screen.Print("N/A ", true);
    }
    const bool firstOutcome = run.record.Value(place.recordField).empty();
    TraceValue(run, place.recordField, "N/A #11");
    if (firstOutcome) {
        ++run.outcomeCounts[outcome::notApplicable];
    }
}

void JudgeLayers(Run& run, int index) {
    const Rollover& rollover = run.rollovers.At(index);
    const int base = BaseTestOf(index);
    platform::Pc& pc = run.pc;

    const std::string century = ReadCmosRegister(pc, cmos::century);
    const std::string day = ReadCmosRegister(pc, cmos::day);
    const bool cmosPassed = index == kMidnight ? century == "20" : day == "29";
    if (index == kMidnight && cmosPassed) {
        MarkRepairNotNeeded(run);
    }
    ReportLayer(run, base + 1, kCmosRow, rollover, cmosPassed, "CMOS handles ");

    // Each check reads the layer afresh.
    const std::string biosFirst = BiosDateText(pc);
    const std::string biosSecond = BiosDateText(pc);
    const bool biosPassed =
        index == kMidnight ? biosFirst.substr(0, 2) == "20" : LastTwo(biosSecond) == "29";
    ReportLayer(run, base + 2, kBiosRow, rollover, biosPassed, "BIOS handles ");

    const std::string dosFirst = DosDateText(pc);
    const std::string dosSecond = DosDateText(pc);
    const bool dosPassed =
        index == kMidnight ? dosFirst.substr(0, 2) == "20" : LastTwo(dosSecond) == "29";
    ReportLayer(run, base + 3, kDosRow, rollover, dosPassed, "OS handles ");
}

void RestoreClocks(Run& run, const Rollover& rollover) {
    if (run.waitAborted) {
        AnnounceStep(run, step::question, "Aborting " + rollover.name + " rollover test");
        run.status.testsIncomplete = true;
    }
    AnnounceStep(run, step::question, "Ready to restore the original date and time");
    SetAllClocks(run.pc, run.actualTime);
    AnnounceStep(run, step::question, "Initial date and time restored");
}

void RecordSkips(Run& run, int index) {
    run.status.testsIncomplete = true;
    AnnounceStep(run, step::note,
                 index == kMidnight ? "Skipping Y2K midnight rollover tests"
                                    : "Skipping Y2K Leap Day rollover tests");
    const int base = BaseTestOf(index);
    for (int test = base + 1; test <= base + 3; ++test) {
        const TestPlace place = PlaceOfTest(test);
        RecordOutcome(run, test, place.gridRow, place.gridColumn, outcome::skip, place.recordField);
    }
    if (index == kMidnight && !run.options.noRebootTest) {
        const TestPlace place = PlaceOfTest(kRestartTest);
        RecordOutcome(run, kRestartTest, place.gridRow, place.gridColumn, outcome::notApplicable,
                      place.recordField);
    }
    run.waitAborted = false;
}

}  // namespace

void RunRolloverTest(Run& run, int index) {
    platform::Pc& pc = run.pc;
    const Rollover& rollover = run.rollovers.At(index);
    const RolloverStart start = StartOf(run.options);

    if (AnnounceStep(run, step::question,
                     index == kMidnight
                         ? "Ready to test for proper Y2K midnight rollover"
                         : "Ready to test for Y2K leap day rollover") == keycode::escape) {
        // Nothing has been changed yet.
        run.waitAborted = true;
        RecordSkips(run, index);
        return;
    }

    const std::string date = rollover.year + "-" + rollover.month + "-" + rollover.day;
    SetBiosTime(pc, start.time);
    SetDosTime(pc, start.time);
    SetBiosDate(pc, date);
    SetDosDate(pc, date);
    AnnounceStep(run, step::progress,
                 "Waiting for the " + rollover.name + ".  " + std::string(start.waitText));

    if (!WaitForMidnight(run)) {
        run.waitAborted = true;
    } else {
        AnnounceStep(run, step::progress, "Waiting for five more seconds");
        if (!WaitPastMidnight(run)) {
            run.waitAborted = true;
        }
        AnnounceStep(run, step::question, "Rollover complete");
        if (!run.waitAborted) {
            JudgeLayers(run, index);
        }
    }

    RestoreClocks(run, rollover);
    if (run.waitAborted) {
        RecordSkips(run, index);
    }
}

void RunRolloverTests(Run& run) {
    RunRolloverTest(run, kMidnight);
    RunRolloverTest(run, kLeapDay);
}

}  // namespace horvil
