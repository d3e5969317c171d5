// horvil-pc: makes, shows, sets and runs simulated PCs.
#include <csignal>
#include <iostream>

#include "app/fleet_run_end.h"
#include "app/machine_command.h"
#include "app/pc_command_line.h"

namespace {

int CarryOut(int argc, char** argv) {
    auto parsed = horvil::app::ParsePcCommandLine(argc, argv);
    if (auto* end = std::get_if<horvil::app::PcCommandLineEnd>(&parsed)) {
        (end->exitCode == 0 ? std::cout : std::cerr) << end->text;
        return end->exitCode;
    }
    return horvil::app::CarryOutPcCommand(std::get<horvil::app::PcCommand>(parsed));
}

}  // namespace

int main(int argc, char** argv) {
    // A printer spooler that goes away must not end the machine.
    std::signal(SIGPIPE, SIG_IGN);
    // A fleet that started this run hears of its end before the process is
    // gone (fleet_run_end.h): once the command is done, the machine saved and
    // the output flushed.
    horvil::app::RunEndReport fleet = horvil::app::RunEndReport::FromEnvironment();
    const int status = CarryOut(argc, argv);
    std::cout.flush();
    std::cerr.flush();
    fleet.Tell(status);
    return status;
}
