// Software interrupts for unit tests: every call is recorded with its vector
// and its full register records in and out.
//
// A call is answered by the handler set for its vector and AH, else by a
// clock model that answers as the simulated PC does (the interrupts contract
// holds the two together):
// - INT 1Ah, the BIOS clock in BCD: 02h reads the time (DL the daylight
//   flag), 04h the date, AH 0 and AL = CH after both; 03h and 05h set them,
//   AL the status register B they leave (24-hour mode, the daylight flag).
//   CF is clear when the service did its work; a BIOS whose clock `fails`
//   sets CF and changes nothing. Any other function sets CF.
// - INT 21h, DOS's own clock in plain numbers: 2Ah reads the date with AL
//   the weekday (0 for Sunday), 2Ch the time; 2Bh takes 1980-01-01 to
//   2099-12-31 with the months' real lengths, 2Dh a valid time, each AL =
//   00h, else AL = FFh and nothing changes. An accepted set is passed on to
//   the BIOS clock as DOS passes it (the time, then the date with the
//   century of the year; the daylight flag cleared). 19h gives the current
//   drive the `currentDrive` query names, 30h the version (BH FFh, BL:CX 0);
//   any other function leaves AL = 00h.
// - Any other vector comes back as it came, with CF set.
//
// What it leaves out: the clocks stand still (nothing runs between calls,
// no midnight), DOS keeps the hundredths exactly as set (the machine's tick
// count rounds them), the BIOS tick count (00h, 01h) is not there, values
// are kept as numbers (BCD digits that are not decimal do not read back as
// written), and no profile's century rules apply.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/interrupts.h"

namespace horvil::testing {

// Services of the clock model by AH.
namespace service {
inline constexpr std::uint8_t biosReadTime = 0x02;
inline constexpr std::uint8_t biosSetTime = 0x03;
inline constexpr std::uint8_t biosReadDate = 0x04;
inline constexpr std::uint8_t biosSetDate = 0x05;
inline constexpr std::uint8_t dosCurrentDrive = 0x19;
inline constexpr std::uint8_t dosGetDate = 0x2A;
inline constexpr std::uint8_t dosSetDate = 0x2B;
inline constexpr std::uint8_t dosGetTime = 0x2C;
inline constexpr std::uint8_t dosSetTime = 0x2D;
inline constexpr std::uint8_t dosVersion = 0x30;
}  // namespace service

// The BIOS clock in plain numbers; the calls carry them as BCD.
struct FakeBiosClock {
    int century = 19;
    int year = 99;
    int month = 12;
    int day = 31;
    int hours = 23;
    int minutes = 59;
    int seconds = 55;
    int daylight = 0;    // DL of 02h
    bool fails = false;  // its clock does not work: every service sets CF
};

struct FakeDosClock {
    int year = 1999;
    int month = 12;
    int day = 31;
    int hours = 23;
    int minutes = 59;
    int seconds = 55;
    int hundredths = 0;
    bool refusesYearsAfter1999 = false;  // 2Bh refuses them, as a profile's DOS may
};

struct InterruptCall {
    std::uint8_t vector = 0;
    platform::Registers in;
    platform::Registers out;
};

class RecordingInterrupts final : public platform::Interrupts {
public:
    using Handler = std::function<platform::Registers(const platform::Registers& in)>;

    explicit RecordingInterrupts(platform::CallGate& gate) : Interrupts(gate) {}

    FakeBiosClock bios;
    FakeDosClock dos;
    // The current drive's letter for 19h; C: unless set (a FakePc asks its files).
    std::function<char()> currentDrive = [] { return 'C'; };
    std::uint8_t dosMajor = 6;
    std::uint8_t dosMinor = 22;

    // Answers every call of `vector` with this AH through `handler`.
    void SetHandler(std::uint8_t vector, std::uint8_t ah, Handler handler) {
        handlers_[{vector, ah}] = std::move(handler);
    }
    const std::vector<InterruptCall>& calls() const { return calls_; }
    // The registers given to every call of `vector` with this AH, in order.
    std::vector<platform::Registers> CallsOf(std::uint8_t vector, std::uint8_t ah) const;
    void ClearCalls() { calls_.clear(); }

    // The answer of the clock model alone, without recording.
    platform::Registers AnswerFromModel(std::uint8_t vector, const platform::Registers& in);

protected:
    platform::Registers DoCall(std::uint8_t vector, const platform::Registers& in) override;

private:
    platform::Registers AnswerBios(const platform::Registers& in);
    platform::Registers AnswerDos(const platform::Registers& in);
    // DOS writing its clock into the BIOS clock after a set.
    void PassDosClockToBios();

    std::map<std::pair<std::uint8_t, std::uint8_t>, Handler> handlers_;
    std::vector<InterruptCall> calls_;
};

// A register record with AX, CX and DX given and every other register 0, as
// the clock services are called.
inline platform::Registers MakeRegisters(std::uint16_t ax, std::uint16_t cx = 0,
                                         std::uint16_t dx = 0) {
    platform::Registers r;
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    return r;
}

// A number 0-99 as a BCD byte, and back.
std::uint8_t ToBcd(int value);
int FromBcd(std::uint8_t bcd);

}  // namespace horvil::testing
