// The results database "Horvil.Dat": one line per run in the data location,
// shared by many machines; and the fatal end of a run that cannot go on.
//
// The file is comma-separated text: a header line of the 33 labels, written
// by the run that creates the file, then one line per run of the 33 values,
// each between double quotes. Every line goes in with one locked append, so
// machines writing at the same moment never tear or mix each other's lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "options/product_name.h"
#include "run/run.h"

namespace horvil {

inline constexpr std::string_view kResultsDatabaseExtension = ".Dat";
inline constexpr std::string_view kResultsDatabaseName =
    JoinedText<kProductName, kResultsDatabaseExtension>::value;
// The two finish flags (field 32) a run ends with.
inline constexpr std::string_view kCompleteFinishFlag = "Complete";
inline constexpr std::string_view kIncompleteFinishFlag = "Incomplete";
// The exit status of a run that ended incomplete or was terminated.
inline constexpr int kIncompleteExitCode = 1;
// Opens of the database tried before the results are given up.
inline constexpr int kDatabaseOpenAttempts = 101;

// The header line and the data line of a record, each with its CR LF.
std::string DatabaseHeaderLine(const RunRecord& record);
std::string DatabaseDataLine(const RunRecord& record);
// The values of a data line (with or without its line end) read back into a
// record; nothing when the line is not one whole data line: a value count
// other than 33, a value without its closing quote, text outside the quotes.
std::optional<RunRecord> ParseDatabaseDataLine(std::string_view line);

// Appends the run's line (and the header to a new file). Does nothing under
// option P or when the results were given up already; may end the run when
// the data location cannot be reached and the operator gives up.
void WriteResultsDatabase(Run& run);

// Files "Incomplete" and the message (over the "Complete" of a finish that
// got so far), announces it, writes the database line and shows the final
// screen; the program ends with exit code 1.
[[noreturn]] void EndRunIncomplete(Run& run, std::string_view message);

}  // namespace horvil
