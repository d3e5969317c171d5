// A WAV file of 8-bit mono samples, written as the samples come; the header
// is brought up to date after every append, so the file can be played at
// any moment, also after the program was stopped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace horvil::term {

class WavWriter {
public:
    static constexpr int kSampleRate = 22050;
    static constexpr std::uint8_t kSilence = 0x80;

    // Creates (or empties) the file; nothing when it cannot be written.
    static std::optional<WavWriter> Create(const std::string& path);

    // Appends samples; false when the file could not be written.
    bool Append(std::span<const std::uint8_t> samples);
    std::uint64_t sampleCount() const { return sampleCount_; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    explicit WavWriter(std::FILE* file) : file_(file) {}
    bool WriteHeader();

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t sampleCount_ = 0;
};

// `count` samples of a square wave of `frequencyHz` at the writer's rate.
std::vector<std::uint8_t> SquareWaveSamples(double frequencyHz, std::size_t count);

}  // namespace horvil::term
