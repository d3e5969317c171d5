// For tests: a run of the year-2000 tests on a layered clock machine, with
// the results grid on screen, the actual-time stamp running, every step and
// value logged, and every key wait answered.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/timer_tick.h"
#include "screen/results_grid.h"
#include "testing/system/layered_clock_machine.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/test_catalogue.h"

namespace horvil::testing {

inline constexpr std::string_view kTestLogPath = "C:\\Horvil.Log";

struct LayeredTestRun {
    LayeredTestRun(Moment start, ClockBehaviour behaviour, RunOptions options = {})
        : machine(start, behaviour), answers(machine.fake) {
        run.options = options;
        run.options.logAll = true;
        run.locations.runDrive = "C:";
        FillOutcomeTables(run.outcomeLabels, run.rollovers);
        for (int test = 1; test <= kTestCount; ++test) {
            run.record.SetLabel(TestField(test), "Test #" + std::to_string(test));
        }
        if (!run.log.Open(machine.fake.files, kTestLogPath)) {
            throw std::runtime_error("the test log cannot be opened");
        }
        run.actualTime = ClockStamp{
            static_cast<std::int16_t>(start.seconds), static_cast<std::int16_t>(start.minutes),
            static_cast<std::int16_t>(start.hours),   static_cast<std::int16_t>(start.day),
            static_cast<std::int16_t>(start.month),   static_cast<std::int16_t>(start.year),
            static_cast<std::int16_t>(start.century)};
        run.actualTimeTaken = true;
        DrawResultsGrid(machine.pc(), run.options);
        run.status.gridShown = true;
        // The stamp keeps the real time while the clocks hold test values; a
        // run that would reach its time limit ends the test instead of hanging.
        machine.pc().StartTicks([this] {
            if (++run.elapsedSeconds > kTimeLimitSeconds) {
                throw std::runtime_error("the run has reached its time limit");
            }
            AdvanceStamp(run.actualTime);
        });
    }

    // Every log line: the chip's date, " / ", its time, " / ", the text.
    std::vector<std::string> LogLines() const {
        return LinesOf(machine.fake.files.Content(kTestLogPath));
    }
    // The texts of the log lines, without the chip's moment.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const std::string& line : LogLines()) {
            texts.push_back(line.size() > kMomentWidth ? line.substr(kMomentWidth) : line);
        }
        return texts;
    }
    // The chip's moment ("1999-12-31 / 23:59:55") of the first log line with
    // this text; empty when there is none.
    std::string MomentOf(std::string_view text) const {
        for (const std::string& line : LogLines()) {
            if (line.size() > kMomentWidth && line.substr(kMomentWidth) == text) {
                return line.substr(0, kMomentWidth - 3);
            }
        }
        return {};
    }
    std::string Cell(int row, int column) const {
        return machine.fake.screen.RowBytes(row).substr(static_cast<std::size_t>(column - 1), 4);
    }
    // The grid row's date and time texts.
    std::string DateOnRow(int row) const {
        return machine.fake.screen.RowBytes(row).substr(17, 10);
    }
    std::string TimeOnRow(int row) const { return machine.fake.screen.RowBytes(row).substr(39, 8); }

    // "date / time / " before every logged text.
    static constexpr std::size_t kMomentWidth = 10 + 3 + 8 + 3;

    LayeredClockMachine machine;
    Run run{machine.pc()};
    ScriptedAnswers answers;
};

// Seconds of the day of a time text "hh:mm:ss".
inline int SecondsOfDay(const std::string& time) {
    return std::atoi(time.substr(0, 2).c_str()) * 3600 + std::atoi(time.substr(3, 2).c_str()) * 60 +
           std::atoi(time.substr(6, 2).c_str());
}

}  // namespace horvil::testing
