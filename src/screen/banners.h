// The green title banners over the top of the screen, and the warning shown
// when the program was started from Windows.
#pragma once

#include "platform/pc.h"

namespace horvil {

void ShowTitleBanner(platform::Pc& pc);
void ShowAboutBanner(platform::Pc& pc);
void ShowWindowsWarning(platform::Pc& pc);

}  // namespace horvil
