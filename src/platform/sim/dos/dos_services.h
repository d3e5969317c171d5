// The DOS services (INT 21h) of the simulated PC that the system calls:
// current drive, date and time, version.
//
// 19h current drive (AL, 0 for A:); 2Ah get date (CX year, DH month, DL day,
// AL weekday); 2Bh set date (AL 00h, or FFh when refused); 2Ch get time
// (CH hours, CL minutes, DH seconds, DL hundredths); 2Dh set time (AL 00h or
// FFh); 30h version (AL major, AH minor, BH OEM FFh, BL:CX serial 0). Any
// other function does nothing and returns AL = 00h, every other register as
// it came.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/registers.h"
#include "platform/sim/dos/dos_clock.h"

namespace horvil::sim {

// INT 21h functions (AH) that DOS here knows.
inline constexpr std::uint8_t kDosCurrentDrive = 0x19;
inline constexpr std::uint8_t kDosGetDate = 0x2A;
inline constexpr std::uint8_t kDosSetDate = 0x2B;
inline constexpr std::uint8_t kDosGetTime = 0x2C;
inline constexpr std::uint8_t kDosSetTime = 0x2D;
inline constexpr std::uint8_t kDosGetVersion = 0x30;

// AL after a set date or set time.
inline constexpr std::uint8_t kDosSetAccepted = 0x00;
inline constexpr std::uint8_t kDosSetRefused = 0xFF;
// BH of the version call.
inline constexpr std::uint8_t kDosOemNumber = 0xFF;

// The DOS version a machine reports, both parts in binary (6.22 is 6 and 22).
struct DosVersion {
    std::uint8_t major = 6;
    std::uint8_t minor = 22;
    friend bool operator==(const DosVersion&, const DosVersion&) = default;
};

// The current drive as its letter ('A' to 'Z').
using CurrentDriveQuery = std::function<char()>;

class DosServices {
public:
    DosServices(DosClock& clock, CurrentDriveQuery currentDrive, DosVersion version);

    // One INT 21h call.
    platform::Registers Call(const platform::Registers& in);

private:
    DosClock& clock_;
    CurrentDriveQuery currentDrive_;
    DosVersion version_;
    // The date and weekday of the day count read last: the count moves once
    // a day, the date is asked for many times a second.
    struct DateOfCount {
        bool made = false;
        std::uint16_t dayCount = 0;
        DosDate date;
        std::uint8_t weekday = 0;
    } lastDate_;
};

}  // namespace horvil::sim
