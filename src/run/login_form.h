// The login form before testing: installation, operator, phone and
// computer, confirmed with "Is this correct? (Y or N) ".
#pragma once

#include "run/run.h"

namespace horvil {

void CollectLogin(Run& run);

}  // namespace horvil
