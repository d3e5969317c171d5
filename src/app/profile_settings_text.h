// The text of `horvil-pc profiles --settings`: every setting a machine file
// may vary, what it decides, its allowed values and their meanings. The
// manual page carries the same text, made from this output at build time.
#pragma once

#include <string>

namespace horvil::app {

std::string ProfileSettingsText();

}  // namespace horvil::app
