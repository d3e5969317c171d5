/*
 * Turns the arguments of horvil-pc into a PcCommand, or into an exit code and a text when the line
 * ends there: 0 for help and the version, 2 for a line that is refused. The words after -- are set
 * aside first; CLI11 parses the rest and writes the options straight into the command. Some checks
 * wait until the subcommand is known: the place of the tail, the drive mappings, the date and the
 * time. Nothing is printed or carried out here.
 */
#include "app/pc_command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <utility>

namespace horvil::app {

namespace {

// The range of --speed: a machine far slower than real time is still of use
// for watching a rollover; beyond a million times faster the host's clock
// cannot follow (and infinity or NaN would stop machine time).
constexpr double kSlowestSpeed = 0.001;
constexpr double kFastestSpeed = 1e6;

constexpr const char* kDescription =
    "Makes, shows, sets and runs simulated PCs for the Horvil year-2000 clock test.";
constexpr const char* kQuitting =
    "To quit a run: Ctrl-C ends it the program's own way (clocks and AUTOEXEC.BAT back,\n"
    "the run recorded Incomplete, exit 1); Ctrl-C again within 2 s stops at once with\n"
    "the machine saved as it stands. SIGTERM and SIGHUP end it as the first Ctrl-C\n"
    "does. In the program's menu (F1), F10 ends the run.";

// Reads d=/srv/share as drive D and folder /srv/share. Three characters are the least, so an empty
// folder is refused, and so are the letters A to C.
bool ParseMapping(const std::string& text, DriveMapping& mapping) {
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    // The mapping is filled in before its letter is checked, so it may be used only when the
    // function returns true.
    mapping.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    mapping.hostFolder = text.substr(2);
    return mapping.letter >= 'D' && mapping.letter <= 'Z';
}

// A=B=C gives the name A and the value B=C; A= gives an empty value, and =B is refused for want of
// a name.
bool ParseEnvironment(const std::string& text, std::pair<std::string, std::string>& entry) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    entry = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

// Run, boot and command get the same options, bound to the one RunSettings of the result. That is
// no conflict, as a line has exactly one subcommand. The lambdas keep a reference to run, so it
// must live until the parse is over.
void AddRunOptions(CLI::App& command, RunSettings& run) {
    command.add_flag("--headless", run.headless,
                     "no terminal (the default when standard output "
                     "is not a terminal)");
    command.add_flag("--json", run.json, "the summary line of a headless run as one JSON object");
    command.add_option("--keys", run.keysFile, "key script")->check(CLI::ExistingFile);
    command.add_option("--screen", run.screenFile,
                       "the screen as 25 lines of UTF-8 text, written when a program start "
                       "ends or restarts");
    command.add_flag_callback(
        "--virtual-time", [&run] { run.time = TimeChoice::virtualTime; },
        "virtual time (the headless default)");
    command.add_flag_callback(
        "--real-time", [&run] { run.time = TimeChoice::realTime; },
        "real time (the terminal default)");
    command
        .add_option_function<double>(
            "--speed",
            [&run](double speed) {
                // A speed is a multiple of real time, so --speed chooses real time without
                // --real-time.
                run.time = TimeChoice::realTime;
                run.speed = speed;
            },
            "real time, N times faster (0.001 to 1000000)")
        ->check(CLI::Validator(
            [](std::string& text) {
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                // An empty text stops at its start and 2x stops at the x, so both are refused. NaN
                // fails the comparisons and infinity exceeds the upper bound; the two bounds
                // themselves are allowed. CLI11 takes an empty string as approval and any other as
                // the error.
                return end != text.c_str() && *end == '\0' && value >= kSlowestSpeed &&
                               value <= kFastestSpeed
                           ? std::string()
                           : "wants a number from 0.001 to 1000000, got " + text;
            },
            "N"));
    command.add_option("--cwd", run.startDirectory, "start directory (default C:\\Y2K)");
    command.add_option("--env", run.environment, "environment of the first start, NAME=VALUE")
        ->check(CLI::Validator(
            [](std::string& text) {
                // The split pair is dropped: run.environment keeps the raw text, and EnvironmentOf
                // splits it again by the same rule.
                std::pair<std::string, std::string> entry;
                return ParseEnvironment(text, entry) ? std::string()
                                                     : "expected NAME=VALUE, got " + text;
            },
            "NAME=VALUE"));
    command
        .add_option("--sound", run.sound,
                    "none | bell | wav:FILE | speaker | log:FILE (headless: one line a tone)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // wav: and log: need more than their four characters, that is, a file name after
                // the colon.
                return text == "none" || text == "bell" || text == "speaker" ||
                               (text.rfind("wav:", 0) == 0 && text.size() > 4) ||
                               (text.rfind("log:", 0) == 0 && text.size() > 4)
                           ? std::string()
                           : "unknown sound mode " + text;
            },
            "MODE"));
    command.add_option("--max-boots", run.maxBoots, "starts to follow at most (default 8)")
        ->check(CLI::Validator(
            [](std::string& text) {
                // At most nine digits, so the largest number is 999999999, which fits an int, and
                // std::stoi cannot throw. It is only called when digits holds; 0 and 000 are then
                // refused by the comparison.
                const bool digits = !text.empty() && text.size() < 10 &&
                                    text.find_first_not_of("0123456789") == std::string::npos;
                return digits && std::stoi(text) > 0 ? std::string()
                                                     : "wants a whole number above 0, got " + text;
            },
            "N"));
}

}  // namespace

