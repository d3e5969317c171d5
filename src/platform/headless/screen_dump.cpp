/*
 * Passes the screen's text to the whole-file writer and returns that writer's status unchanged.
 */
#include "platform/headless/screen_dump.h"

namespace horvil::headless {

platform::TextStatus WriteScreenDump(const platform::TextBuffer& screen,
                                     const std::filesystem::path& path) {
    return WriteHostFileWhole(path, screen.ScreenText());
}

}  // namespace horvil::headless
