#include "clock/clock_access.h"

#include <cctype>

#include "clock/clock_numbers.h"
#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/registers.h"

namespace horvil {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;

namespace {

// Services by AH.
constexpr std::uint8_t kBiosReadTime = 0x02;
constexpr std::uint8_t kBiosSetTime = 0x03;
constexpr std::uint8_t kBiosReadDate = 0x04;
constexpr std::uint8_t kBiosSetDate = 0x05;
constexpr std::uint8_t kDosGetDate = 0x2A;
constexpr std::uint8_t kDosSetDate = 0x2B;
constexpr std::uint8_t kDosGetTime = 0x2C;
constexpr std::uint8_t kDosSetTime = 0x2D;

// Calls the service with AH set, AL 0 and every other register 0 unless given.
Registers CallService(platform::Pc& pc, std::uint8_t vector, std::uint8_t ah, std::uint16_t cx = 0,
                      std::uint16_t dx = 0) {
    Registers in;
    in.ax = MakeWord(ah, 0);
    in.cx = cx;
    in.dx = dx;
    return pc.interrupts.Call(vector, in);
}

Registers CallBios(platform::Pc& pc, std::uint8_t ah, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return CallService(pc, platform::kBiosClockInterrupt, ah, cx, dx);
}

Registers CallDos(platform::Pc& pc, std::uint8_t ah, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return CallService(pc, platform::kDosInterrupt, ah, cx, dx);
}

// Character `position` (from 1) of a text as a single decimal digit; any
// other character, or none, counts 0.
int DigitAt(std::string_view text, std::size_t position) {
    if (position == 0 || position > text.size()) {
        return 0;
    }
    const char c = text[position - 1];
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0;
}

// Four digit characters packed as BCD into a word.
std::uint16_t PackBcd(int d1, int d2, int d3, int d4) {
    return static_cast<std::uint16_t>(d1 * 4096 + d2 * 256 + d3 * 16 + d4);
}

std::string JoinDate(const std::string& ccyy, const std::string& mm, const std::string& dd) {
    return ccyy + "-" + mm + "-" + dd;
}

std::string JoinTime(const std::string& hh, const std::string& mm, const std::string& ss) {
    return hh + ":" + mm + ":" + ss;
}

}  // namespace

std::string ReadCmosRegister(platform::Pc& pc, int reg) {
    // No limit on the wait: the chip always leaves its update.
    std::uint8_t status = 0;
    do {
        pc.ports.Out(platform::kCmosIndexPort, cmos::statusA);
        status = pc.ports.In(platform::kCmosDataPort);
    } while ((status & cmos::updateInProgress) != 0);
    pc.ports.Out(platform::kCmosIndexPort, static_cast<std::uint8_t>(reg));
    return ByteText(pc.ports.In(platform::kCmosDataPort));
}

std::string CmosDateText(platform::Pc& pc) {
    std::string ccyy = ReadCmosRegister(pc, cmos::century);
    ccyy += ReadCmosRegister(pc, cmos::year);
    std::string mm = ReadCmosRegister(pc, cmos::month);
    return JoinDate(ccyy, mm, ReadCmosRegister(pc, cmos::day));
}

std::string CmosTimeText(platform::Pc& pc) {
    std::string hh = ReadCmosRegister(pc, cmos::hours);
    std::string mm = ReadCmosRegister(pc, cmos::minutes);
    return JoinTime(hh, mm, ReadCmosRegister(pc, cmos::seconds));
}

std::string BiosDateText(platform::Pc& pc) {
    // CH century, CL year, DH month, DL day, all BCD; the carry is not examined.
    const Registers out = CallBios(pc, kBiosReadDate);
    return JoinDate(ByteText(HighByte(out.cx)) + ByteText(LowByte(out.cx)),
                    ByteText(HighByte(out.dx)), ByteText(LowByte(out.dx)));
}

std::string BiosTimeText(platform::Pc& pc) {
    // CH hours, CL minutes, DH seconds, all BCD; DL (daylight saving) unused.
    const Registers out = CallBios(pc, kBiosReadTime);
    return JoinTime(ByteText(HighByte(out.cx)), ByteText(LowByte(out.cx)),
                    ByteText(HighByte(out.dx)));
}

void SetBiosDate(platform::Pc& pc, std::string_view dateText) {
    // "CCYY-MM-DD": characters 1-4 into CX, 6-7 and 9-10 into DX.
    const std::uint16_t cx = PackBcd(DigitAt(dateText, 1), DigitAt(dateText, 2),
                                     DigitAt(dateText, 3), DigitAt(dateText, 4));
    const std::uint16_t dx = PackBcd(DigitAt(dateText, 6), DigitAt(dateText, 7),
                                     DigitAt(dateText, 9), DigitAt(dateText, 10));
    CallBios(pc, kBiosSetDate, cx, dx);
}

void SetBiosTime(platform::Pc& pc, std::string_view timeText) {
    // The daylight-saving flag the BIOS holds now is set again with the time.
    const std::uint8_t daylight = LowByte(CallBios(pc, kBiosReadTime).dx);
    const std::uint16_t cx = PackBcd(DigitAt(timeText, 1), DigitAt(timeText, 2),
                                     DigitAt(timeText, 4), DigitAt(timeText, 5));
    const std::uint16_t dx = static_cast<std::uint16_t>(
        PackBcd(DigitAt(timeText, 7), DigitAt(timeText, 8), 0, 0) + daylight);
    CallBios(pc, kBiosSetTime, cx, dx);
}

std::string DosDateText(platform::Pc& pc) {
    // CX the whole year, DH month, DL day; AL (day of the week) unused.
    const Registers out = CallDos(pc, kDosGetDate);
    return JoinDate(std::to_string(out.cx), TwoDigitText(HighByte(out.dx)),
                    TwoDigitText(LowByte(out.dx)));
}

std::string DosTimeText(platform::Pc& pc) {
    // CH hours, CL minutes, DH seconds; DL (hundredths) unused.
    const Registers out = CallDos(pc, kDosGetTime);
    return JoinTime(TwoDigitText(HighByte(out.cx)), TwoDigitText(LowByte(out.cx)),
                    TwoDigitText(HighByte(out.dx)));
}

void SetDosDate(platform::Pc& pc, std::string_view dateText) {
    const auto year = static_cast<std::uint16_t>(DecimalValue(dateText.substr(0, 4)));
    const auto month = static_cast<std::uint8_t>(DecimalValue(Middle(dateText, 6, 2)));
    const auto day = static_cast<std::uint8_t>(
        DecimalValue(dateText.substr(dateText.size() < 2 ? 0 : dateText.size() - 2)));
    CallDos(pc, kDosSetDate, year, MakeWord(month, day));
}

void SetDosTime(platform::Pc& pc, std::string_view timeText) {
    // The hundredths running now are set again with the time.
    const std::uint8_t hundredths = LowByte(CallDos(pc, kDosGetTime).dx);
    const auto hours = static_cast<std::uint8_t>(DecimalValue(Middle(timeText, 1, 2)));
    const auto minutes = static_cast<std::uint8_t>(DecimalValue(Middle(timeText, 4, 2)));
    const auto seconds = static_cast<std::uint8_t>(DecimalValue(Middle(timeText, 7, 2)));
    CallDos(pc, kDosSetTime, MakeWord(hours, minutes), MakeWord(seconds, hundredths));
}

void SnapshotCmosClock(platform::Pc& pc, ClockStamp& stamp) {
    const auto value = [&](int reg) {
        return static_cast<std::int16_t>(DecimalValue(ReadCmosRegister(pc, reg)));
    };
    stamp.century = value(cmos::century);
    stamp.year = value(cmos::year);
    stamp.month = value(cmos::month);
    stamp.day = value(cmos::day);
    stamp.hours = value(cmos::hours);
    stamp.minutes = value(cmos::minutes);
    stamp.seconds = value(cmos::seconds);
}

}  // namespace horvil
