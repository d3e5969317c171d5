// The summary of a results folder: every results database "Horvil.Dat" in
// the folder and its subfolders (the folders other machines write into the
// same shared folder) and the reports their lines name, read into one row
// per machine: the latest run of each, with how many runs it made.
//
// A machine is its institution and machine identifier as the login form
// filed them (compared without regard to case and surrounding blanks). A run
// without an identifier is a machine of its own: nothing says which machine
// it was. Lines are taken in the order of the databases' paths, then in file
// order; the last is the latest. A line that is not one whole data line (a
// torn line, a wrong value count) is skipped and counted.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/result.h"

namespace horvil::app {

// What a summary row says where nothing gave a value.
inline constexpr const char* kUnknownValue = "unknown";
// The category of a run that has none (it did not finish, or option J).
inline constexpr const char* kNoCategory = "none";

struct MachineSummary {
    std::string identifier;   // the machine identifier, or "" when none was given
    std::string institution;  // the installation name
    std::string site;         // the report's testing site, or ""
    std::string provider;     // the report's test provider, or ""
    std::string profile;      // the simulated machine's profile, or "unknown"
    std::string category;     // "One" ... "Six", or "none"
    std::string finishFlag;   // "Complete", "Incomplete" or what the line holds
    std::string finishMessage;
    std::string finished;               // the finish date and time the line holds
    std::vector<std::string> failures;  // the failed tests' names, in test order
    int runs = 0;
    std::filesystem::path database;  // the database the latest line is in
    std::filesystem::path report;    // its stored report, or empty when not found
};

struct ResultsSummary {
    std::vector<MachineSummary> machines;  // in the order of their first run
    int databases = 0;                     // databases read
    int damagedLines = 0;                  // lines skipped as not whole
};

// The name of test 1 to 11 by its place in the results grid ("CMOS Roll").
std::string TestName(int test);

// True when a machine of the category needs its clock set by hand: Three
// (the century is not repaired by a restart), and Six (treated as Three
// until the restart test is applied).
bool MustBeSetByHand(const std::string& category);

// Reads the folder. `profiles` gives the profile of a machine identifier
// where the caller knows it (a fleet knows its machines); a database inside
// a simulated machine's directory takes that machine's profile. A folder that
// does not exist or holds no database is an error of one line.
platform::TextResult<ResultsSummary> ReadResultsFolder(
    const std::filesystem::path& folder, const std::map<std::string, std::string>& profiles = {});

}  // namespace horvil::app
