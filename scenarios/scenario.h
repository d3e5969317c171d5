// A whole run on a simulated PC as a scenario file describes it: the
// machine, the files put on it, the run, and what must hold afterwards; and
// the reading of the scenario files, strict about every key.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace horvil::scenarios {

struct ScenarioFile {
    std::string dosPath;
    std::string text;
};

// One start of the program (or a boot) on the scenario's machine.
struct ScenarioRun {
    std::string tail;
    std::optional<std::string> keys;
    std::string cwd = "C:\\Y2K";
    std::vector<std::string> environment;
    bool boot = false;
    int maxBoots = 8;
    int exitCode = 0;
};

struct Scenario {
    std::string name;
    std::filesystem::path folder;
    std::string description;
    std::string profile = "repairs-on-restart";
    std::string date = "1999-03-12";
    std::string time = "10:20:30";
    bool noAutoexec = false;
    std::optional<char> networkDrive;
    std::vector<ScenarioFile> files;
    bool diskette = false;             // a diskette in A: before the runs
    std::vector<std::string> install;  // DOS folders given the program files
    // Runs on the same machine before the one the checks look at, each with
    // the exit status it must end with (3 for a run stopped by its script).
    std::vector<ScenarioRun> before;
    ScenarioRun run;  // the run the checks look at; its status is exitCode
    // What must hold.
    int exitCode = 0;
    std::vector<std::string> screenTexts;
    std::optional<std::string> category;
    std::optional<std::string> database;
    std::optional<int> databaseLines;
    std::map<std::string, std::string> fields;
    std::vector<std::string> absent;
    std::vector<std::string> present;
    bool autoexecKept = true;
    bool clocksActual = true;
    bool categoryOnScreen = true;           // the category box on the last screen
    std::vector<std::string> screenAbsent;  // texts not on the last screen
    std::optional<std::string> log;         // the log file ...
    std::vector<std::string> logLines;      // ... holds these steps in this order
    std::optional<int> logSessions;         // ... and this many separator lines
    std::optional<int> tones;               // tones the main run sounded
    std::vector<ScenarioFile> contents;     // files that must hold these texts
};

// One test of the scenario suite: a scenario to run, or what keeps a
// scenario file (or one of its cases) from being one.
struct ScenarioEntry {
    std::string name;                   // the folder's, or the case's
    std::optional<Scenario> scenario;   // when there are no problems
    std::vector<std::string> problems;  // each naming the file and the key
};

// An entry shows as its name in test output.
inline void PrintTo(const ScenarioEntry& entry, std::ostream* out) {
    *out << entry.name;
}

// The scenarios that `text`, the scenario.toml of `folder`, describes: one
// named as the folder, or one for each of its cases, named as the case.
std::vector<ScenarioEntry> ReadScenarioText(std::string_view text,
                                            const std::filesystem::path& folder);

// The scenarios of every folder under `root`, by name. A folder without a
// scenario file, a file that cannot be read, a name used twice, and a root
// with no scenario at all are entries with their problems, so that the
// suite fails on them.
std::vector<ScenarioEntry> ReadScenarios(const std::filesystem::path& root);

}  // namespace horvil::scenarios
