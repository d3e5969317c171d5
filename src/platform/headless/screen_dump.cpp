#include "platform/headless/screen_dump.h"

namespace horvil::headless {

HostWriteResult WriteScreenDump(const platform::TextBuffer& screen,
                                const std::filesystem::path& path) {
    return WriteHostFileWhole(path, screen.ScreenText());
}

}  // namespace horvil::headless
