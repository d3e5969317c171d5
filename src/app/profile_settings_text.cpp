/*
 * Builds the settings list as one string, walking the setting descriptions in their given order: a
 * blank line, the name, the indented meaning, then a line for each value.
 */
#include "app/profile_settings_text.h"

#include <algorithm>

#include "platform/sim/machine/profile.h"

namespace horvil::app {

namespace {

// The column where a value's meaning begins.
constexpr std::size_t kMeaningColumn = 24;

}  // namespace

std::string ProfileSettingsText() {
    std::string text =
        "Each setting below can be set in the [profile] part of a machine's machine.toml,\n"
        "over the values of its named profile.\n";
    for (const sim::SettingDescription& setting : sim::ProfileSettingDescriptions()) {
        text += "\n";
        text += setting.name;
        text += "\n    ";
        text += setting.meaning;
        text += "\n";
        for (const sim::SettingValueDescription& value : setting.values) {
            std::string line = "      " + std::string(value.text);
            // Keeps at least two spaces before the meaning: a 2-character value pads from 8 to 24,
            // a 20-character one from 26 to 28.
            line.resize(std::max(line.size() + 2, kMeaningColumn), ' ');
            text += line + std::string(value.meaning) + "\n";
        }
    }
    return text;
}

}  // namespace horvil::app
