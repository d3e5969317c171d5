// The home and working locations of a run: the current drive and directory,
// the probe that tells whether a directory can be written, and the choice of
// the working location from the options T, E and G.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc.h"
#include "run_data/run_locations.h"
#include "run_data/run_options.h"

namespace horvil {

// The current drive as its letter and a colon, "C:".
std::string CurrentDriveName(platform::Pc& pc);

// The current directory of the current drive without the drive: "\" for the
// root, else "\Y2K" and so on; ":" when the machine cannot tell.
// `directory` names where a scratch file could be written to find out (a
// path ending in a backslash, or empty for the current directory); this
// machine answers the question directly, so nothing is written there.
std::string CurrentDirectoryName(platform::Pc& pc, std::string_view directory);

// Whether a file can be created in `directory`. Appends a backslash to the
// caller's string when it does not end in one; an empty string gives false
// and is left empty. The probe file is removed again.
bool CanCreateFileIn(platform::Pc& pc, std::string& directory);
// The same probe with the reason a file cannot be created: the open's error
// (accessDenied for a folder that is read-only), or the close's; an empty
// string is pathNotFound.
platform::FileStatus CreateProbeFileIn(platform::Pc& pc, std::string& directory);

// Sets workDrive, workDir and workSep from option T (whose raw value is in
// workDir), or from option E or G (the root of runDrive). False when the
// chosen directory cannot be written; without T, E and G nothing changes.
bool SetUpWorkingLocation(platform::Pc& pc, RunLocations& locations, const RunOptions& options);

// The start-up of the locations right after the options are read: homeDrive,
// runDrive, the working location, homeDir and homeSep, and the working
// location taken over from the home location when none of T, E, G is set.
// False when the working location cannot be written: the locations are then
// set only up to runDrive, and the caller ends the run ("Bad temp directory").
bool SetUpRunLocations(platform::Pc& pc, RunLocations& locations, const RunOptions& options);

}  // namespace horvil
