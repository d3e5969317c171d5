/*
 * Writes samples to a WAV file behind a 44-byte header and makes square waves to put in it. Create
 * writes a header for no samples; each append that brings samples adds them at the end and then
 * rewrites the header from the running count. One sample is one byte, so that count is also the
 * data size.
 */
#include "platform/term/wav_writer.h"

#include <array>
#include <cmath>

namespace horvil::term {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kFormatChunkBytes = 16;
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kMono = 1;
constexpr std::uint16_t kBitsPerSample = 8;
// High and low are 0xC0 and 0x40, equally far from the silence level 0x80.
constexpr std::uint8_t kHigh = WavWriter::kSilence + 0x40;
constexpr std::uint8_t kLow = WavWriter::kSilence - 0x40;

void PutText(std::array<std::uint8_t, kHeaderBytes>& header, std::size_t at, const char* text) {
    for (std::size_t i = 0; i < 4; ++i) {
        header[at + i] = static_cast<std::uint8_t>(text[i]);
    }
}

void PutLittleEndian(std::array<std::uint8_t, kHeaderBytes>& header, std::size_t at,
                     std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        // Shifting gives the same bytes on any host: 22050 is 0x5622 and is stored as 22 56 00 00.
        header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::optional<WavWriter> WavWriter::Create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return std::nullopt;
    }
    // The writer owns the file from here, so the failure return below closes it too.
    WavWriter writer(file);
    if (!writer.WriteHeader()) {
        return std::nullopt;
    }
    return writer;
}

bool WavWriter::WriteHeader() {
    const auto dataBytes = static_cast<std::uint32_t>(sampleCount_);
    std::array<std::uint8_t, kHeaderBytes> header{};
    PutText(header, 0, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 1000 samples give 36 + 1000 = 1036.
    PutLittleEndian(header, 4, kHeaderBytes - 8 + dataBytes, 4);
    PutText(header, 8, "WAVE");
    PutText(header, 12, "fmt ");
    PutLittleEndian(header, 16, kFormatChunkBytes, 4);
    PutLittleEndian(header, 20, kPcmFormat, 2);
    PutLittleEndian(header, 22, kMono, 2);
    PutLittleEndian(header, 24, kSampleRate, 4);
    PutLittleEndian(header, 28, kSampleRate * kMono * kBitsPerSample / 8, 4);
    PutLittleEndian(header, 32, kMono * kBitsPerSample / 8, 2);
    PutLittleEndian(header, 34, kBitsPerSample, 2);
    PutText(header, 36, "data");
    PutLittleEndian(header, 40, dataBytes, 4);
    // The seek back to the end makes the next append follow the samples instead of overwriting
    // them.
    return std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size() &&
           std::fseek(file_.get(), 0, SEEK_END) == 0 && std::fflush(file_.get()) == 0;
}

bool WavWriter::Append(std::span<const std::uint8_t> samples) {
    if (samples.empty()) {
        return true;
    }
    if (std::fwrite(samples.data(), 1, samples.size(), file_.get()) != samples.size()) {
        return false;
    }
    sampleCount_ += samples.size();
    return WriteHeader();
}

std::vector<std::uint8_t> SquareWaveSamples(double frequencyHz, std::size_t count) {
    std::vector<std::uint8_t> samples(count, WavWriter::kSilence);
    for (std::size_t i = 0; i < count; ++i) {
        // Worked out from the index, so rounding errors do not add up. At 1000 Hz sample 11 is at
        // 0.499 cycles and high, sample 12 at 0.544 and low.
        const double cycles = frequencyHz * static_cast<double>(i) / WavWriter::kSampleRate;
        const bool high = cycles - std::floor(cycles) < 0.5;
        samples[i] = high ? kHigh : kLow;
    }
    return samples;
}

}  // namespace horvil::term
