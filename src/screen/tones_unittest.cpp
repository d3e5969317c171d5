/*
 * Plays each listed tone number on a new FakePc and compares the whole list of recorded notes, in
 * order, first with default options and then in silent mode.
 */
#include "screen/tones.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

using testing::FakePc;
using testing::Note;

struct ToneCase {
    int tone;
    std::vector<Note> notes;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tones, PlaysTheTonesNotes) {
    FakePc fake;
    PlayTone(fake.pc(), GetParam().tone, RunOptions{});
    EXPECT_EQ(fake.speaker.notes(), GetParam().notes);
}

TEST_P(Tones, SilentModePlaysNothing) {
    FakePc fake;
    RunOptions options;
    options.silentMode = true;
    PlayTone(fake.pc(), GetParam().tone, options);
    EXPECT_TRUE(fake.speaker.notes().empty());
}

// Both tests run for each of the nine values, eighteen runs in all. The numbers 0, 7 and -5 lie
// outside 1 to 6 and expect no notes even with sound on.
INSTANTIATE_TEST_SUITE_P(
    Screen, Tones,
    ::testing::Values(ToneCase{1, {{1000, 1}, {37, 1}, {1500, 1}}},
                      ToneCase{2, {{1500, 1}, {37, 1}, {1000, 1}}}, ToneCase{3, {{150, 4}}},
                      ToneCase{4,
                               {{500, 1}, {1000, 1}, {1500, 1}, {2000, 1}, {2500, 1}, {3000, 1}}},
                      ToneCase{5, {{600, 1}}}, ToneCase{6, {{37, 1}}}, ToneCase{0, {}},
                      ToneCase{7, {}}, ToneCase{-5, {}}));

}  // namespace
}  // namespace horvil
