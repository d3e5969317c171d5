#include "testing/fakes/fake_pc.h"

namespace horvil::testing {

namespace {
// The chip's clock registers.
constexpr std::uint8_t kSeconds = 0x00;
constexpr std::uint8_t kMinutes = 0x02;
constexpr std::uint8_t kHours = 0x04;
constexpr std::uint8_t kDay = 0x07;
constexpr std::uint8_t kMonth = 0x08;
constexpr std::uint8_t kYear = 0x09;
constexpr std::uint8_t kCentury = 0x32;
// The model byte of a new simulated PC.
constexpr std::uint8_t kDefaultModelByte = 0xFC;
}  // namespace

FakePc::FakePc()
    : gate(time, ticks),
      ports(gate),
      interrupts(gate),
      memory(gate),
      files(gate),
      environment(gate),
      commands(gate),
      screen(gate),
      keyboard(gate),
      speaker(gate),
      printer(gate),
      pc_{ports,  interrupts, memory,  files,   environment, commands,
          screen, keyboard,   speaker, printer, gate} {
    memory.Set(platform::kModelByteAddress, kDefaultModelByte);
    // DOS's current drive is the one the files have, as on the machine.
    interrupts.currentDrive = [this] { return files.currentDrive(); };
}

void FakePc::SetCmosClock(int century, int year, int month, int day, int hours, int minutes,
                          int seconds) {
    ports.SetRegister(kCentury, ToBcd(century));
    ports.SetRegister(kYear, ToBcd(year));
    ports.SetRegister(kMonth, ToBcd(month));
    ports.SetRegister(kDay, ToBcd(day));
    ports.SetRegister(kHours, ToBcd(hours));
    ports.SetRegister(kMinutes, ToBcd(minutes));
    ports.SetRegister(kSeconds, ToBcd(seconds));
}

}  // namespace horvil::testing
