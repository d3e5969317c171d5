// For tests: a CMOS clock chip behind the fake ports that moves one second
// each time the keyboard is polled (every turn of a wait loop polls once), and
// that the BIOS sets as the real one does. Its year goes from 99 to 00
// without touching the century, like a chip that fails the rollover.
#pragma once

#include <cstdint>

#include "testing/fakes/fake_pc.h"

namespace horvil::testing {

class TickingChip {
public:
    explicit TickingChip(FakePc& fake) : fake_(fake) {
        fake.interrupts.SetHandler(platform::kBiosClockInterrupt, service::biosSetTime,
                                   [this](const platform::Registers& in) {
                                       hours = FromBcd(platform::HighByte(in.cx));
                                       minutes = FromBcd(platform::LowByte(in.cx));
                                       seconds = FromBcd(platform::HighByte(in.dx));
                                       Store();
                                       return fake_.interrupts.AnswerFromModel(
                                           platform::kBiosClockInterrupt, in);
                                   });
        fake.interrupts.SetHandler(platform::kBiosClockInterrupt, service::biosSetDate,
                                   [this](const platform::Registers& in) {
                                       century = FromBcd(platform::HighByte(in.cx));
                                       year = FromBcd(platform::LowByte(in.cx));
                                       month = FromBcd(platform::HighByte(in.dx));
                                       day = FromBcd(platform::LowByte(in.dx));
                                       Store();
                                       return fake_.interrupts.AnswerFromModel(
                                           platform::kBiosClockInterrupt, in);
                                   });
    }

    void Set(int c, int y, int mo, int d, int h, int mi, int s) {
        century = c;
        year = y;
        month = mo;
        day = d;
        hours = h;
        minutes = mi;
        seconds = s;
        Store();
    }

    // One second on, carried up to the year.
    void Tick() {
        constexpr int kDays[] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (++seconds < 60) {
            return Store();
        }
        seconds = 0;
        if (++minutes < 60) {
            return Store();
        }
        minutes = 0;
        if (++hours < 24) {
            return Store();
        }
        hours = 0;
        const int length = month == 2 && year % 4 != 0 ? 28 : kDays[month];
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
        Store();
    }

    int century = 19, year = 99, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;

private:
    void Store() { fake_.SetCmosClock(century, year, month, day, hours, minutes, seconds); }

    FakePc& fake_;
};

}  // namespace horvil::testing
