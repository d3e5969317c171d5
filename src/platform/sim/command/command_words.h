// Taking a command line apart as COMMAND does: blank-separated words, and
// case-insensitive comparison of command names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horvil::sim {

// Blank and tab: the separators between the words of a command line.
bool IsBlank(char c);
// The text without leading and trailing blanks.
std::string_view TrimBlanks(std::string_view text);
// The blank-separated words of `text`.
std::vector<std::string_view> SplitWords(std::string_view text);
// Whether the two texts are equal without regard to the case of a-z.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace horvil::sim
