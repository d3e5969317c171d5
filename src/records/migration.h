// Moving the program onto a local disk and cleaning up after it: the
// autoexec backup, the copies of the program files, the leftovers of
// earlier runs.
#pragma once

#include <cstdint>

#include "platform/result.h"
#include "run/run.h"

namespace horvil {

enum class AutoexecBackup : std::uint8_t {
    made,           // the machine's own file set aside, or its absence marked
    existsAlready,  // a backup was there: nothing changed
};
using AutoexecBackupResult = platform::TextResult<AutoexecBackup>;
// Sets the machine's own Autoexec.bat aside (or marks that it has none) so a
// generated one may take its place; an error when that could not be done
// (the generated file must not be written then).
AutoexecBackupResult BackUpAutoexec(Run& run);
// Copies the companion files into the working location; an error when the
// record of what was copied could not be written.
platform::TextStatus CopyProgramFiles(Run& run);
void DeleteLocalCopies(Run& run);
void DeleteOldTemporaryFiles(Run& run);

}  // namespace horvil
