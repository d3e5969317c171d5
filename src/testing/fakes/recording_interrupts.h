// Software interrupts for unit tests: every call is recorded with its vector
// and its full register records in and out.
//
// A call is answered by the handler set for its vector and AH, else by a
// simple clock model: a BIOS clock (INT 1Ah 02h-05h, BCD in the registers) and
// a DOS clock (INT 21h 2Ah-2Dh) kept apart, so a test sees exactly what each
// set wrote. DOS 19h answers the current drive, 30h the version. Any other
// call comes back unchanged.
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
    bool fails = false;  // the reads return with carry set
};

struct FakeDosClock {
    int year = 1999;
    int month = 12;
    int day = 31;
    int dayOfWeek = 5;
    int hours = 23;
    int minutes = 59;
    int seconds = 55;
    int hundredths = 0;
    bool refusesSet = false;  // 2Bh and 2Dh answer AL = FFh and change nothing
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
    int currentDrive = 2;  // 0 = A:, so C:
    std::uint8_t dosMajor = 6;
    std::uint8_t dosMinor = 22;

    // Answers every call of `vector` with this AH through `handler`.
    void SetHandler(std::uint8_t vector, std::uint8_t ah, Handler handler) {
        handlers_[{vector, ah}] = std::move(handler);
    }
    const std::vector<InterruptCall>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // The answer of the clock model alone, without recording.
    platform::Registers AnswerFromModel(std::uint8_t vector, const platform::Registers& in);

protected:
    platform::Registers DoCall(std::uint8_t vector, const platform::Registers& in) override;

private:
    platform::Registers AnswerBios(const platform::Registers& in);
    platform::Registers AnswerDos(const platform::Registers& in);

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
