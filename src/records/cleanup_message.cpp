/*
 * Shows one clean-up message and holds the run until ReadKey returns, so that successive messages
 * are seen one by one.
 */
#include "records/cleanup_message.h"

#include "screen/boxes.h"
#include "screen/read_key.h"

namespace horvil {

void ShowCleanUpMessage(Run& run, std::string_view message) {
    if (!run.options.cleanUpMode) {
        return;
    }
    ShowStatusBox(run.pc, message);
    ShowPromptBox(run.pc, prompt::pressAnyKey, run.options, run.status);
    ReadKey(run.pc, run.status, run.actualTime, run.options);
}

}  // namespace horvil
