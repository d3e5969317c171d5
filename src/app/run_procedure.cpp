#include "app/run_procedure.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/headless_front_end.h"
#include "app/host_breaks.h"
#include "app/machine_command.h"
#include "app/start_check.h"
#include "app/system_runner.h"
#include "app/terminal_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/headless/screen_dump.h"
#include "platform/program_end.h"
#include "records/results_database.h"

namespace horvil::app {

namespace {

// A run that could not begin: no program start, no summary.
MachineRun Refused(int code, const std::string& line) {
    MachineRun refused;
    refused.exitStatus = code;
    refused.errors = "horvil-pc: " + line + "\n";
    return refused;
}

// How the last program start of the run ended, as the runner saw it.
enum class StartEnd { none, programEnd, restart };

// Headless when asked, or when either end of the terminal is not one; then
// virtual time unless a time base is named.
sim::TimeBaseKind TimeBaseOf(const RunSettings& run, bool headless) {
    if (run.time == TimeChoice::virtualTime) {
        return sim::TimeBaseKind::virtualTime;
    }
    // --speed also sets realTime, so it leads here even in a headless run.
    if (run.time == TimeChoice::realTime) {
        return sim::TimeBaseKind::hostTime;
    }
    return headless ? sim::TimeBaseKind::virtualTime : sim::TimeBaseKind::hostTime;
}

// The screen's rows without their trailing blanks, up to the last row that
// is not blank.
std::string ShownText(const platform::TextBuffer& screen) {
    std::string text;
    std::string blankRows;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        std::string line = screen.RowText(row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            blankRows += '\n';
            continue;
        }
        text += blankRows + line + '\n';
        blankRows.clear();
    }
    return text;
}

// The rows of the screen that hold text, without their trailing blanks.
std::string WrittenRows(const platform::TextBuffer& screen) {
    std::string text;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        std::string line = screen.RowText(row);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) {
            text += line + '\n';
        }
    }
    return text;
}

// The results database, by its name on any drive.
bool IsResultsDatabase(const std::filesystem::path& host) {
    std::string name = host.filename().string();
    std::string wanted(kResultsDatabaseName);
    const auto lower = [](std::string& text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    };
    lower(name);
    lower(wanted);
    return name == wanted;
}

}  // namespace

