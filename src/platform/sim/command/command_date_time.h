// COMMAND's Date and Time: show DOS's current value, ask for a new one, set
// DOS when one is typed.
//
// "Current date is Fri 03-12-1999" and "Enter new date (mm-dd-yy): " take a
// date as month, day and year separated by "-", "/" or "."; a year of one or
// two digits is 1980-1999 from 80 up, 2000-2079 below. "Current time is
// 10:20:30.45" and "Enter new time: " take hours[:minutes[:seconds[.hundredths]]]
// (":" or "." between the parts), 24-hour, or 12-hour with a closing "a" or
// "p". Enter alone keeps the value. A value that cannot be read, or that DOS
// refuses (INT 21h 2Bh / 2Dh return AL = FFh), gives "Invalid date" or
// "Invalid time" and the question again. A value given on the command line
// ("Date 12-31-99") is tried first, without showing the current one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sim/dos/dos_clock.h"

namespace horvil::sim {

// A typed date or time, or nothing when it cannot be read as one.
std::optional<DosDate> ParseTypedDate(std::string_view text);
std::optional<DosTime> ParseTypedTime(std::string_view text);

// The commands; `arguments` is the text after the command name.
int RunDateCommand(platform::Interrupts& interrupts, platform::Keyboard& keyboard,
                   platform::Screen& screen, std::string_view arguments);
int RunTimeCommand(platform::Interrupts& interrupts, platform::Keyboard& keyboard,
                   platform::Screen& screen, std::string_view arguments);

}  // namespace horvil::sim
