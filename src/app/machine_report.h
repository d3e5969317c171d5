// What `horvil-pc show` prints of a machine: the three clock layers as the
// system reads them, the chip's registers, the drives and the profile.
#pragma once

#include <string>

#include "platform/sim/machine/machine.h"

namespace horvil::app {

// "CMOS 1999-03-12 10:20:30", "BIOS ...", "OS ...", then the registers, the
// boot drive, the drives and the profile, one item a line.
std::string MachineReport(sim::Machine& machine);

}  // namespace horvil::app
