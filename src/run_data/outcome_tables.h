// The outcome codes of the year-2000 tests, their labels and counters, and
// the table of the two rollovers.
#pragma once

#include <array>
#include <string>

namespace horvil {

namespace outcome {
inline constexpr int pass = 1;
inline constexpr int fail = 2;
inline constexpr int skip = 3;
inline constexpr int notApplicable = 4;
inline constexpr int displayOnly = 5;  // the caller gives the text; nothing counted or stored
}  // namespace outcome

// The label texts of codes 1 to 4 ("Pass", "Fail", "Skip", "N/A"), set at
// "Initializing variables".
struct OutcomeLabels {
    std::array<std::string, 5> labels{};  // index 0 unused
    const std::string& Label(int code) const { return labels.at(static_cast<std::size_t>(code)); }
};

// How many outcomes of each code 1 to 4 were counted.
struct OutcomeCounts {
    std::array<int, 5> counts{};  // index 0 unused
    int& operator[](int code) { return counts.at(static_cast<std::size_t>(code)); }
    int operator[](int code) const { return counts.at(static_cast<std::size_t>(code)); }
    friend bool operator==(const OutcomeCounts&, const OutcomeCounts&) = default;
};

struct Rollover {
    std::string name;   // "Year 2000", "Y2K leap day"
    std::string year;   // "1999"
    std::string month;  // "12"
    std::string day;    // "31"
    int gridColumn = 0;
};

// Rollovers 1 (midnight into 2000) and 2 (the leap day), index 0 unused.
struct RolloverTable {
    std::array<Rollover, 3> rollovers{};
    const Rollover& At(int index) const { return rollovers.at(static_cast<std::size_t>(index)); }
    Rollover& At(int index) { return rollovers.at(static_cast<std::size_t>(index)); }
};

}  // namespace horvil
