/*
 * Carries out one parsed horvil-pc command and turns its outcome into an exit status, with
 * refusals as a line on standard error. CarryOutPcCommand picks the function by the command's
 * kind. Show, clock and install open the machine, work on it and, if all went well, end in
 * SaveAndEnd, so a state that cannot be saved fails the command; create checks its settings before
 * it lets anything be made. Run, boot and command leave the work to RunOnMachine and print what it
 * collected.
 */
#include "app/machine_command.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/dist_folder.h"
#include "app/fleet_command.h"
#include "app/headless_sound.h"
#include "app/machine_report.h"
#include "app/profile_settings_text.h"
#include "app/run_procedure.h"
#include "app/summary_command.h"
#include "options/product_name.h"
#include "platform/sim/chip/rtc_registers.h"

namespace horvil::app {

namespace {

int Refuse(int code, const std::string& line) {
    std::cerr << "horvil-pc: " << line << "\n";
    return code;
}

std::uint8_t Bcd(int value) {
    return sim::BcdOf(value);
}

// "CCYY-MM-DD" and "hh:mm:ss" as the chip's registers; false when a value is
// out of its range.
bool ClockOf(const std::string& date, const std::string& time, sim::ChipClock& clock) {
    // The fixed positions and std::stoi need the exact shapes named above; other text can make
    // them throw. For the command line, IsDateArgument and IsTimeArgument see to that first.
    const int century = std::stoi(date.substr(0, 2));
    const int year = std::stoi(date.substr(2, 2));
    const int month = std::stoi(date.substr(5, 2));
    const int day = std::stoi(date.substr(8, 2));
    const int hours = std::stoi(time.substr(0, 2));
    const int minutes = std::stoi(time.substr(3, 2));
    const int seconds = std::stoi(time.substr(6, 2));
    // The day is held against 31 whatever the month; IsDateArgument knows the months' lengths and
    // the leap years.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 ||
        seconds > 59) {
        return false;
    }
    // Written only after the ranges are checked, so a refusal leaves the caller's clock as it was.
    clock = sim::ChipClock{Bcd(century), Bcd(year),    Bcd(month),   Bcd(day),
                           Bcd(hours),   Bcd(minutes), Bcd(seconds), 0};
    // Day of the week: Zeller's rule on the full year, Sunday = 1.
    int y = century * 100 + year;
    int m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at a year's end: 2000-02-29 is worked out with m = 14 and y = 1999.
    if (m < 3) {
        m += 12;
        --y;
    }
    // For 1999-03-12 the sum is 12 + 10 + 1999 + 499 - 19 + 4 = 2505, and 2505 % 7 = 6, a Friday.
    const int h = (day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
    // Moves Saturday from 0 to 7 and leaves the other days alone: Sunday's 1 stays 1 and Friday's
    // 6 stays 6.
    clock.dayOfWeek = static_cast<std::uint8_t>((h + 6) % 7 + 1);
    return true;
}

std::string HostTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[9];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

platform::TextResult<std::unique_ptr<sim::Machine>> OpenForCommand(
    const PcCommand& command, sim::TimeBaseKind time, const sim::Machine::FrontEndFactory& ui) {
    return sim::Machine::Open(command.machine, time, command.run.speed, ui);
}

// The end of a command that used the machine: its state saved, or the
// command fails.
int SaveAndEnd(sim::Machine& machine, int exitCode) {
    // The given exit code comes back only when the save worked; a failed save replaces it with
    // machineUnusable.
    if (const platform::TextStatus saved = machine.Save(); !saved) {
        return Refuse(exitcode::machineUnusable, saved.error().text());
    }
    return exitCode;
}

int ShowCommand(const PcCommand& command) {
    auto opened = OpenForCommand(command, sim::TimeBaseKind::hostTime, {});
    if (!opened) {
        return Refuse(exitcode::machineUnusable, opened.error().text());
    }
    sim::Machine& machine = *opened.value();
    // The report goes out before the save, so it is printed even when the save then fails.
    std::cout << MachineReport(machine);
    return SaveAndEnd(machine, exitcode::normal);
}

int ClockCommand(const PcCommand& command) {
    sim::ChipClock clock;
    // The command line requires both --date and --time for clock, so the optionals are filled
    // here. They are checked before the machine is opened, so a refused one leaves it alone.
    if (!ClockOf(*command.date, *command.time, clock)) {
        return Refuse(exitcode::commandLine,
                      "no such date or time: " + *command.date + " " + *command.time);
    }
    auto opened = OpenForCommand(command, sim::TimeBaseKind::hostTime, {});
    if (!opened) {
        return Refuse(exitcode::machineUnusable, opened.error().text());
    }
    sim::Machine& machine = *opened.value();
    machine.SetClock(clock);
    return SaveAndEnd(machine, exitcode::normal);
}

int InstallCommand(const PcCommand& command) {
    auto opened = OpenForCommand(command, sim::TimeBaseKind::hostTime, {});
    if (!opened) {
        return Refuse(exitcode::machineUnusable, opened.error().text());
    }
    sim::Machine& machine = *opened.value();
    std::string target = command.dosDirectory;
    if (!target.empty() && target.back() != '\\') {
        target += '\\';
    }
    // Installing onto a diskette drive puts a diskette into it first.
    if (target.size() >= 2 && target[1] == ':') {
        machine.InsertDiskette(
            static_cast<char>(std::toupper(static_cast<unsigned char>(target[0]))));
    }
    std::error_code error;
    const auto dist = FindDistFolder();
    // With the error code, a folder that cannot be opened does not throw here: the loop runs no
    // times and the test after it reports the folder. Subfolders are passed over, not entered.
    for (const auto& entry : std::filesystem::directory_iterator(dist, error)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Through the machine's own files, so the path stays inside its drive.
        auto file = machine.files().Open(target + entry.path().filename().string(),
                                         platform::OpenMode::replace);
        if (!file) {
            // The returns inside the loop leave without SaveAndEnd, so a copy that stops midway
            // does not save the machine's state here.
            return Refuse(exitcode::machineUnusable,
                          "cannot write " + target + entry.path().filename().string() + ": " +
                              std::string(platform::FileErrorText(file.error())));
        }
        const platform::FileStatus written = machine.files().Write(file.value(), bytes);
        if (!written) {
            // Not closed: the old file stays whole, as the machine drops a
            // replacement that was never closed.
            return Refuse(exitcode::machineUnusable,
                          "cannot write " + target + entry.path().filename().string());
        }
        // Closing is the step that puts the replacement in the old file's place, so its failure
        // counts as a failed write.
        if (!machine.files().Close(file.value())) {
            return Refuse(exitcode::machineUnusable,
                          "cannot write " + target + entry.path().filename().string());
        }
    }
    if (error) {
        return Refuse(exitcode::machineUnusable, "cannot read " + dist.string());
    }
    return SaveAndEnd(machine, exitcode::normal);
}

}  // namespace

std::string ProgramCommandLine(std::string_view tail) {
    std::string line = ProductFileName(".exe");
    if (!tail.empty()) {
        line += ' ';
        line += tail;
    }
    return line;
}

sim::EnvironmentBlock EnvironmentOf(const std::vector<std::string>& entries) {
    sim::EnvironmentBlock block;
    for (const auto& entry : entries) {
        // Splitting at the first equals sign gives A=B=C the name A and the value B=C. An entry
        // needs that sign; the --env check refuses one without it.
        const auto equals = entry.find('=');
        block.Set(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return block;
}

int CreateMachineCommand(
    const PcCommand& command,
    const std::function<platform::TextStatus(const std::filesystem::path&)>& finishing) {
    sim::NewMachine made;
    made.finishing = finishing;
    made.profile = command.profile;
    made.noAutoexec = command.noAutoexec;
    made.biosRom = command.biosRom;
    made.distFolder = FindDistFolder();
    for (const auto& mapping : command.maps) {
        // A letter mapped twice keeps the folder named last.
        made.maps[mapping.letter] = mapping.hostFolder;
    }
    // The clock, the profile and the mapped folders are all checked before CreateMachine, so a
    // refusal on them leaves nothing on the disk.
    if (!ClockOf(command.date.value_or("1999-03-12"), command.time.value_or(HostTimeOfDay()),
                 made.clock)) {
        return Refuse(exitcode::commandLine, "no such date or time");
    }
    if (!sim::ProfileByName(made.profile)) {
        return Refuse(exitcode::commandLine,
                      "unknown profile \"" + made.profile + "\" (horvil-pc profiles lists them)");
    }
    for (const auto& [letter, folder] : made.maps) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            return Refuse(exitcode::commandLine, "--map " + std::string(1, letter) + "=" +
                                                     folder.string() + ": not a folder");
        }
    }
    if (const platform::TextStatus created = sim::CreateMachine(command.machine, made); !created) {
        return Refuse(exitcode::machineUnusable, created.error().text());
    }
    return exitcode::normal;
}

int RunMachineCommand(const PcCommand& command) {
    MachineRun run = RunOnMachine(command);
    if (run.headless) {
        // The tones are written once the run is over. A failure adds a line to the errors but
        // leaves the run's exit status as it was.
        if (const platform::TextStatus written = WriteHeadlessSound(run.tones, command.run.sound);
            !written) {
            run.errors += "horvil-pc: " + written.error().text() + "\n";
        }
    }
    std::cout << run.screenText;
    std::cerr << run.errors;
    if (run.summary) {
        std::cout << (command.run.json ? SummaryJson(*run.summary) : SummaryText(*run.summary))
                  << std::flush;
    }
    return run.exitStatus;
}

namespace {

int CarryOutPcCommandOnce(const PcCommand& command) {
    switch (command.kind) {
        case PcCommand::Kind::profiles:
            if (command.settings) {
                std::cout << ProfileSettingsText();
                return exitcode::normal;
            }
            for (const auto& profile : sim::NamedProfiles()) {
                std::cout << profile.name << "  " << profile.description << "\n";
            }
            return exitcode::normal;
        case PcCommand::Kind::create:
            return CreateMachineCommand(command);
        case PcCommand::Kind::show:
            return ShowCommand(command);
        case PcCommand::Kind::clock:
            return ClockCommand(command);
        case PcCommand::Kind::install:
            return InstallCommand(command);
        case PcCommand::Kind::run:
        case PcCommand::Kind::boot:
        case PcCommand::Kind::command:
            return RunMachineCommand(command);
        case PcCommand::Kind::summary:
            return SummarizeResults({command.resultsFolder, command.csvFile, command.htmlFile, {}},
                                    std::cout, std::cerr);
        case PcCommand::Kind::fleet:
            return FleetCommand(command);
    }
    // Every kind named above returns, so only a value outside those cases gets here.
    return exitcode::commandLine;
}

}  // namespace

int CarryOutPcCommand(const PcCommand& command) {
    // A BIOS ROM whose handler fails leaves the command without a result.
    try {
        // Only BiosRomFailure is turned into an exit status; other exceptions go on to the caller.
        // The throw also passes over SaveAndEnd, so show, clock and install do not save then.
        return CarryOutPcCommandOnce(command);
    } catch (const sim::BiosRomFailure& failure) {
        return Refuse(exitcode::machineUnusable, failure.what());
    }
}

}  // namespace horvil::app
