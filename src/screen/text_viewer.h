// The full-screen text viewer with printing to LPT1: pages through a
// document of any size (the first 500 lines can be reached with the movement
// keys) and prints the whole document on F4.
#pragma once

#include <string_view>

#include "run_data/run_options.h"
#include "platform/pc.h"
#include "run_data/run_status.h"

namespace horvil {

// Lines a page shows, and lines the movement keys can reach.
inline constexpr int kViewerPageLines = 22;
inline constexpr int kViewerIndexedLines = 500;

// Pages through the document until Escape; F4 prints it. The caller makes
// sure the file exists and clears `gridShown` first. The screen is reset
// on return.
void ViewTextFile(platform::Pc& pc, std::string_view name, const RunOptions& options,
                  RunStatus& status);

}  // namespace horvil
