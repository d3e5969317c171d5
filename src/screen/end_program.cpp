#include "screen/end_program.h"

#include <optional>
#include <string>

#include "platform/program_end.h"
#include "screen/prompt_box_frame.h"
#include "screen/tones.h"

namespace horvil {

namespace {

constexpr int kLastRow = 24;

// Under Windows the DOS box would close with the program: wait for a key.
// The lower-case name is the one Windows itself sets; the upper-case one may
// be a user's own, so zoom mode ends without waiting then.
bool MustWaitForKey(platform::Pc& pc, const RunOptions& options) {
    return pc.environment.HasValue("windir") ||
           (pc.environment.HasValue("WINDIR") && !options.zoomMode);
}

}  // namespace

void EndProgram(platform::Pc& pc, const RunOptions& options, RunLog& log, int exitCode) {
    pc.keyboard.ClearBreakHandler();
    // The log is open only under option L; close it whatever opened it.
    log.Close();
    if (!options.helpOnly) {
        DrawPromptFrame(pc);
        PlayTone(pc, tone::attention, options);
        if (MustWaitForKey(pc, options)) {
            ShowPromptText(pc, kPressAnyKeyToCloseText);
            while (!pc.keyboard.Poll()) {
            }
        }
        DrawPromptFrame(pc);
        ShowPromptText(pc, kDoneText);
    }
    pc.screen.Locate(kLastRow, 1);
    throw platform::ProgramEnd{exitCode};
}

}  // namespace horvil
