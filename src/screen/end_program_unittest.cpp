/*
 * Checks how a program start ends: the closing box, the wait for a key, the tone, the cursor, the
 * log and the exit code. EndProgram leaves by an exception, so the tests call it through a helper
 * that catches it and returns its code. A table of environment settings covers when a key is
 * waited for, and the screen is sampled during the wait because the final text replaces the
 * earlier one.
 */
#include "screen/end_program.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::Note;

// Both texts are 34 characters long, the width that PromptLine cuts from the row.
const std::string kClose = "      Press any key to close      ";
const std::string kDone = "               Done               ";

std::string PromptLine(const FakePc& fake) {
    return fake.screen.RowBytes(22).substr(23, 34);
}

// Runs EndProgram and returns the exit code it ended with.
int EndAndCatch(FakePc& fake, const RunOptions& options, RunLog& log,
                std::optional<int> exitCode = std::nullopt) {
    try {
        // Without a code the call leaves the argument out, so the default of 0 is tested as well.
        if (exitCode) {
            EndProgram(fake.pc(), options, log, *exitCode);
        } else {
            EndProgram(fake.pc(), options, log);
        }
    } catch (const platform::ProgramEnd& end) {
        return end.exitCode;
    }
    ADD_FAILURE() << "EndProgram returned";
    return -1;
}

// An unset optional leaves the variable out of the environment, while an empty string sets it
// without a value; neither may cause a wait.
struct WindowsCase {
    const char* name;
    std::optional<std::string> lowerWindir;
    std::optional<std::string> upperWindir;
    bool zoomMode;
    bool waits;
};

class ClosingBox : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(ClosingBox, WaitsForAKeyOnlyUnderWindows) {
    const WindowsCase& c = GetParam();
    FakePc fake;
    if (c.lowerWindir) {
        fake.environment.Set("windir", *c.lowerWindir);
    }
    if (c.upperWindir) {
        fake.environment.Set("WINDIR", *c.upperWindir);
    }
    RunOptions options;
    options.zoomMode = c.zoomMode;
    std::string shownWhileWaiting;
    // Copies the prompt line at the moment of polling; after the key, the closing text takes its
    // place.
    fake.keyboard.onPoll = [&](int) { shownWhileWaiting = PromptLine(fake); };
    // Queued in every case: a case that waits would otherwise poll forever, and one that does not
    // wait shows it by never polling.
    fake.keyboard.PushCharacter('k', 2);
    RunLog log;
    EXPECT_EQ(EndAndCatch(fake, options, log), 0);
    if (c.waits) {
        EXPECT_EQ(fake.keyboard.pending(), 0u) << "the key is consumed";
        EXPECT_EQ(shownWhileWaiting, kClose);
    } else {
        EXPECT_EQ(fake.keyboard.polls(), 0);
    }
    EXPECT_EQ(PromptLine(fake), kDone);
    EXPECT_EQ(fake.screen.At(22, 24).attribute,
              platform::MakeAttribute(platform::colour::yellow, platform::colour::blue));
    // One tone, whether or not a key was waited for, although the box is drawn twice.
    EXPECT_EQ(fake.speaker.notes(), (std::vector<Note>{{600, 1}}));
    EXPECT_EQ(fake.screen.row(), 24);
    EXPECT_EQ(fake.screen.column(), 1);
}

// Zoom mode matters only when the upper-case name stands alone: upperOnly waits and upperOnlyZoom
// does not, while lowerZoom and bothZoom still wait because of the lower-case name.
INSTANTIATE_TEST_SUITE_P(
    EndProgram, ClosingBox,
    ::testing::Values(WindowsCase{"dos", std::nullopt, std::nullopt, false, false},
                      WindowsCase{"dosZoom", std::nullopt, std::nullopt, true, false},
                      WindowsCase{"upperOnly", std::nullopt, "C:\\WINDOWS", false, true},
                      WindowsCase{"upperOnlyZoom", std::nullopt, "C:\\WINDOWS", true, false},
                      WindowsCase{"lower", "C:\\WINDOWS", std::nullopt, false, true},
                      WindowsCase{"lowerZoom", "C:\\WINDOWS", std::nullopt, true, true},
                      WindowsCase{"bothZoom", "C:\\WINDOWS", "C:\\WINDOWS", true, true},
                      WindowsCase{"emptyValues", "", "", false, false}),
    [](const ::testing::TestParamInfo<WindowsCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, hence no blanks
        // or hyphens in the table.
        return std::string(param.param.name);
    });

TEST(EndProgram, HelpOnlyShowsNoClosingBoxAndNeverWaits) {
    FakePc fake;
    // The setting that would otherwise force a wait, so the help option alone must prevent it.
    fake.environment.Set("windir", "C:\\WINDOWS");
    fake.keyboard.PushCharacter('k', 2);
    RunOptions options;
    options.helpOnly = true;
    RunLog log;
    EXPECT_EQ(EndAndCatch(fake, options, log), 0);
    // The cursor still moves to row 24, which must not count as drawing.
    EXPECT_EQ(fake.screen.version(), 1u) << "nothing drawn";
    EXPECT_TRUE(fake.speaker.notes().empty());
    EXPECT_EQ(fake.keyboard.polls(), 0);
    EXPECT_EQ(fake.screen.row(), 24);
    EXPECT_EQ(fake.screen.column(), 1);
}

TEST(EndProgram, EndsWithTheExitCodeTheCallerGives) {
    for (int code : {0, 1, 2}) {
        // A new machine and log for each code, so no run sees the remains of the one before. No
        // Windows variable is set, so no key is needed.
        FakePc fake;
        RunLog log;
        EXPECT_EQ(EndAndCatch(fake, RunOptions{}, log, code), code);
    }
}

TEST(EndProgram, ClosesTheLog) {
    FakePc fake;
    RunLog log;
    ASSERT_TRUE(log.Open(fake.files, "C:\\HORVIL.LOG"));
    RunOptions options;
    options.logAll = true;
    options.silentMode = true;
    EndAndCatch(fake, options, log);
    EXPECT_FALSE(log.isOpen());
    // Checks the file system too, since the log could call itself closed and still hold its file.
    EXPECT_EQ(fake.files.openHandles(), 0u);
    EXPECT_TRUE(fake.speaker.notes().empty());
}

}  // namespace
}  // namespace horvil