bool IsDateArgument(const std::string& text) {
    // Matches the whole text, so std::stoi gets digits only; static, so the pattern is compiled
    // once.
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2})");
    if (!std::regex_match(text, pattern)) {
        return false;
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be in range before it is used as an index into kMonthDays.
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    // 2000 divides by 400 and is a leap year, so 2000-02-29 passes against 28 + 1; 1900 is none,
    // and 1900-02-29 fails against 28.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool IsTimeArgument(const std::string& text) {
    static const std::regex pattern(R"(\d{2}:\d{2}:\d{2})");
    // The pattern comes first, since && stops there for other text and std::stoi then never sees
    // it. 23:59:59 is the last time allowed; 24:00:00 is refused.
    return std::regex_match(text, pattern) && std::stoi(text.substr(0, 2)) < 24 &&
           std::stoi(text.substr(3, 2)) < 60 && std::stoi(text.substr(6, 2)) < 60;
}

std::variant<PcCommand, PcCommandLineEnd> ParsePcCommandLine(int argc, const char* const* argv) {
    // Declared before app, whose options hold references to its fields and write into them during
    // the parse.
    PcCommand result;
    // The DOS command tail of `run` is everything after "--", untouched.
    std::vector<std::string> arguments;
    std::vector<std::string> tail;
    bool inTail = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only the first -- is a separator; a later one belongs to the tail. Taking the tail out
        // here keeps CLI11 from reading the program's own options as options of horvil-pc.
        if (inTail) {
            tail.push_back(argument);
        } else if (argument == "--") {
            inTail = true;
        } else {
            arguments.push_back(argument);
        }
    }

    CLI::App app(kDescription, "horvil-pc");
    app.set_version_flag("--version", "horvil-pc " HORVIL_VERSION);
    app.footer(kQuitting);
    app.require_subcommand(1);
    std::vector<std::string> maps;

    auto* create = app.add_subcommand("create", "make a new simulated PC in directory MACHINE");
    create->add_option("MACHINE", result.machine, "machine directory")->required();
    create->add_option("--profile", result.profile, "machine profile (see horvil-pc profiles)");
    create->add_option("--date", result.date, "clock date CCYY-MM-DD (default 1999-03-12)");
    create->add_option("--time", result.time, "clock time hh:mm:ss (default the host's time)");
    create->add_flag("--no-autoexec", result.noAutoexec, "no C:\\AUTOEXEC.BAT of its own");
    create->add_option("--bios-rom", result.biosRom,
                       "a BIOS ROM image (64, 128 or 256 KB) whose INT 1Ah the machine runs");
    create->add_option("--map", maps, "drive D: to Z: as a host folder, D=HOSTDIR");

    auto* profiles = app.add_subcommand("profiles", "list the machine profiles");
    profiles->add_flag("--settings", result.settings,
                       "list every profile setting with its allowed values and their meanings");
    auto* show = app.add_subcommand("show", "show the clocks, registers and drives of MACHINE");
    show->add_option("MACHINE", result.machine, "machine directory")->required();

    auto* clock = app.add_subcommand("clock", "set the chip and DOS, as a set-up screen would");
    clock->add_option("MACHINE", result.machine, "machine directory")->required();
    // Both are required here because ClockCommand uses them without a test; create leaves them
    // optional and has defaults.
    clock->add_option("--date", result.date, "CCYY-MM-DD")->required();
    clock->add_option("--time", result.time, "hh:mm:ss")->required();

    auto* install = app.add_subcommand("install", "copy the program files into a DOS directory");
    install->add_option("MACHINE", result.machine, "machine directory")->required();
    install->add_option("DOSDIR", result.dosDirectory, "for example A:\\")->required();

    auto* run = app.add_subcommand("run", "start Horvil.exe with the DOS command tail after --");
    run->add_option("MACHINE", result.machine, "machine directory")->required();
    AddRunOptions(*run, result.run);

    auto* boot = app.add_subcommand("boot", "restart the machine (POST and AUTOEXEC.BAT)");
    boot->add_option("MACHINE", result.machine, "machine directory")->required();
    AddRunOptions(*boot, result.run);

    auto* commandLine = app.add_subcommand(
        "command", "run the DOS command line after -- through the machine's COMMAND");
    commandLine->add_option("MACHINE", result.machine, "machine directory")->required();
    AddRunOptions(*commandLine, result.run);

    auto* summary = app.add_subcommand(
        "summary",
        "summarise the results folder DIR: machines, categories, sites, clocks to set "
        "by hand (exit 1 when DIR has no Horvil.Dat)");
    summary->add_option("DIR", result.resultsFolder, "results folder, searched with its subfolders")
        ->required();
    summary->add_option("--csv", result.csvFile,
                        "also write the table as CSV to FILE (-: standard output, for the table)");
    summary->add_option("--html", result.htmlFile,
                        "also write an HTML page with a chart to FILE (-: standard output, for "
                        "the table)");
    auto* fleet = app.add_subcommand(
        "fleet", "create and run the machines of a fleet file, many at once, on one results drive");
    fleet->add_option("FLEET", result.fleetFile, "fleet file (TOML)")->required();
    fleet->add_option("-j,--jobs", result.jobs, "machines at once (default: one for each core)")
        ->check(CLI::Range(1, 4096));
    fleet->add_option("--machines", result.machinesFolder,
                      "folder of the machine directories (default FLEET.d beside the file)");

    // A first word that names no command is named as such, not as a missing
    // command.
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    // A first word with a dash, such as --help, is left to CLI11, and so is an empty line.
    if (!arguments.empty() && arguments.front().rfind('-', 0) != 0 &&
        std::none_of(commands.begin(), commands.end(), [&](const CLI::App* command) {
            return command->get_name() == arguments.front();
        })) {
        return PcCommandLineEnd{
            2, "horvil-pc: unknown command " + arguments.front() + "\n\n" + app.help()};
    }
    // CLI11 reports help and the version by exceptions too, and their types derive from
    // ParseError, so they must be caught before it or they would end with exit code 2.
    try {
        // CLI11 wants a vector's arguments last first, as it takes them from the back.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return PcCommandLineEnd{0, app.help()};
    } catch (const CLI::CallForAllHelp&) {
        return PcCommandLineEnd{0, app.help("", CLI::AppFormatMode::All)};
    } catch (const CLI::CallForVersion&) {
        return PcCommandLineEnd{0, "horvil-pc " HORVIL_VERSION "\n"};
    } catch (const CLI::ParseError& error) {
        return PcCommandLineEnd{2, "horvil-pc: " + std::string(error.what()) + "\n\n" + app.help()};
    }

    auto refuse = [&](const std::string& line) {
        return PcCommandLineEnd{2, "horvil-pc: " + line + "\n\n" + app.help()};
    };
    // An App is true when it was named on the line. Exactly one was, so the final else can only be
    // boot; a new subcommand needs a branch of its own before it, or it would be carried out as
    // boot.
    if (*create) {
        result.kind = PcCommand::Kind::create;
    } else if (*profiles) {
        result.kind = PcCommand::Kind::profiles;
    } else if (*show) {
        result.kind = PcCommand::Kind::show;
    } else if (*clock) {
        result.kind = PcCommand::Kind::clock;
    } else if (*install) {
        result.kind = PcCommand::Kind::install;
    } else if (*run) {
        result.kind = PcCommand::Kind::run;
    } else if (*commandLine) {
        result.kind = PcCommand::Kind::command;
    } else if (*summary) {
        result.kind = PcCommand::Kind::summary;
    } else if (*fleet) {
        result.kind = PcCommand::Kind::fleet;
    } else {
        result.kind = PcCommand::Kind::boot;
    }
    if (!tail.empty() && result.kind != PcCommand::Kind::run &&
        result.kind != PcCommand::Kind::command) {
        return refuse("only run takes a DOS command tail after --");
    }
    if (result.kind == PcCommand::Kind::command && tail.empty()) {
        return refuse("command wants a DOS command line after --");
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // Words are joined by one blank, so /C and /Z become /C /Z. The blanks typed between them
        // are not known here, while those inside one quoted word are kept.
        result.run.commandTail += (i ? " " : "") + tail[i];
    }
    for (const auto& text : maps) {
        DriveMapping mapping;
        if (!ParseMapping(text, mapping)) {
            return refuse("--map wants D=HOSTDIR with a drive D to Z, got " + text);
        }
        result.maps.push_back(mapping);
    }
    // These two checks guarantee the shape that ClockOf later cuts up by position, and a day that
    // exists in its month. An option that was not given stays empty and is passed over.
    if (result.date && !IsDateArgument(*result.date)) {
        return refuse("--date wants a date CCYY-MM-DD, got " + *result.date);
    }
    if (result.time && !IsTimeArgument(*result.time)) {
        return refuse("--time wants a time of day hh:mm:ss, got " + *result.time);
    }
    return result;
}

}  // namespace horvil::app
