// horvil: the Horvil year-2000 clock test on the user's simulated PC, in the
// terminal. The arguments are the DOS command tail ("horvil /C").
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/machine_command.h"

namespace {

// The lookup order told here is the one DefaultMachine carries out, so the two have to change
// together.
constexpr const char* kHelp =
    "Usage: horvil [DOS COMMAND TAIL]\n"
    "       horvil --help | --version\n"
    "\n"
    "Runs the Horvil year-2000 clock test (Horvil.exe) on your simulated PC, in\n"
    "this terminal, starting in C:\\Y2K. The arguments are the program's own\n"
    "command line, for example:\n"
    "\n"
    "  horvil /C          a run from the fixed disk\n"
    "  horvil /H          the documentation and the quick help screen\n"
    "  horvil /?          the quick help screen\n"
    "\n"
    "The machine is the one named by HORVIL_MACHINE, else\n"
    "$XDG_STATE_HOME/horvil/pc (made on first use with the default profile).\n"
    "horvil-pc makes, shows and sets machines and runs them headless.\n"
    "\n"
    "To quit: Ctrl-C ends the run the program's own way (clocks and AUTOEXEC.BAT\n"
    "back, the run recorded Incomplete, exit 1); Ctrl-C again within 2 s stops at\n"
    "once with the machine saved as it stands. SIGTERM and SIGHUP end it as the\n"
    "first Ctrl-C does. In the menu (F1), F10 ends the run. The last screen stays\n"
    "in the terminal.\n"
    "\n"
    "Exit status: 0 the run's finish flag says Complete (also with a test\n"
    "skipped); 1 it says Incomplete (terminated, ended early, or a failure\n"
    "after the tests) or the results were not saved; 2 a command-line error;\n"
    "4 the machine is missing, locked or unreadable. A restart after the run\n"
    "keeps the run's status.\n";

// Takes the first of the variables that is set and not empty; an empty one counts as unset.
// HORVIL_MACHINE is the whole path of the machine, while the others only give the folder that
// "horvil/pc" is added to: HOME=/home/u gives /home/u/.local/state/horvil/pc.
std::filesystem::path DefaultMachine() {
    if (const char* named = std::getenv("HORVIL_MACHINE"); named && *named) {
        return named;
    }
    std::filesystem::path state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        state = std::filesystem::path(home) / ".local" / "state";
    } else {
        // Without any of the variables the path is relative, so the machine depends on the current
        // directory.
        state = ".";
    }
    return state / "horvil" / "pc";
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a closed pipe then fails with an error and does not kill the process in the
    // middle of a run.
    std::signal(SIGPIPE, SIG_IGN);
    // Taken as an option only when it stands alone; beside other arguments it goes into the DOS
    // command tail.
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << kHelp;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "horvil " HORVIL_VERSION "\n";
        return 0;
    }
    horvil::app::PcCommand command;
    command.machine = DefaultMachine().string();
    std::error_code error;
    // The machine file decides, not the folder: a folder without machine.toml still leads to
    // creation.
    if (!std::filesystem::exists(std::filesystem::path(command.machine) / "machine.toml", error)) {
        // A failure here does not throw; control goes on to CreateMachineCommand, whose status
        // decides.
        std::filesystem::create_directories(std::filesystem::path(command.machine).parent_path(),
                                            error);
        horvil::app::PcCommand create = command;
        create.kind = horvil::app::PcCommand::Kind::create;
        if (const int made = horvil::app::CreateMachineCommand(create); made != 0) {
            return made;
        }
    }
    command.kind = horvil::app::PcCommand::Kind::run;
    for (int i = 1; i < argc; ++i) {
        // Joins the arguments with single blanks and none in front: "/C" and "/Z" give "/C /Z". No
        // arguments add nothing.
        command.run.commandTail += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return horvil::app::CarryOutPcCommand(command);
}
