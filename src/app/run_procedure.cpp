#include "app/run_procedure.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/headless_front_end.h"
#include "app/machine_command.h"
#include "app/start_check.h"
#include "app/system_runner.h"
#include "app/terminal_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/headless/screen_dump.h"

namespace horvil::app {

namespace {

MachineRun Refused(int code, const std::string& line) {
    MachineRun refused;
    refused.exitStatus = code;
    refused.errors = "horvil-pc: " + line + "\n";
    return refused;
}

// Headless when asked, or when either end of the terminal is not one; then
// virtual time unless a time base is named.
sim::TimeBaseKind TimeBaseOf(const RunSettings& run, bool headless) {
    if (run.time == TimeChoice::virtualTime) {
        return sim::TimeBaseKind::virtualTime;
    }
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

    std::unique_ptr<term::Terminal> terminal;
    if (!headless) {
        term::TerminalStart started = term::Terminal::Start(term::ReadTerminalSettings());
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
    sim::Machine::FrontEndFactory ui =
        [&](sim::Machine& machine) -> std::unique_ptr<sim::FrontEnd> {
        if (terminal) {
            return std::make_unique<TerminalFrontEnd>(machine, *terminal, run.sound);
        }
        auto front = std::make_unique<HeadlessFrontEnd>(machine, player, screenFile);
        headlessFront = front.get();
        return front;
    };
    auto opened = sim::Machine::Open(command.machine, TimeBaseOf(run, headless), run.speed, ui);
    if (!opened) {
        terminal.reset();
        return Refused(exitcode::machineUnusable, opened.error().text());
    }
    sim::Machine& machine = *opened.value();
    // A run that comes back to the prompt without any program start is told
    // why, and never passes for a run that was made.
    int programStarts = 0;
    machine.SetProgramRunner([&programStarts](platform::Pc& pc) {
        ++programStarts;
        return RunSystemProgramStart(pc);
    });

    MachineRun result;
    const auto keepTones = [&] {
        if (headlessFront != nullptr) {
            result.tones = headlessFront->tones().tones();
        }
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
        if (!terminal) {
            player.CheckFinished();
        }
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
        return result;
    }
    terminal.reset();
    keepTones();
    for (const std::string& line : machine.coreLog()) {
        result.errors += "horvil-pc: " + line + "\n";
    }
    if (!followed->ok()) {
        result.exitStatus = exitcode::machineUnusable;
        result.errors = "horvil-pc: " + followed->error().text() + "\n";
        return result;
    }
    const sim::MachineOutcome& outcome = followed->value();
    if (command.kind == PcCommand::Kind::command && !terminal && headless) {
        result.screenText = ShownText(machine.screen());
    }
    if (outcome.kind == sim::MachineOutcome::Kind::bootLimit) {
        result.exitStatus = exitcode::incomplete;
        result.errors = sim::Machine::BootLimitMessage(run.maxBoots) + "\n";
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
            result.errors = "horvil-pc: " + fault->line + "\n";
            return result;
        }
    }
    result.exitStatus =
        command.kind == PcCommand::Kind::command ? outcome.errorLevel : outcome.exitCode;
    return result;
}

}  // namespace horvil::app
