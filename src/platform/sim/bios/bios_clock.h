// The BIOS real-time clock services (INT 1Ah) of the simulated PC, over the
// clock chip, the BIOS data area and the BIOS's century settings.
//
// AH selects the service; on return CF is clear when it did its work.
//   00h  CX:DX = tick count, AL = midnight count (then cleared)
//   01h  tick count = CX:DX; the midnight count is cleared; AH = 0
//   02h  CH hours, CL minutes, DH seconds (BCD), DL = daylight-saving flag
//        (status B bit 0), AH = 0, AL = CH
//   03h  sets hours CH, minutes CL, seconds DH (BCD); status B keeps its
//        periodic and alarm interrupt bits and becomes BCD and 24-hour, every
//        other bit clear but bit 0 = DL bit 0; AH = 0, AL = new B
//   04h  CH century (as the settings say), CL year, DH month, DL day (BCD),
//        AH = 0, AL = CH
//   05h  sets year CL, month DH, day DL and the century CH as the settings
//        say; the SET bit of status B is cleared; AH = 0, AL = new B
// The read services (02h, 04h) set CF and change nothing else when the clock
// cannot be read: its clock does not work, or the chip's divider is
// stopped. The set services (03h, 05h) start a stopped divider first; they set
// CF only when its clock does not work. Before it touches the chip
// every service waits for an update in progress to end, letting machine time
// pass. Any other service sets CF.
#pragma once

#include <cstdint>

#include "platform/registers.h"
#include "platform/sim/bios/bios_clock_services.h"
#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/bios/bios_settings.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/time/time_base.h"

namespace horvil::sim {

class BiosClock {
public:
    BiosClock(RtcChip& chip, BiosDataArea& data, BiosSettings settings, MachineClock& clock);

    // The INT 1Ah handler.
    platform::Registers Call(const platform::Registers& in);

private:
    platform::Registers ReadTickCount(platform::Registers out);
    platform::Registers SetTickCount(platform::Registers out);
    platform::Registers ReadTime(platform::Registers out);
    platform::Registers SetTime(platform::Registers out);
    platform::Registers ReadDate(platform::Registers out);
    platform::Registers SetDate(platform::Registers out);
    std::uint8_t CenturyToReport(MachineTime now);
    // Waits out an update in progress; false when the chip cannot be read.
    bool ChipReadable();
    // Starts a stopped divider and waits out an update in progress; false
    // when its clock does not work.
    bool ChipWritable();
    void WaitForUpdateEnd();

    RtcChip& chip_;
    BiosDataArea& data_;
    BiosSettings settings_;
    MachineClock& clock_;
};

}  // namespace horvil::sim
