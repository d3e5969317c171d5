/*
 * Answers one INT 21h call by copying the caller's registers, dispatching on AH and overwriting
 * only what that function returns, so the rest comes back as it went in. Dates and times go
 * through a DosClock held by reference, which must outlive this object, and its verdict on a set
 * call becomes AL. The drive letter is asked for afresh at each current-drive call.
 */
#include "platform/sim/dos/dos_services.h"

#include <utility>

namespace horvil::sim {
namespace {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;
using platform::SetHighByte;
using platform::SetLowByte;

constexpr char kFirstDrive = 'A';
constexpr char kLowerCaseOffset = 'a' - 'A';

// Either case gives the same number: 'c' (99) becomes 'C' (67), and less 'A' (65) that is 2. The
// caller must supply a letter, as none is checked for here.
std::uint8_t DriveNumberOf(char letter) {
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - kLowerCaseOffset);
    }
    return static_cast<std::uint8_t>(letter - kFirstDrive);
}

std::uint8_t SetResult(bool accepted) {
    return accepted ? kDosSetAccepted : kDosSetRefused;
}

}  // namespace

DosServices::DosServices(DosClock& clock, CurrentDriveQuery currentDrive, DosVersion version)
    : clock_(clock), currentDrive_(std::move(currentDrive)), version_(version) {}

Registers DosServices::Call(const Registers& in) {
    Registers out = in;
    switch (HighByte(in.ax)) {
        case kDosCurrentDrive:
            SetLowByte(out.ax, DriveNumberOf(currentDrive_()));
            break;
        case kDosGetDate: {
            const std::uint16_t dayCount = clock_.ReadDayCount();
            // The `made` flag is needed because day count 0 is a real date and also the cache's
            // initial count. Setting a date needs no reset here: a changed count misses the
            // comparison by itself.
            if (!lastDate_.made || lastDate_.dayCount != dayCount) {
                lastDate_ = DateOfCount{.made = true,
                                        .dayCount = dayCount,
                                        .date = DateOfDayCount(dayCount),
                                        .weekday = WeekdayOfDayCount(dayCount)};
            }
            const DosDate& date = lastDate_.date;
            out.cx = date.year;
            out.dx = MakeWord(date.month, date.day);
            SetLowByte(out.ax, lastDate_.weekday);
            break;
        }
        case kDosSetDate: {
            const DosDate date{in.cx, HighByte(in.dx), LowByte(in.dx)};
            SetLowByte(out.ax, SetResult(clock_.SetDate(date)));
            break;
        }
        case kDosGetTime: {
            const DosTime time = clock_.ReadTime();
            out.cx = MakeWord(time.hours, time.minutes);
            out.dx = MakeWord(time.seconds, time.hundredths);
            break;
        }
        case kDosSetTime: {
            const DosTime time{HighByte(in.cx), LowByte(in.cx), HighByte(in.dx), LowByte(in.dx)};
            SetLowByte(out.ax, SetResult(clock_.SetTime(time)));
            break;
        }
        case kDosGetVersion:
            // The major version is the low byte: 6.22 gives AX = 1606h.
            out.ax = MakeWord(version_.minor, version_.major);
            out.bx = MakeWord(kDosOemNumber, 0);
            out.cx = 0;
            break;
        default:
            SetLowByte(out.ax, 0);
            break;
    }
    return out;
}

}  // namespace horvil::sim
