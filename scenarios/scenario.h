// A whole run on a simulated PC as a scenario folder describes it: the
// machine, the files put on it, the run, and what must hold afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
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

// A scenario shows as its folder's name in test output.
inline void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Every scenario folder under `root`, by name.
std::vector<Scenario> ReadScenarios(const std::filesystem::path& root);

// The host file of a DOS path on a machine, names matched without regard to
// case; nothing when there is none.
std::optional<std::filesystem::path> HostPathOf(const std::filesystem::path& machine,
                                                const std::filesystem::path& network,
                                                std::string_view dosPath);

// The values of a results database line: "v1", "v2", ... as written.
std::vector<std::string> DatabaseValues(std::string_view line);
std::vector<std::string> DatabaseLabels(std::string_view header);

}  // namespace horvil::scenarios