MachineRun RunOnMachine(const PcCommand& command) {
    const RunSettings& run = command.run;
    const bool headless = run.headless || !::isatty(STDOUT_FILENO) || !::isatty(STDIN_FILENO);

    // Without --keys nobody gives a key: the run stops at its first wait
    // for one.
    headless::ScriptPlayer player;
    if (run.keysFile) {
        headless::KeyScript script = headless::ReadKeyScriptFile(*run.keysFile);
        if (!script.ok()) {
            return Refused(exitcode::commandLine,
                           "key script " + *run.keysFile + ":\n" + FormatScriptErrors(script));
        }
        player = headless::ScriptPlayer(std::move(script));
    }
    // Caught from here on, the terminal's or not; the terminal leaves them
    // to the watch.
    HostBreakWatch breaks;

    std::unique_ptr<term::Terminal> terminal;
    if (!headless) {
        term::TerminalStart started = term::Terminal::Start(
            term::ReadTerminalSettings(), term::EndingSignals::breaksLeftToFrontEnd);
        if (!started) {
            return Refused(exitcode::commandLine, "cannot use this terminal: " +
                                                      started.error().text() + " (use --headless)");
        }
        terminal = std::move(started).value();
    }
    std::optional<std::filesystem::path> screenFile;
    if (run.screenFile) {
        screenFile = *run.screenFile;
    }
    HeadlessFrontEnd* headlessFront = nullptr;
    TerminalFrontEnd* terminalFront = nullptr;
    sim::Machine::FrontEndFactory ui =
        [&](sim::Machine& machine) -> std::unique_ptr<sim::FrontEnd> {
        if (terminal) {
            auto front = std::make_unique<TerminalFrontEnd>(machine, *terminal, run.sound,
                                                            [&breaks] { breaks.HostEnds(); });
            front->keyboard().SetBreakWatch(&breaks);
            terminalFront = front.get();
            return front;
        }
        auto front = std::make_unique<HeadlessFrontEnd>(machine, player, screenFile);
        front->keyboard().SetBreakWatch(&breaks);
        headlessFront = front.get();
        return front;
    };
    auto opened = sim::Machine::Open(command.machine, TimeBaseOf(run, headless), run.speed, ui);
    if (!opened) {
        terminal.reset();
        return Refused(exitcode::machineUnusable, opened.error().text());
    }
    sim::Machine& machine = *opened.value();
    // The runner counts the program starts (a run that comes back to the
    // prompt without any is told why, and never passes for a run that was
    // made) and notes how each ended; the files note the last line the run
    // added to the results database.
    int programStarts = 0;
    StartEnd lastEnd = StartEnd::none;
    int lastExitCode = 0;
    machine.SetProgramRunner([&](platform::Pc& pc) {
        ++programStarts;
        try {
            lastExitCode = RunSystemProgramStart(pc);
            lastEnd = StartEnd::programEnd;
            return lastExitCode;
        } catch (const platform::MachineRestart&) {
            lastEnd = StartEnd::restart;
            throw;
        }
    });
    RunSummary summary;
    if (!terminal) {
        machine.files().SetRecordSink(
            [&](const std::filesystem::path& host, std::string_view record) {
                if (IsResultsDatabase(host)) {
                    AddDatabaseLine(summary, host, record, [&](std::string_view path) {
                        return machine.files().HostPathOf(path);
                    });
                }
            });
    }

    MachineRun result;
    result.headless = !terminal;
    const auto keepTones = [&] {
        if (headlessFront != nullptr) {
            result.tones = headlessFront->tones().tones();
        }
    };
    const auto summarise = [&](std::string_view end) {
        if (!result.headless ||
            (command.kind == PcCommand::Kind::command && lastEnd == StartEnd::none)) {
            return;
        }
        summary.ended = end;
        summary.status = result.exitStatus;
        result.summary = summary;
    };
    std::optional<platform::TextResult<sim::MachineOutcome>> followed;
    try {
        if (command.kind == PcCommand::Kind::boot) {
            followed = machine.Boot(run.maxBoots);
        } else if (command.kind == PcCommand::Kind::command) {
            followed = machine.RunFromPrompt(run.startDirectory, run.commandTail,
                                             EnvironmentOf(run.environment), run.maxBoots);
        } else {
            followed =
                machine.RunFromPrompt(run.startDirectory, ProgramCommandLine(run.commandTail),
                                      EnvironmentOf(run.environment), run.maxBoots);
        }
        // A run the host ended never reached the rest of its script.
        if (!terminal && !breaks.hostEnding()) {
            player.CheckFinished();
        }
    } catch (const platform::ProgramStop&) {
        const platform::TextStatus saved = machine.Save();
        if (terminal) {
            terminal->KeepScreen(machine.screen());
        }
        terminal.reset();
        keepTones();
        result.exitStatus = exitcode::incomplete;
        result.errors =
            "horvil-pc: stopped at once by a second Ctrl-C: the run's own end was not done "
            "(clocks and AUTOEXEC.BAT as they stood); the machine is saved as it stands\n";
        if (!saved) {
            result.errors =
                "horvil-pc: stopped at once by a second Ctrl-C; " + saved.error().text() + "\n";
        }
        return result;
    } catch (const headless::ScriptFailure& failure) {
        const platform::TextStatus saved = machine.Save();
        terminal.reset();
        keepTones();
        result.exitStatus = exitcode::scriptFailed;
        result.errors = headless::FormatScriptFailure(failure, machine.screen());
        if (failure.withoutScript && screenFile) {
            // The screen file of a run that stopped for want of a script
            // says so below the screen where the program waits.
            if (const platform::TextStatus written =
                    headless::WriteScreenDump(machine.screen(), *screenFile, failure.message);
                !written) {
                result.errors += "horvil-pc: " + written.error().text() + "\n";
            }
        }
        if (!saved) {
            // The script's failure is the command's; the lost state is told too.
            result.errors += "horvil-pc: " + saved.error().text() + "\n";
        }
        summarise(ended::keyScript);
        return result;
    }
    const bool shownInTerminal = terminal != nullptr;
    if (command.kind == PcCommand::Kind::boot) {
        // A boot's screen is the machine's own (POST, AUTOEXEC.BAT), written
        // with no program start that would show it: shown as the machine
        // stopped.
        if (terminalFront == nullptr && screenFile) {
            if (const platform::TextStatus written =
                    headless::WriteScreenDump(machine.screen(), *screenFile);
                !written) {
                result.errors += "horvil-pc: " + written.error().text() + "\n";
            }
        }
    }
    if (terminal && !terminal->keepsScreen()) {
        // No program start ended (a boot to the prompt, a DOS command): the
        // terminal keeps the machine's screen as it stands.
        terminal->KeepScreen(machine.screen());
    }
    terminal.reset();
    keepTones();
    for (const std::string& line : machine.coreLog()) {
        result.errors += "horvil-pc: " + line + "\n";
    }
    if (!followed->ok()) {
        result.exitStatus = exitcode::machineUnusable;
        result.errors += "horvil-pc: " + followed->error().text() + "\n";
        summarise(ended::machine);
        return result;
    }
    const sim::MachineOutcome& outcome = followed->value();
    if (command.kind == PcCommand::Kind::command && !shownInTerminal && headless) {
        result.screenText = ShownText(machine.screen());
    }
    if (outcome.kind == sim::MachineOutcome::Kind::bootLimit) {
        result.exitStatus = exitcode::incomplete;
        result.errors += sim::Machine::BootLimitMessage(run.maxBoots) + "\n";
        summarise(ended::startLimit);
        return result;
    }
    // A command line may run no program of ours: only `run` and `boot` must
    // have started one.
    if (programStarts == 0 && command.kind != PcCommand::Kind::command) {
        std::optional<StartFault> fault;
        if (command.kind == PcCommand::Kind::boot) {
            fault = FindAutoexecFault(machine);
        } else {
            fault = FindStartFault(machine, run.startDirectory);
        }
        if (fault) {
            result.exitStatus = fault->exitStatus;
            result.errors += "horvil-pc: " + fault->line + "\n";
            return result;
        }
    }
    result.exitStatus =
        command.kind == PcCommand::Kind::command ? outcome.errorLevel : outcome.exitCode;
    if (result.headless && lastEnd != StartEnd::none &&
        summary.flag == horvil::kIncompleteFinishFlag && !summary.message.empty()) {
        // The program's own end of an incomplete run clears its screen as it
        // leaves: the reason it gave stays on standard error.
        result.errors += "horvil-pc: the run ended Incomplete: " + summary.message + "\n";
    }
    if (lastEnd == StartEnd::programEnd && lastExitCode == exitcode::commandLine &&
        !shownInTerminal) {
        // The program's own error screen, for the one who reads standard error.
        result.errors += WrittenRows(machine.screen());
    }
    summarise(lastEnd == StartEnd::none               ? ended::prompt
              : lastEnd == StartEnd::restart          ? ended::restart
              : lastExitCode == exitcode::commandLine ? ended::error
                                                      : ended::final);
    return result;
}

}  // namespace horvil::app
