#include "clock/clock_text.h"

#include <cstdlib>
#include <string_view>

#include "clock/clock_access.h"

namespace horvil {

namespace {

std::string LastTwo(const std::string& text) {
    return text.size() <= 2 ? text : text.substr(text.size() - 2);
}

// Below 10 "0" and the digit, else the last two characters of the number.
std::string ElementText(int value) {
    const std::string digits = std::to_string(value);
    if (value < 10) {
        return "0" + digits.substr(digits.size() - 1);
    }
    return LastTwo(digits);
}

// The century as the last two places of its number with a sign place in
// front: 19 gives "19", 5 gives " 5".
std::string CenturyText(int century) {
    const std::string withSign = (century < 0 ? "-" : " ") + std::to_string(std::abs(century));
    return LastTwo(withSign);
}

}  // namespace

std::string StampDateText(const ClockStamp& stamp) {
    return CenturyText(stamp.century) + ElementText(stamp.year) + "-" + ElementText(stamp.month) +
           "-" + ElementText(stamp.day);
}

std::string StampTimeText(const ClockStamp& stamp) {
    return ElementText(stamp.hours) + ":" + ElementText(stamp.minutes) + ":" +
           ElementText(stamp.seconds);
}

void SetAllClocks(platform::Pc& pc, const ClockStamp& stamp) {
    // The stamp is read afresh for each set: a tick between two sets counts.
    SetBiosTime(pc, StampTimeText(stamp));
    SetDosTime(pc, StampTimeText(stamp));
    SetBiosDate(pc, StampDateText(stamp));
    SetDosDate(pc, StampDateText(stamp));
}

}  // namespace horvil
