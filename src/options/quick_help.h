// The quick help screen: one full screen that sums up the command line, every
// option letter and the program's files.
#pragma once

#include "platform/pc.h"

namespace horvil {

// Draws the screen in the current colours and leaves the cursor at (24, 1).
// It only draws: what follows (the program's end, or a wait for a key) is the
// caller's.
void ShowQuickHelp(platform::Pc& pc);

}  // namespace horvil
