// For tests: a machine whose three clock layers run from one model and
// behave as a machine's firmware and operating system may. The chip keeps a
// calendar that runs with the machine's real time; the BIOS services read
// and set the chip; the operating system keeps its own clock that runs with
// the same time and passes its sets on to the chip. Each way a layer may
// mishandle the year 2000 is a switch. The machine is a FakePc: its ports
// read the chip's clock and its interrupt handlers are the layers; the rest
// (the screen, the keyboard, files, the environment) is the fake's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/registers.h"
#include "testing/fakes/fake_pc.h"

namespace horvil::testing {

// How the layers behave; the defaults are a machine that handles 2000.
struct ClockBehaviour {
    bool chipCarriesCentury = true;    // year 99 to 00 raises the century register
    bool biosWritesCentury = true;     // the BIOS set date (and the DOS one) writes the century
    bool biosCorrectsCentury = false;  // the BIOS read date gives 20 for a year below 80
    bool biosClockStopped = false;     // the BIOS reads give the moment last set through it
    bool biosMissesLeapDay = false;    // the BIOS read date gives 03-01 for 02-29
    bool dosCountsDays = true;         // the DOS date moves on at midnight
    bool dosRefusesYear2000 = false;   // the DOS set date refuses years after 1999
    bool dosWritesChip = true;         // the DOS sets reach the chip
};

// The sound machine's behaviour with one change made.
inline ClockBehaviour BehaviourWith(void (*change)(ClockBehaviour&)) {
    ClockBehaviour behaviour;
    change(behaviour);
    return behaviour;
}

// A moment of one clock in plain numbers.
struct Moment {
    int century = 19;
    int year = 99;
    int month = 12;
    int day = 31;
    int hours = 23;
    int minutes = 59;
    int seconds = 55;
};

// Moves a moment on by one second. The chip's leap rule looks at the
// two-digit year only; `carryCentury` is whether 99 to 00 raises the
// century; without `countDays` the date stands still at midnight.
inline void StepSecond(Moment& m, bool carryCentury, bool countDays = true) {
    if (++m.seconds < 60) {
        return;
    }
    m.seconds = 0;
    if (++m.minutes < 60) {
        return;
    }
    m.minutes = 0;
    if (++m.hours < 24) {
        return;
    }
    m.hours = 0;
    if (!countDays) {
        return;
    }
    constexpr int kDays[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = m.month == 2 && m.year % 4 == 0 ? 29 : kDays[m.month];
    if (++m.day <= length) {
        return;
    }
    m.day = 1;
    if (++m.month <= 12) {
        return;
    }
    m.month = 1;
    if (++m.year <= 99) {
        return;
    }
    m.year = 0;
    if (carryCentury) {
        ++m.century;
    }
}

// A clock that runs with the machine's real time, one step per whole second.
class RunningClock {
public:
    RunningClock(platform::RealTime& time, Moment start, bool carryCentury, bool countDays)
        : time_(time),
          moment_(start),
          carryCentury_(carryCentury),
          countDays_(countDays),
          syncedAt_(time.Elapsed()) {}

    Moment& Now() {
        constexpr std::chrono::microseconds kSecond{1000000};
        while (time_.Elapsed() - syncedAt_ >= kSecond) {
            StepSecond(moment_, carryCentury_, countDays_);
            syncedAt_ += kSecond;
        }
        return moment_;
    }
    // A set time starts a fresh second.
    void SetTime(int hours, int minutes, int seconds) {
        Now();
        moment_.hours = hours;
        moment_.minutes = minutes;
        moment_.seconds = seconds;
        syncedAt_ = time_.Elapsed();
    }
    void SetDate(std::optional<int> century, int year, int month, int day) {
        Now();
        if (century) {
            moment_.century = *century;
        }
        moment_.year = year;
        moment_.month = month;
        moment_.day = day;
    }

private:
    platform::RealTime& time_;
    Moment moment_;
    bool carryCentury_;
    bool countDays_;
    std::chrono::microseconds syncedAt_;
};

// The layered machine: a FakePc whose chip registers come from the chip's
// running clock and whose clock services (INT 1Ah 02h-05h, INT 21h 2Ah-2Dh)
// are answered by the layers, through the fake's own ports and interrupts.
class LayeredClockMachine {
public:
    LayeredClockMachine(Moment start, ClockBehaviour behaviour)
        : behaviour_(behaviour),
          chip_(fake.time, start, behaviour.chipCarriesCentury, true),
          dos_(fake.time, start, true, behaviour.dosCountsDays),
          biosStill_(start) {
        // Every call lets a millisecond of machine time pass, so that wait
        // loops see the clocks run.
        for (auto kind : {platform::CallKind::keyboardPoll, platform::CallKind::portAccess,
                          platform::CallKind::interrupt, platform::CallKind::screenWrite,
                          platform::CallKind::fileOperation, platform::CallKind::other}) {
            fake.time.SetCost(kind, std::chrono::milliseconds(1));
        }
        fake.ports.beforeDataRead = [this](std::uint8_t reg) {
            fake.ports.SetRegister(reg, ChipRegister(reg));
        };
        for (std::uint8_t function : {service::biosReadTime, service::biosSetTime,
                                      service::biosReadDate, service::biosSetDate}) {
            fake.interrupts.SetHandler(
                platform::kBiosClockInterrupt, function,
                [this](const platform::Registers& in) { return AnswerBios(in); });
        }
        for (std::uint8_t function :
             {service::dosGetDate, service::dosSetDate, service::dosGetTime, service::dosSetTime}) {
            fake.interrupts.SetHandler(
                platform::kDosInterrupt, function,
                [this](const platform::Registers& in) { return AnswerDos(in); });
        }
    }
    LayeredClockMachine(const LayeredClockMachine&) = delete;
    LayeredClockMachine& operator=(const LayeredClockMachine&) = delete;

    FakePc fake;

    platform::Pc& pc() { return fake.pc(); }
    Moment& chip() { return chip_.Now(); }
    Moment& dos() { return dos_.Now(); }
    // Every interrupt call, in order.
    const std::vector<InterruptCall>& calls() const { return fake.interrupts.calls(); }
    // Writes to the chip's data port (the system only reads the chip).
    int chipWrites() const { return fake.ports.DataWrites(); }

private:
    static std::uint8_t Bcd(int value) { return ToBcd(value); }
    static int Plain(std::uint8_t bcd) { return FromBcd(bcd); }

    std::uint8_t ChipRegister(std::uint8_t reg) {
        const Moment& now = chip_.Now();
        switch (reg) {
            case 0x00:
                return Bcd(now.seconds);
            case 0x02:
                return Bcd(now.minutes);
            case 0x04:
                return Bcd(now.hours);
            case 0x07:
                return Bcd(now.day);
            case 0x08:
                return Bcd(now.month);
            case 0x09:
                return Bcd(now.year);
            case 0x32:
                return Bcd(now.century);
            default:
                return 0;  // status A: never updating
        }
    }

    // The chip's date set as the BIOS set date service does it.
    void SetChipDate(int century, int year, int month, int day) {
        chip_.SetDate(behaviour_.biosWritesCentury ? std::optional<int>(century) : std::nullopt,
                      year, month, day);
    }

    platform::Registers AnswerBios(const platform::Registers& in) {
        using platform::HighByte;
        using platform::LowByte;
        platform::Registers out = in;
        out.flags = 0;
        Moment now = behaviour_.biosClockStopped ? biosStill_ : chip_.Now();
        switch (HighByte(in.ax)) {
            case service::biosReadTime:
                out.cx = platform::MakeWord(Bcd(now.hours), Bcd(now.minutes));
                out.dx = platform::MakeWord(Bcd(now.seconds), 0);
                break;
            case service::biosSetTime:
                chip_.SetTime(Plain(HighByte(in.cx)), Plain(LowByte(in.cx)),
                              Plain(HighByte(in.dx)));
                biosStill_.hours = Plain(HighByte(in.cx));
                biosStill_.minutes = Plain(LowByte(in.cx));
                biosStill_.seconds = Plain(HighByte(in.dx));
                break;
            case service::biosReadDate: {
                int century = now.century;
                if (behaviour_.biosCorrectsCentury && now.year < 80) {
                    century = 20;
                }
                if (behaviour_.biosMissesLeapDay && now.month == 2 && now.day == 29) {
                    now.month = 3;
                    now.day = 1;
                }
                out.cx = platform::MakeWord(Bcd(century), Bcd(now.year));
                out.dx = platform::MakeWord(Bcd(now.month), Bcd(now.day));
                break;
            }
            case service::biosSetDate:
                SetChipDate(Plain(HighByte(in.cx)), Plain(LowByte(in.cx)), Plain(HighByte(in.dx)),
                            Plain(LowByte(in.dx)));
                biosStill_.century = Plain(HighByte(in.cx));
                biosStill_.year = Plain(LowByte(in.cx));
                biosStill_.month = Plain(HighByte(in.dx));
                biosStill_.day = Plain(LowByte(in.dx));
                break;
            default:
                break;
        }
        return out;
    }

    platform::Registers AnswerDos(const platform::Registers& in) {
        using platform::HighByte;
        using platform::LowByte;
        platform::Registers out = in;
        constexpr std::uint8_t kRefused = 0xFF;
        switch (HighByte(in.ax)) {
            case service::dosGetDate: {
                const Moment& now = dos_.Now();
                out.cx = static_cast<std::uint16_t>(now.century * 100 + now.year);
                out.dx = platform::MakeWord(static_cast<std::uint8_t>(now.month),
                                            static_cast<std::uint8_t>(now.day));
                platform::SetLowByte(out.ax, 0);
                break;
            }
            case service::dosSetDate: {
                const int year = in.cx;
                const int month = HighByte(in.dx);
                const int day = LowByte(in.dx);
                if (behaviour_.dosRefusesYear2000 && year > 1999) {
                    platform::SetLowByte(out.ax, kRefused);
                    break;
                }
                dos_.SetDate(year / 100, year % 100, month, day);
                if (behaviour_.dosWritesChip) {
                    SetChipDate(year / 100, year % 100, month, day);
                }
                platform::SetLowByte(out.ax, 0);
                break;
            }
            case service::dosGetTime: {
                const Moment& now = dos_.Now();
                out.cx = platform::MakeWord(static_cast<std::uint8_t>(now.hours),
                                            static_cast<std::uint8_t>(now.minutes));
                out.dx = platform::MakeWord(static_cast<std::uint8_t>(now.seconds), 0);
                break;
            }
            case service::dosSetTime: {
                const int hours = HighByte(in.cx);
                const int minutes = LowByte(in.cx);
                const int seconds = HighByte(in.dx);
                dos_.SetTime(hours, minutes, seconds);
                if (behaviour_.dosWritesChip) {
                    chip_.SetTime(hours, minutes, seconds);
                }
                platform::SetLowByte(out.ax, 0);
                break;
            }
            default:
                break;
        }
        return out;
    }

    ClockBehaviour behaviour_;
    RunningClock chip_;
    RunningClock dos_;
    Moment biosStill_;
};

}  // namespace horvil::testing
