// The actual date across the restart test's restart: the record keeps it,
// the chip keeps only the actual time of day beside the rolled-over date.
#include <optional>
#include <string>

#include "clock/clock_access.h"
#include "clock/clock_numbers.h"
#include "clock/clock_text.h"
#include "y2k/restart_test.h"

namespace horvil {

namespace {

// "Reboot date/time" is "CCYY-MM-DD / hh:mm:ss".
constexpr std::size_t kDateLength = 10;
constexpr std::string_view kRunRecordMark = "New Test";
// The chip's date after the rollover, whatever century the BIOS makes of
// it: year 00, the first of January.
constexpr std::string_view kRolloverDate = "00-01-01";

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The date of the record's "Reboot date/time" as a stamp's date fields.
std::optional<ClockStamp> RebootDate(const RunRecord& record) {
    if (record.Value(field::initField) != kRunRecordMark) {
        return std::nullopt;
    }
    const std::string_view stored = record.Value(field::rebootDateTime);
    if (stored.size() < kDateLength || stored[4] != '-' || stored[7] != '-') {
        return std::nullopt;
    }
    const std::string_view century = Middle(stored, 1, 2);
    const std::string_view year = Middle(stored, 3, 2);
    const std::string_view month = Middle(stored, 6, 2);
    const std::string_view day = Middle(stored, 9, 2);
    if (!AllDigits(century) || !AllDigits(year) || !AllDigits(month) || !AllDigits(day)) {
        return std::nullopt;
    }
    ClockStamp date;
    date.century = static_cast<std::int16_t>(DecimalValue(century));
    date.year = static_cast<std::int16_t>(DecimalValue(year));
    date.month = static_cast<std::int16_t>(DecimalValue(month));
    date.day = static_cast<std::int16_t>(DecimalValue(day));
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
        return std::nullopt;
    }
    return date;
}

}  // namespace

bool TakeBackRebootDate(const RunRecord& record, ClockStamp& stamp) {
    const std::optional<ClockStamp> date = RebootDate(record);
    if (!date) {
        return false;
    }
    stamp.century = date->century;
    stamp.year = date->year;
    stamp.month = date->month;
    stamp.day = date->day;
    return true;
}

void SetClocksBackAfterUnfinishedRestart(Run& run, const RunRecord& record) {
    platform::Pc& pc = run.pc;
    if (CmosDateText(pc).substr(2) != kRolloverDate) {
        return;
    }
    ClockStamp now;
    SnapshotCmosClock(pc, now);
    if (!TakeBackRebootDate(record, now)) {
        return;
    }
    // The stamp the timer moves on keeps its time of day and takes the date.
    if (run.actualTimeTaken && TakeBackRebootDate(record, run.actualTime)) {
        now = run.actualTime;
    }
    SetAllClocks(pc, now);
}

}  // namespace horvil
