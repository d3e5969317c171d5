#include "app/run_procedure.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/headless_front_end.h"
#include "app/host_breaks.h"
#include "app/machine_command.h"
#include "app/system_runner.h"
#include "app/terminal_front_end.h"
#include "platform/headless/key_script.h"
#include "platform/program_end.h"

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

    headless::KeyScript script;
    if (run.keysFile) {
        script = headless::ReadKeyScriptFile(*run.keysFile);
        if (!script.ok()) {
            return Refused(exitcode::commandLine,
                           "key script " + *run.keysFile + ":\n" + FormatScriptErrors(script));
        }
    }
    headless::ScriptPlayer player(std::move(script));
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
    sim::Machine::FrontEndFactory ui =
        [&](sim::Machine& machine) -> std::unique_ptr<sim::FrontEnd> {
        if (terminal) {
            auto front = std::make_unique<TerminalFrontEnd>(machine, *terminal, run.sound,
                                                            [&breaks] { breaks.HostEnds(); });
            front->keyboard().SetBreakWatch(&breaks);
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
    machine.SetProgramRunner(RunSystemProgramStart);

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
        if (!saved) {
            // The script's failure is the command's; the lost state is told too.
            result.errors += "horvil-pc: " + saved.error().text() + "\n";
        }
        return result;
    }
    if (terminal && !terminal->keepsScreen()) {
        // No program start ended (a boot to the prompt, a DOS command): the
        // terminal keeps the machine's screen as it stands.
        terminal->KeepScreen(machine.screen());
    }
    terminal.reset();
    keepTones();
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
    result.exitStatus =
        command.kind == PcCommand::Kind::command ? outcome.errorLevel : outcome.exitCode;
    return result;
}

}  // namespace horvil::app
