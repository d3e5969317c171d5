// The option letters and their flags: setting the flags from the option
// characters of a command line, and the combinations that are refused.
#pragma once

#include <string_view>

#include "run_data/run_options.h"

namespace horvil {

// Sets the flag of every letter that occurs in `optionCharacters`; letters
// without a flag and "?" set nothing, and no flag is cleared.
void SetOptionFlags(std::string_view optionCharacters, RunOptions& options);

// True when two options that exclude each other are both set (P and J, P and
// E, Q and Z, Q and W, W and Z, A and C), or when `diskOptionRequired` and
// neither A nor C is set.
bool IsRefusedCombination(const RunOptions& options, bool diskOptionRequired);

}  // namespace horvil
