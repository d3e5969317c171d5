// horvil-pc: makes, shows, sets and runs simulated PCs.
#include <csignal>
#include <iostream>

#include "app/machine_command.h"
#include "app/pc_command_line.h"

int main(int argc, char** argv) {
    // A printer spooler that goes away must not end the machine.
    std::signal(SIGPIPE, SIG_IGN);
    auto parsed = horvil::app::ParsePcCommandLine(argc, argv);
    if (auto* end = std::get_if<horvil::app::PcCommandLineEnd>(&parsed)) {
        (end->exitCode == 0 ? std::cout : std::cerr) << end->text;
        return end->exitCode;
    }
    return horvil::app::CarryOutPcCommand(std::get<horvil::app::PcCommand>(parsed));
}
