#include "run/announce_step.h"

#include "clock/clock_access.h"
#include "run/unexpected_failure.h"
#include "screen/boxes.h"

namespace horvil {

namespace {

constexpr std::string_view kLogSeparator = " / ";

bool WaitsForKey(int mode, const RunOptions& options) {
    if (mode == step::progress) {
        return false;
    }
    return mode != step::note || options.waitEveryMessage;
}

}  // namespace

std::string AnnounceStep(Run& run, int mode, std::string_view message) {
    ShowStatusBox(run.pc, message);
    TraceValue(run, 0, message);
    std::string key;
    if (WaitsForKey(mode, run.options)) {
        ShowPromptBox(run.pc, prompt::pressAnyKey, run.options, run.status);
        if (!run.options.zoomMode && !run.options.quickMode) {
            key = ReadKey(run.pc, run.status, run.actualTime, run.options);
        }
        ShowPromptBox(run.pc, prompt::wait, run.options, run.status);
    }
    if (mode == step::note || mode == step::progress) {
        return {};
    }
    // Under Z a question is answered by a blank, so no step is ever skipped
    // or cancelled; under Q no key was read and the answer stays empty.
    if (run.options.zoomMode) {
        return " ";
    }
    return key;
}

void TraceValue(Run& run, int field, std::string_view text) {
    platform::FileStatus logged;
    if (run.options.logAll) {
        // The chip's date and time as they stand now: while a test holds the
        // clock, the line carries the test's moment.
        std::string line = CmosDateText(run.pc);
        line += kLogSeparator;
        line += CmosTimeText(run.pc);
        line += kLogSeparator;
        if (field != 0) {
            line += "The value of ";
            line += run.record.Label(field);
            line += " = ";
        }
        line += text;
        logged = run.log.WriteLine(line);
    }
    if (field != 0) {
        run.record.FillValue(field, text);
    }
    // The log has closed itself: the end of the run writes no more to it.
    if (!logged) {
        FailUnexpectedly(FileFailure("write", run.log.path(), logged.error()));
    }
}

void TraceFinish(Run& run, std::string_view flag, std::string_view message) {
    // Emptied, each field takes the value this end files.
    run.record.ReplaceValue(field::finishFlag, "");
    TraceValue(run, field::finishFlag, flag);
    run.record.ReplaceValue(field::finishMessage, "");
    TraceValue(run, field::finishMessage, message);
}

}  // namespace horvil
