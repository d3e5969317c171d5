// The command line of horvil-pc: which machine, which command, and the
// options of a run.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace horvil::app {

enum class TimeChoice { automatic, virtualTime, realTime };

// How a program start on the machine is shown and driven.
struct RunSettings {
    bool headless = false;  // also when standard output is not a terminal
    bool json = false;      // the headless summary as a JSON object
    std::optional<std::string> keysFile;
    std::optional<std::string> screenFile;
    TimeChoice time = TimeChoice::automatic;
    double speed = 1.0;
    std::string startDirectory = "C:\\Y2K";
    std::vector<std::string> environment;  // NAME=VALUE each
    std::string sound;                     // empty: the front end's default
    int maxBoots = 8;
    std::string commandTail;  // what follows "--" (of command: the DOS command line)
};

struct DriveMapping {
    char letter = 0;
    std::string hostFolder;
};

struct PcCommand {
    enum class Kind { create, profiles, show, clock, install, run, boot, command, summary, fleet };
    Kind kind = Kind::profiles;
    std::string machine;
    // create
    std::string profile = "repairs-on-restart";
    std::string biosRom;              // create: a BIOS ROM image (empty: the profile's)
    std::optional<std::string> date;  // CCYY-MM-DD
    std::optional<std::string> time;  // hh:mm:ss
    bool noAutoexec = false;
    std::vector<DriveMapping> maps;
    // profiles
    bool settings = false;  // the settings a machine file may vary
    // install
    std::string dosDirectory;
    // run, boot and command
    RunSettings run;
    // summary: the results folder, and the CSV and HTML files ("-": stdout)
    std::string resultsFolder;
    std::optional<std::string> csvFile;
    std::optional<std::string> htmlFile;
    // fleet
    std::string fleetFile;
    int jobs = 0;                // machines at once; 0: one for each core
    std::string machinesFolder;  // empty: FLEET.d beside the fleet file
};

// The end of the command line's handling without a command to carry out:
// the help or version text (exit 0), or an error line and the usage (exit 2).
struct PcCommandLineEnd {
    int exitCode = 0;
    std::string text;
};

std::variant<PcCommand, PcCommandLineEnd> ParsePcCommandLine(int argc, const char* const* argv);

// "CCYY-MM-DD" (a day of the calendar) and "hh:mm:ss" (a time of day) as the
// command line takes them.
bool IsDateArgument(const std::string& text);
bool IsTimeArgument(const std::string& text);

}  // namespace horvil::app
