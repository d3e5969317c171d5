/*
 * Builds the report by appending to one string: the clock layers first, then the chip's registers,
 * then the drives and profile from the machine's settings.
 */
#include "app/machine_report.h"

#include <cstdio>

#include "clock/clock_access.h"
#include "platform/sim/chip/rtc_registers.h"

namespace horvil::app {

namespace {

std::string HexByte(std::uint8_t value) {
    // Two hex digits and the closing null fill the three chars exactly: 10 gives "0A".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

std::string MachineReport(sim::Machine& machine) {
    platform::Pc& pc = machine.pc();
    std::string out;
    // Each layer read as a program on the machine reads it.
    out += "CMOS " + CmosDateText(pc) + " " + CmosTimeText(pc) + "\n";
    out += "BIOS " + BiosDateText(pc) + " " + BiosTimeText(pc) + "\n";
    out += "OS " + DosDateText(pc) + " " + DosTimeText(pc) + "\n";
    out += "registers";
    // One instant serves all the register reads below, so a second that passes during the loop
    // cannot split the registers between two times.
    const sim::MachineTime now = machine.clock().Now();
    for (std::uint8_t index = 0x00; index <= sim::kStatusA; ++index) {
        out += " " + HexByte(index) + "=" + HexByte(machine.chip().Read(index, now));
    }
    out += " " + HexByte(sim::kCenturyRegister) + "=" +
           HexByte(machine.chip().Read(sim::kCenturyRegister, now)) + "\n";
    out += std::string("boot ") + machine.BootDrive() + ":\n";
    for (const auto& [letter, drive] : machine.settings().drives) {
        // A relative drive folder is taken from the machine's directory, not from the current
        // directory of the process.
        const auto folder =
            drive.folder.is_absolute() ? drive.folder : machine.directory().root() / drive.folder;
        out += std::string("drive ") + letter + ": " + folder.string();
        if (drive.diskette) {
            out += drive.inserted ? " (diskette in)" : " (no diskette)";
        }
        out += "\n";
    }
    out += "profile " + machine.settings().profile.name + "\n";
    return out;
}

}  // namespace horvil::app
