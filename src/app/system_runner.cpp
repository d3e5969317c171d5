/*
 * Only ProgramEnd is caught, so its exit code becomes the result; other exceptions pass through.
 */
#include "app/system_runner.h"

#include "platform/program_end.h"
#include "run/main_sequence.h"

namespace horvil::app {

int RunSystemProgramStart(platform::Pc& pc) {
    try {
        RunHorvil(pc);
    } catch (const platform::ProgramEnd& end) {
        return end.exitCode;
    }
}

}  // namespace horvil::app
