// Starts the Horvil system on a program start of a simulated machine and
// turns the way the start ended into its exit code.
#pragma once

#include "platform/pc.h"

namespace horvil::app {

// Runs the system; the exit code of `ProgramEnd`. A machine restart passes
// through to the machine.
int RunSystemProgramStart(platform::Pc& pc);

}  // namespace horvil::app
