// The frame and text line of the prompt box, shared by the prompt box and
// the closing box of the program's end.
#pragma once

#include <string_view>

#include "platform/pc.h"

namespace horvil {

inline constexpr std::string_view kPressAnyKeyToCloseText = "      Press any key to close      ";
inline constexpr std::string_view kDoneText = "               Done               ";

// Yellow on blue, the frame over rows 21 to 23 and columns 23 to 58, its
// inside (34 characters) blank.
void DrawPromptFrame(platform::Pc& pc);
// The text at (22, 24), in the colours the frame left selected.
void ShowPromptText(platform::Pc& pc, std::string_view text);

}  // namespace horvil
