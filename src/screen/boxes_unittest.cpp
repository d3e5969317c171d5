/*
 * Checks the position, colours and texts of both boxes on a fake screen, and the prompt's tone on
 * a fake speaker. Old text is put on the screen first, so that leftovers would show. The prompt
 * modes run through one parameterised test, while the flag that silences a prompt has tests of its
 * own, because it depends on the order of several calls.
 */
#include "screen/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using platform::MakeAttribute;
using testing::FakePc;
using testing::Note;
namespace colour = platform::colour;

// Brings an int code to the screen's unsigned character type, so codes above 127 compare as they
// are.
std::uint8_t Byte(int code) {
    return static_cast<std::uint8_t>(code);
}

TEST(Boxes, StatusBoxIsBlackOnGreenWithTheTextOnRow20) {
    FakePc fake;
    // Fills the whole text field, so any part the shorter message fails to clear would still show
    // an L.
    ShowStatusBox(fake.pc(), std::string(52, 'L'));
    ShowStatusBox(fake.pc(), "Checking for transient report");
    const auto blackOnGreen = MakeAttribute(colour::black, colour::green);
    EXPECT_EQ(fake.screen.At(19, 13).character, Byte(218));
    EXPECT_EQ(fake.screen.At(19, 67).character, Byte(183));
    EXPECT_EQ(fake.screen.At(21, 13).character, Byte(212));
    EXPECT_EQ(fake.screen.At(21, 67).character, Byte(188));
    EXPECT_EQ(fake.screen.At(20, 13).character, Byte(179));
    EXPECT_EQ(fake.screen.At(20, 67).character, Byte(186));
    // The string counts from 0 and the screen from 1, so substr(13, 53) is columns 14 to 66: one
    // margin blank, 29 characters of text and 23 blanks.
    const std::string row = fake.screen.RowBytes(20);
    // The earlier, longer text is gone: 52 blanks from column 15, then the text.
    EXPECT_EQ(row.substr(13, 53), " Checking for transient report" + std::string(23, ' '));
    for (int column = 13; column <= 67; ++column) {
        EXPECT_EQ(fake.screen.At(20, column).attribute, blackOnGreen) << column;
    }
    EXPECT_EQ(fake.screen.At(20, 12), platform::Cell{});
    EXPECT_EQ(fake.screen.At(20, 68), platform::Cell{});
}

// One prompt mode with the text and the tones expected from it when no outcome was recorded
// before.
struct PromptCase {
    int mode;
    std::string text;
    std::vector<Note> notes;
};

class PromptBox : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptBox, ShowsTheModesTextYellowOnBlue) {
    FakePc fake;
    RunStatus status;
    fake.screen.Locate(22, 24);
    fake.screen.Print(std::string(34, 'X'), false);  // an earlier prompt's text
    ShowPromptBox(fake.pc(), GetParam().mode, RunOptions{}, status);
    // Guards the table itself: a text of another length could not match the 34 characters cut from
    // the row.
    ASSERT_EQ(GetParam().text.size(), 34u);
    EXPECT_EQ(fake.screen.RowBytes(22).substr(23, 34), GetParam().text);
    EXPECT_EQ(fake.screen.At(21, 23).character, Byte(218));
    EXPECT_EQ(fake.screen.At(22, 23).character, Byte(179));
    EXPECT_EQ(fake.screen.At(22, 58).character, Byte(186));
    EXPECT_EQ(fake.screen.At(23, 58).character, Byte(188));
    const auto yellowOnBlue = MakeAttribute(colour::yellow, colour::blue);
    for (int column = 23; column <= 58; ++column) {
        EXPECT_EQ(fake.screen.At(22, column).attribute, yellowOnBlue) << column;
    }
    EXPECT_EQ(fake.speaker.notes(), GetParam().notes);
}

// The modes are plain numbers here, so renumbering the constants would fail the test. 6 and -1 lie
// just outside the known range and must give an empty box and no tone.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PromptBox,
    ::testing::Values(PromptCase{0, "    Press Any Key To Continue     ", {{600, 1}}},
                      PromptCase{1, "               Wait               ", {}},
                      PromptCase{2, "      Press any key to close      ", {}},
                      PromptCase{3, "               Done               ", {}},
                      PromptCase{4, "       Wait Or Press Escape       ", {}},
                      PromptCase{5, "               Menu               ", {}},
                      PromptCase{6, std::string(34, ' '), {}},
                      PromptCase{-1, std::string(34, ' '), {}}));

TEST(Boxes, PromptToneIsLeftOutOnceAfterAnOutcomeTone) {
    FakePc fake;
    RunStatus status;
    status.outcomeRecorded = true;
    ShowPromptBox(fake.pc(), prompt::wait, RunOptions{}, status);
    EXPECT_TRUE(status.outcomeRecorded) << "only the key prompt uses up the flag";
    ShowPromptBox(fake.pc(), prompt::pressAnyKey, RunOptions{}, status);
    EXPECT_FALSE(status.outcomeRecorded);
    EXPECT_TRUE(fake.speaker.notes().empty());
    // The flag was used up by the call before, so this prompt sounds again.
    ShowPromptBox(fake.pc(), prompt::pressAnyKey, RunOptions{}, status);
    EXPECT_EQ(fake.speaker.notes(), (std::vector<Note>{{600, 1}}));
}

TEST(Boxes, SilentPromptStillClearsTheOutcomeFlag) {
    FakePc fake;
    RunOptions options;
    options.silentMode = true;
    RunStatus status;
    status.outcomeRecorded = true;
    ShowPromptBox(fake.pc(), prompt::pressAnyKey, options, status);
    EXPECT_FALSE(status.outcomeRecorded);
    ShowPromptBox(fake.pc(), prompt::pressAnyKey, options, status);
    // Silence alone would not show that the flag was cleared, as silent mode mutes both prompts;
    // the check of the flag above does.
    EXPECT_TRUE(fake.speaker.notes().empty());
}

}  // namespace
}  // namespace horvil
