// The full-screen text viewer with printing to LPT1.
#pragma once

#include <string_view>

#include "options/run_options.h"
#include "platform/pc.h"
#include "tests/run_status.h"

namespace horvil {

// Pages through the document until Escape; F4 prints it.
void ViewTextFile(platform::Pc& pc, std::string_view name, const RunOptions& options,
                  RunStatus& status);

}  // namespace horvil
