// Reading machine.toml from its text: what the machine writes reads back the
// same, a text that is not TOML names the file and the line, and a saved host
// time the host clock cannot hold is refused instead of overflowing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/sim/machine/machine_file.h"
#include "platform/sim/machine/profile.h"

namespace horvil::sim {
namespace {

// The text of a machine with a profile, a mapped drive and a saved state.
std::string ExampleText() {
    MachineFile file;
    file.settings.profile = ProfileByName("carries-century").value();
    file.settings.drives['C'] = DriveSetting{.folder = "drives/C"};
    file.settings.drives['A'] =
        DriveSetting{.folder = "drives/A", .diskette = true, .inserted = false};
    file.settings.environment.Set("PATH", "C:\\DOS;C:\\");
    file.state.machineTime = MachineTime(3000000);
    file.state.savedAt =
        std::chrono::system_clock::time_point(std::chrono::microseconds(1798212928392626));
    file.state.dos.dayCount = 7304;
    return MachineFileText(file);
}

// The example's text with its savedAt line set to `value`.
std::string WithSavedAt(const std::string& value) {
    std::string text = ExampleText();
    const std::size_t start = text.find("savedAt = ");
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, "savedAt = " + value);
}

TEST(MachineFileTextTest, WhatTheMachineWritesReadsBackToTheSameText) {
    const std::string text = ExampleText();
    const auto read = ParseMachineFile(text, "pc/machine.toml");
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(MachineFileText(read.value()), text);
    EXPECT_EQ(read.value().settings.drives.at('A').inserted, false);
    EXPECT_EQ(read.value().state.dos.dayCount, 7304);
}

TEST(MachineFileTextTest, TextThatIsNotTomlNamesTheSourceAndTheLine) {
    const auto read = ParseMachineFile("[machine]\nprofile = \n", "pc/machine.toml");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().text().rfind("pc/machine.toml:2: ", 0), 0u) << read.error().text();
}

TEST(MachineFileTextTest, SavedAtTheHostClockCannotHoldIsOutOfRange) {
    const std::int64_t latest = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::duration::max())
                                    .count();
    struct Case {
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {std::to_string(latest), true},
        {std::to_string(latest + 1), false},
        {"0", true},
        {"-1", false},
        {std::to_string(-latest - 1), false},
        // Found by fuzzing: a time past 2262 that overflowed the conversion.
        {"17982212928412737", false},
        {"9223372036854775807", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto read = ParseMachineFile(WithSavedAt(c.value), "pc/machine.toml");
        if (c.accepted) {
            ASSERT_TRUE(read.ok()) << read.error().text();
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(
                          read.value().state.savedAt.time_since_epoch())
                          .count(),
                      std::stoll(c.value));
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().text(),
                      "pc/machine.toml: setting state.savedAt is out of range");
        }
    }
}

}  // namespace
}  // namespace horvil::sim
