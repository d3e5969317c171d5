/*
 * Checks that tones are logged with their start times, hold up the machine's time for their
 * length, and come out as the expected text. The speaker reads and advances one stepped clock, so
 * a tone's recorded start shows how long the tones before it took.
 */
#include "platform/headless/tone_log.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "testing/fakes/stepped_time.h"

namespace horvil::headless {
namespace {

using std::chrono::microseconds;

// A clock tick is 65536 periods of the 1193182 Hz timer.
microseconds TickTime(int ticks) {
    // Rounds to the nearest microsecond: 2 ticks are 109850.8 us and give 109851.
    return microseconds{std::llround(ticks * 65536.0 * 1e6 / 1193182.0)};
}

// Declaration order matters: the gate is built from the time and ticks above it, and the speaker
// from the gate and log.
class ToneLogTest : public ::testing::Test {
protected:
    horvil::testing::SteppedTime time;
    platform::TickDelivery ticks;
    platform::CallGate gate{time, ticks};
    ToneLog log;
    RecordingSpeaker speaker{gate, log, [this] { return time.Elapsed(); },
                             [this](microseconds span) { time.Advance(span); }};
};

TEST_F(ToneLogTest, RecordsEachToneAtItsStartAndLetsItsTimePass) {
    time.Advance(microseconds{2'000'000});
    speaker.Play(880, 18);
    speaker.Play(440, 1);
    speaker.Play(1000, 0);
    // Each length is rounded by itself before adding: 988657 + 54925 = 1043582 us, while 19 ticks
    // rounded at once would give 1043583.
    const std::vector<Tone> expected = {
        {microseconds{2'000'000}, 880, 18},
        {microseconds{2'000'000} + TickTime(18), 880 / 2, 1},
        {microseconds{2'000'000} + TickTime(18) + TickTime(1), 1000, 0},
    };
    EXPECT_EQ(log.tones(), expected);
    EXPECT_EQ(time.Elapsed(), expected.back().start);  // a tone of no ticks takes no time
    EXPECT_EQ(TickTime(18), microseconds{988'657});    // 18 ticks: just under a second
}

TEST_F(ToneLogTest, TheLogOfSeveralSpeakersIsOneTextLineATone) {
    speaker.Play(523, 2);
    {
        // The next program start's speaker writes to the same log.
        RecordingSpeaker next{gate, log, [this] { return time.Elapsed(); },
                              [this](microseconds span) { time.Advance(span); }};
        time.Advance(microseconds{12'345'678});
        next.Play(262, 9);
    }
    const std::string expected =
        "0.000000 s 523 Hz 2 ticks\n"
        "12.455529 s 262 Hz 9 ticks\n";  // 2 ticks = 109851 us (109850.8), then 12.345678 s
    EXPECT_EQ(TickTime(2), microseconds{109'851});
    EXPECT_EQ(log.Text(), expected);

    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("headless_tones_" + std::to_string(::getpid()) + ".txt");
    ASSERT_TRUE(log.Write(path).ok());
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), expected);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace horvil::headless
