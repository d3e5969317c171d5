// The settings list names every setting with its meaning and every allowed
// value with its own, each value on a line of its own under its setting.
#include "app/profile_settings_text.h"

#include <gtest/gtest.h>

#include "platform/sim/machine/profile.h"

namespace horvil::app {
namespace {

TEST(ProfileSettingsTextTest, EverySettingFollowedByItsMeaningAndItsValues) {
    const std::string text = ProfileSettingsText();
    std::size_t at = 0;
    for (const sim::SettingDescription& setting : sim::ProfileSettingDescriptions()) {
        SCOPED_TRACE(std::string(setting.name));
        const std::string heading =
            "\n" + std::string(setting.name) + "\n    " + std::string(setting.meaning) + "\n";
        const std::size_t found = text.find(heading, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found + heading.size();
        for (const sim::SettingValueDescription& value : setting.values) {
            const std::size_t line = text.find("      " + std::string(value.text), at);
            EXPECT_EQ(line, at) << value.text;
            const std::size_t end = text.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_TRUE(text.substr(at, end - at).ends_with(value.meaning)) << value.meaning;
            at = end + 1;
        }
    }
    EXPECT_EQ(text.find("clockWorks"), text.rfind("\nclockWorks\n") + 1);
}

}  // namespace
}  // namespace horvil::app
