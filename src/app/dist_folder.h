// Where the installation files a new machine receives (dist/) are found:
// $HORVIL_DIST_DIR, else the installed share/horvil/dist beside the
// program, else the source tree the program was built from.
#pragma once

#include <filesystem>

namespace horvil::app {

std::filesystem::path FindDistFolder();

}  // namespace horvil::app
