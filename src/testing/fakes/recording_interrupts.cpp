#include "testing/fakes/recording_interrupts.h"

namespace horvil::testing {

using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;

namespace {
constexpr std::uint8_t kRefused = 0xFF;
}  // namespace

std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

int FromBcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}

Registers RecordingInterrupts::DoCall(std::uint8_t vector, const Registers& in) {
    const auto found = handlers_.find({vector, HighByte(in.ax)});
    const Registers out =
        found != handlers_.end() ? found->second(in) : AnswerFromModel(vector, in);
    calls_.push_back({vector, in, out});
    return out;
}

Registers RecordingInterrupts::AnswerFromModel(std::uint8_t vector, const Registers& in) {
    if (vector == platform::kBiosClockInterrupt) {
        return AnswerBios(in);
    }
    if (vector == platform::kDosInterrupt) {
        return AnswerDos(in);
    }
    return in;
}

Registers RecordingInterrupts::AnswerBios(const Registers& in) {
    Registers out = in;
    const auto withCarry = [&](Registers r) {
        r.flags = bios.fails ? static_cast<std::uint16_t>(r.flags | platform::kCarryFlag)
                             : static_cast<std::uint16_t>(r.flags & ~platform::kCarryFlag);
        return r;
    };
    switch (HighByte(in.ax)) {
        case service::biosReadTime:
            out.cx = MakeWord(ToBcd(bios.hours), ToBcd(bios.minutes));
            out.dx = MakeWord(ToBcd(bios.seconds), static_cast<std::uint8_t>(bios.daylight));
            return withCarry(out);
        case service::biosSetTime:
            bios.hours = FromBcd(HighByte(in.cx));
            bios.minutes = FromBcd(LowByte(in.cx));
            bios.seconds = FromBcd(HighByte(in.dx));
            bios.daylight = LowByte(in.dx);
            return out;
        case service::biosReadDate:
            out.cx = MakeWord(ToBcd(bios.century), ToBcd(bios.year));
            out.dx = MakeWord(ToBcd(bios.month), ToBcd(bios.day));
            return withCarry(out);
        case service::biosSetDate:
            bios.century = FromBcd(HighByte(in.cx));
            bios.year = FromBcd(LowByte(in.cx));
            bios.month = FromBcd(HighByte(in.dx));
            bios.day = FromBcd(LowByte(in.dx));
            return out;
        default:
            return out;
    }
}

Registers RecordingInterrupts::AnswerDos(const Registers& in) {
    Registers out = in;
    switch (HighByte(in.ax)) {
        case service::dosCurrentDrive:
            platform::SetLowByte(out.ax, static_cast<std::uint8_t>(currentDrive));
            return out;
        case service::dosGetDate:
            out.cx = static_cast<std::uint16_t>(dos.year);
            out.dx =
                MakeWord(static_cast<std::uint8_t>(dos.month), static_cast<std::uint8_t>(dos.day));
            platform::SetLowByte(out.ax, static_cast<std::uint8_t>(dos.dayOfWeek));
            return out;
        case service::dosSetDate:
            if (dos.refusesSet) {
                platform::SetLowByte(out.ax, kRefused);
                return out;
            }
            dos.year = in.cx;
            dos.month = HighByte(in.dx);
            dos.day = LowByte(in.dx);
            platform::SetLowByte(out.ax, 0);
            return out;
        case service::dosGetTime:
            out.cx = MakeWord(static_cast<std::uint8_t>(dos.hours),
                              static_cast<std::uint8_t>(dos.minutes));
            out.dx = MakeWord(static_cast<std::uint8_t>(dos.seconds),
                              static_cast<std::uint8_t>(dos.hundredths));
            return out;
        case service::dosSetTime:
            if (dos.refusesSet) {
                platform::SetLowByte(out.ax, kRefused);
                return out;
            }
            dos.hours = HighByte(in.cx);
            dos.minutes = LowByte(in.cx);
            dos.seconds = HighByte(in.dx);
            dos.hundredths = LowByte(in.dx);
            platform::SetLowByte(out.ax, 0);
            return out;
        case service::dosVersion:
            out.ax = MakeWord(dosMinor, dosMajor);
            return out;
        default:
            return out;
    }
}

}  // namespace horvil::testing
