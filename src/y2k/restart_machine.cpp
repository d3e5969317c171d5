// The restart of the machine: the operator is told, then the machine is
// restarted by the 16-byte restart program, or, under Windows or option U,
// the program ends and the operator restarts by hand.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/product_name.h"
#include "platform/program_end.h"
#include "platform/result.h"
#include "records/results_database.h"
#include "run/unexpected_failure.h"
#include "screen/boxes.h"
#include "screen/end_program.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "y2k/restart_test.h"
#include "y2k/test_catalogue.h"

namespace horvil {

namespace {

using platform::colour::black;
using platform::colour::brightWhite;
using platform::colour::lightGrey;
using platform::colour::red;

// The restart program: sets the BIOS warm-start flag and jumps to the
// processor's reset entry.
constexpr std::array<std::uint8_t, 16> kRestartProgram = {
    0xB8, 0x40, 0x00,              // MOV AX,0040h   the BIOS data area
    0x8E, 0xD8,                    // MOV DS,AX
    0xB8, 0x34, 0x12,              // MOV AX,1234h   the warm-start value
    0xA3, 0x72, 0x00,              // MOV [0072h],AX skip the memory test
    0xEA, 0x00, 0x00, 0xFF, 0xFF,  // JMP FFFF:0000  the reset entry
};

constexpr int kBoxTop = 7;
constexpr int kBoxLeft = 4;
constexpr int kBoxRight = 77;

// The lines of the restart instructions box.
std::vector<std::string> InstructionLines(const Run& run, bool windows, bool testsDone) {
    const RunOptions& options = run.options;
    const std::string product(kProductName);
    const bool byHand = options.userReboots || windows;
    std::vector<std::string> lines;
    lines.push_back(byHand ? "It is now necessary for you to restart your computer."
                           : "It is now necessary for " + product + " to restart your computer.");
    if (windows) {
        lines.emplace_back("Please exit all other running applications now.");
        lines.emplace_back("Then immediately exit Windows and restart this computer.");
    }
    if (testsDone) {
        if (options.networkReboot) {
            lines.emplace_back("After restarting the computer and the network connection,");
            lines.emplace_back("");
            lines.push_back("*****-->     RUN " + product +
                            " AGAIN TO SAVE THE TEST RESULTS     <--*****");
            lines.emplace_back("");
        } else {
            lines.push_back("The " + product + " testing procedure is complete.  Restarting");
            lines.emplace_back("this computer now will return it to it's normal configuration.");
        }
    } else {
        lines.push_back("After restarting " + product + " will resume the testing procedure.");
    }
    if (byHand) {
        lines.emplace_back("You may now shut down and restart this computer.");
        lines.push_back(windows ? "Press any key to terminate this DOS Session."
                                : "Press a key to close " + product + " before rebooting.");
    } else {
        lines.emplace_back("Press any key to reboot this computer.");
    }
    return lines;
}

void WaitForKey(Run& run) {
    ReadKey(run.pc, run.status, run.actualTime, run.options);
}

// The restart program, whole or not at all: a part of a program must never
// run.
platform::TextStatus WriteRestartProgram(Run& run, const std::string& path) {
    platform::Files& files = run.pc.files;
    auto opened = files.Open(path, platform::OpenMode::createNew);
    if (!opened) {
        return FileFailure("create", path, opened.error());
    }
    const std::string bytes(kRestartProgram.begin(), kRestartProgram.end());
    const platform::FileStatus written = files.Write(opened.value(), bytes);
    const platform::FileStatus closed = files.Close(opened.value());
    if (written && closed) {
        return {};
    }
    // The next start deletes an old restart program before it makes one, so
    // a part that cannot be deleted here never runs either.
    platform::IgnoreResult(files.Delete(path));
    return FileFailure("write", path, written ? closed.error() : written.error());
}

}  // namespace

void RestartMachine(Run& run) {
    platform::Pc& pc = run.pc;
    const RunOptions& options = run.options;
    const bool windows = pc.environment.HasValue("WINDIR") || pc.environment.HasValue("windir");
    const auto marker = pc.environment.Get(kRestartMarkerName);
    const bool extraRestartDone =
        marker && *marker == "TRUE" && options.extraReboot && options.noRebootTest;
    // The run after the restart (or the extra restart's second start): the
    // testing is over.
    const bool testsDone = options.restartRun || extraRestartDone;

    bool showBox = options.networkReboot && !run.status.savingLeftover && testsDone;
    if (options.userReboots || windows) {
        showBox = true;
    }
    if (run.status.resultsNotSaved) {
        showBox = false;
    }

    if (options.logAll) {
        run.log.Close();
    }

    int lineCount = 0;
    if (showBox) {
        const std::vector<std::string> lines = InstructionLines(run, windows, testsDone);
        lineCount = static_cast<int>(lines.size());
        ResetScreen(pc);
        // The box takes the grid's place: the wait for the key must not
        // draw clock values over it.
        run.status.gridShown = false;
        pc.screen.SetColour(brightWhite, red);
        DrawFrame(pc, kBoxTop, kBoxLeft, kBoxRight, lineCount + 8);
        for (int i = 1; i <= lineCount; ++i) {
            CentreText(pc, kBoxTop + i, lines[static_cast<std::size_t>(i - 1)]);
        }
        WaitForKey(run);
    } else {
        if (run.status.testingFinished) {
            ShowStatusBox(pc, "Ready to reboot and restore configuration");
            if (options.quickMode && !options.networkReboot) {
                WaitForKey(run);
            }
        } else {
            ShowStatusBox(pc, "Ready to reboot and continue with testing");
        }
        ShowPromptBox(pc, prompt::pressAnyKey, options, run.status);
        if (!options.zoomMode && !options.quickMode) {
            WaitForKey(run);
        }
    }

    // The restart after the final screen ends the run: its exit status is the
    // run's own. A restart in the middle of the run is no end of it: it
    // carries "incomplete", which stands only when the start after it never
    // runs (that start ends with the run's own status). A program that ends
    // for the operator to restart by hand ends as before.
    const int exitCode = run.status.testingFinished ? RunExitStatus(run) : 0;
    const int restartExitCode = run.status.testingFinished ? exitCode : kIncompleteExitCode;
    if (options.userReboots || windows) {
        pc.screen.SetColour(lightGrey, black);
        pc.screen.Locate(showBox ? lineCount + 9 : 2, 1);
        EndProgram(pc, options, run.log, exitCode);
    }

    ShowPromptBox(pc, prompt::wait, options, run.status);
    const std::string program = run.locations.WorkLocation() + std::string(kRestartProgramName);
    if (!FileExists(pc, program)) {
        RequireSuccess(WriteRestartProgram(run, program));
    }
    // On a real machine this does not come back. The restart passes on with
    // the run's exit status: this is the only place the system touches the
    // end of a program start on its way out, and it lets it go on at once.
    try {
        pc.commands.Run(program);
    } catch (platform::MachineRestart& restart) {
        restart.exitCode = restartExitCode;
        throw;
    }
    // The program came back (it could not be read, say): a restart in the
    // middle of the run that did not happen leaves the run nowhere to go on.
    if (!run.status.testingFinished) {
        FailUnexpectedly(platform::ErrorText("cannot run " + program));
    }
}

}  // namespace horvil
