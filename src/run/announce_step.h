// The step announcer: every step of a run is shown in the status box, written
// to the log and, by its mode and the options, confirmed with a key. And
// `TraceValue`, which logs a value and files it in the run record, and
// `TraceFinish`, which files how the run ended.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"
#include "screen/read_key.h"  // the key code texts the answers are compared with

namespace horvil {

namespace step {
inline constexpr int note = 1;      // shown and logged; waits only under option W
inline constexpr int question = 2;  // waits for a key unless Q or Z; returns its key code text
inline constexpr int progress = 3;  // shown and logged, never waits
}  // namespace step

// Shows, logs and (by mode) confirms one step; the answer of a question step
// (a single blank under Z, empty under Q), empty for the other modes.
std::string AnnounceStep(Run& run, int mode, std::string_view message);

// Writes the log line of a value (under option L) and, for a field other
// than 0, files the text while that field is still empty.
void TraceValue(Run& run, int field, std::string_view text);

// Logs and files the finish flag and the finish message as `TraceValue`
// does, replacing what the two fields hold: a run that fails after its
// finish filed "Complete" ends with the flag and message of that failure, so
// the record (and the database line made from it) says how the run really
// ended.
void TraceFinish(Run& run, std::string_view flag, std::string_view message);

}  // namespace horvil
