/*
 * Joins the screen's text with the optional line below it and has WriteHostFileWhole write both in
 * one piece, passing its status back.
 */
#include "platform/headless/screen_dump.h"

namespace horvil::headless {

platform::TextStatus WriteScreenDump(const platform::TextBuffer& screen,
                                     const std::filesystem::path& path,
                                     std::string_view lineBelow) {
    std::string text = screen.ScreenText();
    if (!lineBelow.empty()) {
        text += lineBelow;
        text += '\n';
    }
    return WriteHostFileWhole(path, text);
}

}  // namespace horvil::headless
