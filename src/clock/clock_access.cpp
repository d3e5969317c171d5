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
    return pc.interrupts.Call(vector, platform::ServiceCallRegisters(MakeWord(ah, 0), cx, dx));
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

// Puts the characters of a clock text into it, a character at a time, by
// the rules of ByteText and TwoDigitText. The text is the caller's result
// itself, made in place and returned without a copy: a copy would read the
// buffer whole right after its characters were written one by one, and wait
// for them.
class TextBuilder {
public:
    explicit TextBuilder(ClockText& text) : text_(text) {}
    void Put(char c) { text_.Put(c); }
    // As ByteText: hexadecimal without leading zeros, "0" in front below 10.
    void PutByte(std::uint8_t value) {
        constexpr char kHexDigits[] = "0123456789ABCDEF";
        if (value < 10) {
            Put('0');
        } else if (value >= 0x10) {
            Put(kHexDigits[value >> 4]);
        }
        Put(kHexDigits[value & 0x0F]);
    }
    // As TwoDigitText of a value that is not negative.
    void PutTwoDigits(unsigned value) {
        if (value < 100) {
            Put(static_cast<char>('0' + value / 10));
            Put(static_cast<char>('0' + value % 10));
            return;
        }
        PutDecimal(value);
    }
    void PutDecimal(unsigned value) {
        char digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            Put(digits[--count]);
        }
    }

private:
    ClockText& text_;
};

// Reads a register as ReadCmosRegister does, the value as it is.
std::uint8_t ReadCmosByte(platform::Pc& pc, int reg) {
    // No limit on the wait: the chip always leaves its update.
    std::uint8_t status = 0;
    do {
        status =
            pc.ports.OutThenIn(platform::kCmosIndexPort, cmos::statusA, platform::kCmosDataPort);
    } while ((status & cmos::updateInProgress) != 0);
    return pc.ports.OutThenIn(platform::kCmosIndexPort, static_cast<std::uint8_t>(reg),
                              platform::kCmosDataPort);
}

// "CCYY-MM-DD" and "hh:mm:ss" of BCD bytes, each by the ByteText rule.
ClockText ByteDate(std::uint8_t cc, std::uint8_t yy, std::uint8_t mm, std::uint8_t dd) {
    ClockText made;
    TextBuilder text(made);
    text.PutByte(cc);
    text.PutByte(yy);
    text.Put('-');
    text.PutByte(mm);
    text.Put('-');
    text.PutByte(dd);
    return made;
}

ClockText ByteTime(std::uint8_t hh, std::uint8_t mm, std::uint8_t ss) {
    ClockText made;
    TextBuilder text(made);
    text.PutByte(hh);
    text.Put(':');
    text.PutByte(mm);
    text.Put(':');
    text.PutByte(ss);
    return made;
}

// A DOS date: the whole year, then month and day of two digits each.
ClockText DecimalDate(unsigned year, unsigned month, unsigned day) {
    ClockText made;
    TextBuilder text(made);
    text.PutDecimal(year);
    text.Put('-');
    text.PutTwoDigits(month);
    text.Put('-');
    text.PutTwoDigits(day);
    return made;
}

ClockText DecimalTime(unsigned hours, unsigned minutes, unsigned seconds) {
    ClockText made;
    TextBuilder text(made);
    text.PutTwoDigits(hours);
    text.Put(':');
    text.PutTwoDigits(minutes);
    text.Put(':');
    text.PutTwoDigits(seconds);
    return made;
}

std::string AsString(const ClockText& text) {
    return std::string(text.view());
}

// Byte `n` of a packed reading, from the low end.
std::uint8_t ByteOf(std::uint64_t reading, int n) {
    return static_cast<std::uint8_t>(reading >> (8 * n));
}
// Word `n` of a packed reading, from the low end.
std::uint16_t WordOf(std::uint64_t reading, int n) {
    return static_cast<std::uint16_t>(reading >> (16 * n));
}
std::uint64_t Pack(std::uint64_t high, std::uint64_t low, int lowBits) {
    return high << lowBits | low;
}

}  // namespace

std::string ReadCmosRegister(platform::Pc& pc, int reg) {
    return AsString(ReadCmosRegisterText(pc, reg));
}

