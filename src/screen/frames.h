// Drawing on the 80x25 text screen: clearing it, framed boxes, centred lines
// and blanked blocks. Positions are (row, column) from 1; every drawing uses
// the colours currently selected, except ResetScreen.
#pragma once

#include <string_view>

#include "platform/pc.h"

namespace horvil {

// Light grey on black, the whole screen blank, the cursor at (1, 1).
void ResetScreen(platform::Pc& pc);
// A box over columns left to right and rows top to bottom, its inside blank.
// No print of the frame ends its line.
void DrawFrame(platform::Pc& pc, int top, int left, int right, int bottom);
// The text on `row`, starting at column (82 - length) / 2 rounded to the
// nearest whole number, halves to the even one; the line is ended.
void CentreText(platform::Pc& pc, int row, std::string_view text);
// right - left - 1 blanks from column `left` on each row from top to bottom,
// each line ended.
void ClearBlock(platform::Pc& pc, int top, int left, int right, int bottom);

}  // namespace horvil
