// Reading one typed line from the keyboard with echo on the screen, as DOS
// reads the answer to "Enter new date (mm-dd-yy): ".
//
// Characters are shown at the cursor as they are typed; Backspace takes the
// last one back; Escape drops the whole line (DOS shows a "\" and starts
// again on the next row); Enter ends the line and the row. Extended keys and
// other control characters are ignored. The line never runs past the row it
// starts on: characters that do not fit are ignored.
#pragma once

#include <cstddef>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace horvil::sim {

// DOS's line buffer holds 127 characters.
inline constexpr std::size_t kLineInputMaxLength = 127;

// Waits for the keys of one line and returns it, without the Enter.
std::string ReadTypedLine(platform::Keyboard& keyboard, platform::Screen& screen,
                          std::size_t maxLength = kLineInputMaxLength);

}  // namespace horvil::sim
