// `horvil-pc summary DIR`: the summary of a results folder on standard
// output, and as CSV and an HTML page where asked for. The fleet command
// ends with the same call.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace horvil::app {

struct SummaryRequest {
    std::filesystem::path folder;
    std::optional<std::string> csvFile;   // "-": standard output, in place of the table
    std::optional<std::string> htmlFile;  // "-": standard output, in place of the table
    // Profiles by machine identifier, where the caller knows them.
    std::map<std::string, std::string> profiles;
};

// Prints the table (unless a form goes to standard output) and writes the
// forms asked for. 0 when all was read and written; 1 with one line on
// `errors` when the folder does not exist, holds no results database, or a
// form cannot be written.
int SummarizeResults(const SummaryRequest& request, std::ostream& out, std::ostream& errors);

}  // namespace horvil::app
