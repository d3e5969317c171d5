// Moving the program onto a local disk and cleaning up after it: the
// autoexec backup, the copies of the program files, the leftovers of
// earlier runs.
#pragma once

#include "run/run.h"

namespace horvil {

// False (and nothing changed) when a backup exists already.
bool BackUpAutoexec(Run& run);
void CopyProgramFiles(Run& run);
void DeleteLocalCopies(Run& run);
void DeleteOldTemporaryFiles(Run& run);

}  // namespace horvil
