#include "clock/clock_text.h"

#include <cstdlib>
#include <string_view>

#include "clock/clock_access.h"

namespace horvil {

namespace {

// Below 10 "0" and the last digit, else the last two digits of the number.
void AppendElement(char*& out, int value) {
    const int magnitude = std::abs(value);
    if (value < 10) {
        *out++ = '0';
    } else {
        *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    }
    *out++ = static_cast<char>('0' + magnitude % 10);
}

// The century as the last two places of its number with a sign place in
// front: 19 gives "19", 5 gives " 5", -3 gives "-3".
void AppendCentury(char*& out, int century) {
    const int magnitude = std::abs(century);
    if (magnitude < 10) {
        *out++ = century < 0 ? '-' : ' ';
    } else {
        *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    }
    *out++ = static_cast<char>('0' + magnitude % 10);
}

}  // namespace

std::string StampDateText(const ClockStamp& stamp) {
    char text[10];
    char* out = text;
    AppendCentury(out, stamp.century);
    AppendElement(out, stamp.year);
    *out++ = '-';
    AppendElement(out, stamp.month);
    *out++ = '-';
    AppendElement(out, stamp.day);
    return std::string(text, static_cast<std::size_t>(out - text));
}

std::string StampTimeText(const ClockStamp& stamp) {
    char text[8];
    char* out = text;
    AppendElement(out, stamp.hours);
    *out++ = ':';
    AppendElement(out, stamp.minutes);
    *out++ = ':';
    AppendElement(out, stamp.seconds);
    return std::string(text, static_cast<std::size_t>(out - text));
}

void SetAllClocks(platform::Pc& pc, const ClockStamp& stamp) {
    // The stamp is read afresh for each set: a tick between two sets counts.
    SetBiosTime(pc, StampTimeText(stamp));
    SetDosTime(pc, StampTimeText(stamp));
    SetBiosDate(pc, StampDateText(stamp));
    SetDosDate(pc, StampDateText(stamp));
}

}  // namespace horvil
