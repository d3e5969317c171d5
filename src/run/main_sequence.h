// The program's entry: one program start from the options to the end of the
// run. It never returns: every path ends the program start (`ProgramEnd`) or
// restarts the machine (`MachineRestart`).
#pragma once

#include "platform/pc.h"

namespace horvil {

[[noreturn]] void RunHorvil(platform::Pc& pc);

}  // namespace horvil
