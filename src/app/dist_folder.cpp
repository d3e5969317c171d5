/*
 * Takes the first source that applies; only the installed folder is checked to exist, so a wrong
 * path from elsewhere shows up when the caller reads it.
 */
#include "app/dist_folder.h"

#include <cstdlib>
#include <system_error>

namespace horvil::app {

std::filesystem::path FindDistFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    if (const char* set = std::getenv("HORVIL_DIST_DIR"); set && *set) {
        return set;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // /usr/bin/horvil leads to /usr/share/horvil/dist.
        const fs::path installed = self.parent_path().parent_path() / "share" / "horvil" / "dist";
        if (fs::is_directory(installed, error)) {
            return installed;
        }
    }
    return HORVIL_SOURCE_DIST_DIR;
}

}  // namespace horvil::app
