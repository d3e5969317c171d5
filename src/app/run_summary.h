// The summary of a headless run: one line on standard output when the run
// ends, as text (`horvil: ended=final category=Five flag=Complete
// report=PATH database=PATH message=... status=0`) or as one JSON object, for
// people and for scripts. What it tells comes from the files the run wrote:
// the last line the run appended to the results database (its finish flag,
// finish message and stored report) and the stored report (its category).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horvil::app {

// What ended a run, as the summary names it.
namespace ended {
inline constexpr std::string_view final = "final";  // the program ended (final screen, help)
inline constexpr std::string_view error = "error";  // the program's command-line error
inline constexpr std::string_view restart =
    "restart";                                        // a restart after the program, to the prompt
inline constexpr std::string_view prompt = "prompt";  // the machine's prompt, no program start
inline constexpr std::string_view keyScript = "key-script";    // the key script failed
inline constexpr std::string_view startLimit = "start-limit";  // the start limit was reached
inline constexpr std::string_view refused = "refused";         // the run could not begin
inline constexpr std::string_view machine = "machine";  // the machine's state could not be saved
}  // namespace ended

struct RunSummary {
    std::string ended;
    // Empty where the run left none: the category ("One" to "Six"), the
    // finish flag, the finish message, the host paths of the stored report
    // and of the results database.
    std::string category;
    std::string flag;
    std::string message;
    std::string report;
    std::string database;
    int status = 0;
};

// The values of a data line of the results database (quoted, comma and
// space between them, CR LF at the end); nothing for any other line (the
// header among them).
std::optional<std::vector<std::string>> DatabaseLineValues(std::string_view line);

// The category a report states ("Category Five:" gives "Five"); empty when
// it states none.
std::string CategoryOfReport(std::string_view reportText);

// Fills flag, message, report and category from a data line of the results
// database written at `database`; `hostPathOf` gives the host file of a DOS
// path, when there is one.
void AddDatabaseLine(
    RunSummary& summary, const std::filesystem::path& database, std::string_view line,
    const std::function<std::optional<std::filesystem::path>(std::string_view)>& hostPathOf);

// The line of text: `horvil:` and each field as NAME=VALUE, a space between;
// an empty value is "-", a value with a space, a double quote, a backslash
// or a control character is written between double quotes with backslash
// escapes. Ends with a newline.
std::string SummaryText(const RunSummary& summary);
// One JSON object on one line; empty values are null. Ends with a newline.
std::string SummaryJson(const RunSummary& summary);

}  // namespace horvil::app
