// The speaker's sounds: what each writes, and the time each lets pass.
#include "platform/term/term_speaker.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/fakes/fake_gate.h"

namespace horvil::term {
namespace {

using std::chrono::microseconds;

class SpeakerTest : public ::testing::Test {
protected:
    // The process id and test name keep parallel runs apart. A parameterised test's name contains
    // a slash, so its path has one more level, which create_directories makes too.
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("horvil_term_speaker_" + std::to_string(getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // Gives a speaker hooks that record into the fixture. They capture `this`, so a speaker must
    // not outlive the fixture; the tests keep theirs local. The hooks come back by value, so a
    // test can change its own copy, and ringsBell stays empty unless it does.
    SpeakerHooks Hooks() {
        SpeakerHooks hooks;
        hooks.letTimePass = [this](microseconds duration) {
            passed_.push_back(duration);
            // Machine time moves on with each tone, so the next one in a WAV file starts where
            // this one ended.
            now_ += duration;
        };
        hooks.machineTime = [this] { return now_; };
        hooks.ringBell = [this] { ++bells_; };
        hooks.notice = [this](std::string_view notice) { notices_.emplace_back(notice); };
        // The search for a device stays in the test's own directory, so a real speaker on the host
        // is never opened.
        hooks.deviceDirectory = directory_.string();
        return hooks;
    }

    // Must stay above gate_, which is bound to its member when the fixture is built.
    horvil::testing::FakeGate fakeGate_;
    platform::CallGate& gate_ = fakeGate_.gate;
    std::filesystem::path directory_;
    std::vector<microseconds> passed_;
    microseconds now_{0};
    int bells_ = 0;
    std::vector<std::string> notices_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The bytes are promoted to int, so the top one is made unsigned before its shift; 0x80 or
    // more would otherwise reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A RIFF header of 12 bytes, a format chunk of 24 and a data chunk header of 8 come before the
// samples.
constexpr std::size_t kHeader = 44;
// The midpoint of unsigned 8-bit samples: a square wave swings above and below it.
constexpr std::uint8_t kSilent = 0x80;

TEST(SoundChoiceTest, ParsesTheFourSounds) {
    EXPECT_EQ(ParseSoundChoice("none"), (SoundChoice{SoundMode::none, ""}));
    EXPECT_EQ(ParseSoundChoice("bell"), (SoundChoice{SoundMode::bell, ""}));
    EXPECT_EQ(ParseSoundChoice("speaker"), (SoundChoice{SoundMode::speaker, ""}));
    EXPECT_EQ(ParseSoundChoice("wav:out/tones.wav"),
              (SoundChoice{SoundMode::wav, "out/tones.wav"}));
    EXPECT_FALSE(ParseSoundChoice("wav:"));
    EXPECT_FALSE(ParseSoundChoice("evdev"));
    EXPECT_FALSE(ParseSoundChoice(""));
}

TEST_F(SpeakerTest, EverySoundLetsTheToneLengthPass) {
    for (const SoundMode mode : {SoundMode::none, SoundMode::bell, SoundMode::wav}) {
        // The fixture is shared by all three passes. Only the recorded lengths are cleared;
        // machine time runs on, which just puts more silence before the first WAV tone.
        passed_.clear();
        TermSpeaker speaker(gate_, {mode, (directory_ / "t.wav").string()}, Hooks());
        speaker.Play(1000, 1);
        speaker.Play(150, 4);
        speaker.Play(600, 18);
        // 65536 / 1193182 s a tick: 54925.4 us, rounded to whole microseconds.
        EXPECT_EQ(passed_, (std::vector<microseconds>{microseconds(54925), microseconds(219702),
                                                      microseconds(988657)}));
    }
}

TEST_F(SpeakerTest, BellRingsForTheTonesTheCallerChooses) {
    SpeakerHooks hooks = Hooks();
    hooks.ringsBell = [](int frequencyHz, int) { return frequencyHz == 1000; };
    TermSpeaker speaker(gate_, {SoundMode::bell, ""}, hooks);
    speaker.Play(1000, 1);
    speaker.Play(37, 1);
    speaker.Play(1500, 1);
    speaker.Play(1000, 1);
    EXPECT_EQ(bells_, 2);

    TermSpeaker everyTone(gate_, {SoundMode::bell, ""}, Hooks());
    everyTone.Play(600, 1);
    everyTone.Play(37, 1);
    // The count carries on from 2: with no ringsBell hook both new tones ring, even the 37 Hz one
    // refused above.
    EXPECT_EQ(bells_, 4);
}

struct WaveCase {
    int frequencyHz;
    int ticks;
};

class WaveTest : public SpeakerTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveTest, ToneIsASquareWaveOfItsLengthAndPitch) {
    const WaveCase wave = GetParam();
    const std::filesystem::path path = directory_ / "tone.wav";
    {
        // The inner block destroys the speaker, and its writer with it, before the file is read.
        TermSpeaker speaker(gate_, {SoundMode::wav, path.string()}, Hooks());
        speaker.Play(wave.frequencyHz, wave.ticks);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // Stops here on a short file, because the checks below index into the header.
    ASSERT_GE(bytes.size(), kHeader);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    // The RIFF size leaves out the 8 bytes of its own tag and size field.
    EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Little32(bytes, 24), 22050U);
    EXPECT_EQ(Little32(bytes, 40), bytes.size() - kHeader);

    const double seconds = static_cast<double>(bytes.size() - kHeader) / 22050.0;
    // Rounding down to whole samples may cost up to one sample, so that is the tolerance.
    EXPECT_NEAR(seconds, wave.ticks * 65536.0 / 1193182.0, 1.0 / 22050.0);
    int rises = 0;
    std::size_t firstRise = 0;
    std::size_t lastRise = 0;
    // Starts at the second sample, since each step looks back at the one before. No sample may be
    // silent within a tone.
    for (std::size_t i = kHeader + 1; i < bytes.size(); ++i) {
        EXPECT_NE(bytes[i], kSilent);
        if (bytes[i] > kSilent && bytes[i - 1] < kSilent) {
            lastRise = i;
            firstRise = rises++ == 0 ? i : firstRise;
        }
    }
    ASSERT_GE(rises, 2);
    // N rises enclose N - 1 full periods. Measuring from first to last rise spreads the rounding
    // to whole samples over many periods, which keeps it within the 1% allowed.
    const double measuredHz = (rises - 1) * 22050.0 / static_cast<double>(lastRise - firstRise);
    EXPECT_NEAR(measuredHz, wave.frequencyHz, wave.frequencyHz * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Tones, WaveTest,
                         ::testing::Values(WaveCase{1000, 9}, WaveCase{600, 1}, WaveCase{150, 4},
                                           WaveCase{37, 18}, WaveCase{3000, 1}));

TEST_F(SpeakerTest, WaveHoldsEachToneAtItsMachineTime) {
    const std::filesystem::path path = directory_ / "tones.wav";
    {
        TermSpeaker speaker(gate_, {SoundMode::wav, path.string()}, Hooks());
        now_ = microseconds(500'000);
        speaker.Play(600, 1);
        now_ = microseconds(2'000'000);
        speaker.Play(1000, 2);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    const auto soundAt = [&](double seconds) {
        // at() throws if the file is shorter than expected instead of reading past its end.
        return bytes.at(kHeader + static_cast<std::size_t>(seconds * 22050)) != kSilent;
    };
    // The first tone starts at sample 11025 and lasts 1211 samples, so it ends near 0.555 s,
    // between the probes at 0.55 and 0.56.
    EXPECT_FALSE(soundAt(0.49));
    EXPECT_TRUE(soundAt(0.51));
    EXPECT_TRUE(soundAt(0.55));
    EXPECT_FALSE(soundAt(0.56));
    EXPECT_FALSE(soundAt(1.99));
    EXPECT_TRUE(soundAt(2.01));
    EXPECT_TRUE(soundAt(2.10));
    // The file ends with the last tone: 44100 samples up to 2 s and 2422 for two ticks make 46522.
    EXPECT_EQ(bytes.size() - kHeader, static_cast<std::size_t>((2.0 + 2 * 0.054925) * 22050));
}

TEST_F(SpeakerTest, WaveThatCannotBeWrittenFallsBackToNoneWithOneNotice) {
    // The parent directories do not exist, so creating the file fails in the constructor.
    TermSpeaker speaker(gate_, {SoundMode::wav, (directory_ / "no/such/dir.wav").string()},
                        Hooks());
    EXPECT_EQ(speaker.mode(), SoundMode::none);
    speaker.Play(600, 1);
    EXPECT_EQ(notices_.size(), 1U);
    EXPECT_EQ(passed_.size(), 1U);
}

TEST_F(SpeakerTest, SpeakerDeviceGetsEachToneAndItsEnd) {
    const std::filesystem::path device = directory_ / "platform-pcspkr-event-spkr";
    // An ordinary file serves as the device and keeps the raw events. It must exist beforehand, as
    // the speaker opens without creating, and its name must contain "pcspkr".
    std::ofstream(device).close();
    {
        TermSpeaker speaker(gate_, {SoundMode::speaker, ""}, Hooks());
        ASSERT_EQ(speaker.mode(), SoundMode::speaker);
        speaker.Play(1000, 1);
        // Below what the kernel plays: silence for the length of the tone.
        speaker.Play(20, 1);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(device);
    ASSERT_EQ(bytes.size() % sizeof(input_event), 0U);
    std::vector<int> values;
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(input_event)) {
        input_event event{};
        std::memcpy(&event, bytes.data() + at, sizeof event);
        EXPECT_EQ(event.type, EV_SND);
        EXPECT_EQ(event.code, SND_TONE);
        values.push_back(event.value);
    }
    // 1000 and its end, then 0 for the unplayable 20 Hz and its end, then the destructor's closing
    // silence.
    EXPECT_EQ(values, (std::vector<int>{1000, 0, 0, 0, 0}));
    EXPECT_EQ(passed_.size(), 2U);
    EXPECT_TRUE(notices_.empty());
}

TEST_F(SpeakerTest, MissingSpeakerDeviceFallsBackToNoneWithOneNotice) {
    TermSpeaker speaker(gate_, {SoundMode::speaker, ""}, Hooks());
    EXPECT_EQ(speaker.mode(), SoundMode::none);
    speaker.Play(1000, 1);
    speaker.Play(1500, 1);
    // The notice came from the constructor; the two tones add none but still take their time.
    EXPECT_EQ(notices_.size(), 1U);
    EXPECT_EQ(passed_.size(), 2U);
}

}  // namespace
}  // namespace horvil::term
