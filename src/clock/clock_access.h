// The only code that touches the machine's clocks: the CMOS clock chip read
// through its ports, the BIOS real-time-clock services and the DOS date and
// time. Every reader returns a date text "CCYY-MM-DD" or a time text
// "hh:mm:ss"; the setters take the same forms. Nothing here keeps state:
// every call goes to the hardware or the service anew, and no service result
// is examined (the tests find a failure by reading the clocks back).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "run_data/clock_stamp.h"

namespace horvil {

// Registers of the CMOS clock chip (values in BCD).
namespace cmos {
inline constexpr int seconds = 0x00;
inline constexpr int minutes = 0x02;
inline constexpr int hours = 0x04;
inline constexpr int day = 0x07;
inline constexpr int month = 0x08;
inline constexpr int year = 0x09;
inline constexpr int statusA = 0x0A;  // bit 7: an update is in progress
inline constexpr int century = 0x32;
inline constexpr std::uint8_t updateInProgress = 0x80;
}  // namespace cmos

// The register's value as upper-case hexadecimal digits without leading
// zeros, "0" in front below 10: "59" for 59h, "07" for 7, "C" for 0Ch. Waits
// first, without limit, until the chip is not updating.
std::string ReadCmosRegister(platform::Pc& pc, int reg);
std::string CmosDateText(platform::Pc& pc);
std::string CmosTimeText(platform::Pc& pc);

std::string BiosDateText(platform::Pc& pc);
std::string BiosTimeText(platform::Pc& pc);
// Each digit character packed as BCD; a character that is not a digit counts 0.
void SetBiosDate(platform::Pc& pc, std::string_view dateText);
// Keeps the BIOS daylight-saving flag.
void SetBiosTime(platform::Pc& pc, std::string_view timeText);

std::string DosDateText(platform::Pc& pc);
std::string DosTimeText(platform::Pc& pc);
void SetDosDate(platform::Pc& pc, std::string_view dateText);
// Keeps the running hundredths of a second.
void SetDosTime(platform::Pc& pc, std::string_view timeText);

// The six values of the three clock layers, each as the machine gave it
// before it is made a text: ReadClockLayer makes the very calls, in the same
// order, that the layer's text function makes (CmosDateText for cmosDate and
// so on), and packs what they returned (the chip's bytes, or the registers
// the text is made of) into one number, so that two readings compare at
// once; ClockLayerText makes the same text of it.
enum class ClockLayer : std::uint8_t { cmosDate, cmosTime, biosDate, biosTime, dosDate, dosTime };
std::uint64_t ReadClockLayer(platform::Pc& pc, ClockLayer layer);

// A clock text in a buffer of its own (the longest is a DOS date of a
// five-digit year): made without an allocation.
class ClockText {
public:
    static constexpr std::size_t kCapacity = 16;
    void Put(char c) { text_[size_++] = c; }
    std::string_view view() const { return std::string_view(text_.data(), size_); }
    void Clear() { size_ = 0; }

    friend bool operator==(const ClockText& a, const ClockText& b) { return a.view() == b.view(); }

private:
    std::array<char, kCapacity> text_{};
    std::size_t size_ = 0;
};
ClockText ClockLayerText(ClockLayer layer, std::uint64_t reading);
// The layer's text as its text function makes it (CmosTimeText for cmosTime
// and so on), with the same calls, in a ClockText: what a wait loop compares
// on every pass.
ClockText ReadClockLayerText(platform::Pc& pc, ClockLayer layer);
// ReadCmosRegister's text, with the same calls, in a ClockText.
ClockText ReadCmosRegisterText(platform::Pc& pc, int reg);

// Reads the chip's century, year, month, day, hours, minutes and seconds, in
// that order, into the stamp (each register's text taken as a decimal number
// up to its first non-digit).
void SnapshotCmosClock(platform::Pc& pc, ClockStamp& stamp);

}  // namespace horvil