ClockText ReadCmosRegisterText(platform::Pc& pc, int reg) {
    ClockText made;
    TextBuilder text(made);
    text.PutByte(ReadCmosByte(pc, reg));
    return made;
}

std::uint64_t ReadClockLayer(platform::Pc& pc, ClockLayer layer) {
    switch (layer) {
        case ClockLayer::cmosDate: {
            const std::uint8_t cc = ReadCmosByte(pc, cmos::century);
            const std::uint8_t yy = ReadCmosByte(pc, cmos::year);
            const std::uint8_t mm = ReadCmosByte(pc, cmos::month);
            const std::uint8_t dd = ReadCmosByte(pc, cmos::day);
            return Pack(Pack(Pack(cc, yy, 8), mm, 8), dd, 8);
        }
        case ClockLayer::cmosTime: {
            const std::uint8_t hh = ReadCmosByte(pc, cmos::hours);
            const std::uint8_t mm = ReadCmosByte(pc, cmos::minutes);
            const std::uint8_t ss = ReadCmosByte(pc, cmos::seconds);
            return Pack(Pack(hh, mm, 8), ss, 8);
        }
        case ClockLayer::biosDate: {
            // CH century, CL year, DH month, DL day, all BCD; the carry is
            // not examined.
            const Registers out = CallBios(pc, kBiosReadDate);
            return Pack(out.cx, out.dx, 16);
        }
        case ClockLayer::biosTime: {
            // CH hours, CL minutes, DH seconds, all BCD; DL (daylight saving)
            // unused.
            const Registers out = CallBios(pc, kBiosReadTime);
            return Pack(out.cx, HighByte(out.dx), 8);
        }
        case ClockLayer::dosDate: {
            // CX the whole year, DH month, DL day; AL (day of the week) unused.
            const Registers out = CallDos(pc, kDosGetDate);
            return Pack(out.cx, out.dx, 16);
        }
        case ClockLayer::dosTime: {
            // CH hours, CL minutes, DH seconds; DL (hundredths) unused.
            const Registers out = CallDos(pc, kDosGetTime);
            return Pack(out.cx, HighByte(out.dx), 8);
        }
    }
    return 0;
}

ClockText ClockLayerText(ClockLayer layer, std::uint64_t reading) {
    switch (layer) {
        case ClockLayer::cmosDate:
            return ByteDate(ByteOf(reading, 3), ByteOf(reading, 2), ByteOf(reading, 1),
                            ByteOf(reading, 0));
        case ClockLayer::cmosTime:
        case ClockLayer::biosTime:
            return ByteTime(ByteOf(reading, 2), ByteOf(reading, 1), ByteOf(reading, 0));
        case ClockLayer::biosDate:
            return ByteDate(ByteOf(reading, 3), ByteOf(reading, 2), ByteOf(reading, 1),
                            ByteOf(reading, 0));
        case ClockLayer::dosDate:
            return DecimalDate(WordOf(reading, 1), ByteOf(reading, 1), ByteOf(reading, 0));
        case ClockLayer::dosTime:
            return DecimalTime(ByteOf(reading, 2), ByteOf(reading, 1), ByteOf(reading, 0));
    }
    return {};
}

ClockText ReadClockLayerText(platform::Pc& pc, ClockLayer layer) {
    return ClockLayerText(layer, ReadClockLayer(pc, layer));
}

std::string CmosDateText(platform::Pc& pc) {
    return AsString(ReadClockLayerText(pc, ClockLayer::cmosDate));
}

std::string CmosTimeText(platform::Pc& pc) {
    return AsString(ReadClockLayerText(pc, ClockLayer::cmosTime));
}

std::string BiosDateText(platform::Pc& pc) {
    return AsString(ReadClockLayerText(pc, ClockLayer::biosDate));
}

std::string BiosTimeText(platform::Pc& pc) {
    return AsString(ReadClockLayerText(pc, ClockLayer::biosTime));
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
    return AsString(ReadClockLayerText(pc, ClockLayer::dosDate));
}

std::string DosTimeText(platform::Pc& pc) {
    return AsString(ReadClockLayerText(pc, ClockLayer::dosTime));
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
