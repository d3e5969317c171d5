// What the results grid's eight clock cells show, as the clock display
// printed them last: each value's reading and text, and the screen's version
// right after the last print. A cell whose reading has not changed, on a
// screen whose version has not moved, shows its text already.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace horvil {

struct ShownClockValue {
    static constexpr std::size_t kCapacity = 16;

    bool shown = false;         // the text below is on the screen
    std::uint64_t reading = 0;  // what it was made of, packed
    std::array<char, kCapacity> text{};
    std::size_t size = 0;

    std::string_view Text() const { return std::string_view(text.data(), size); }

    friend bool operator==(const ShownClockValue&, const ShownClockValue&) = default;
};

struct ShownClockValues {
    static constexpr std::size_t kCells = 8;

    std::array<ShownClockValue, kCells> cells{};
    std::uint64_t screenVersion = 0;

    // Nothing is known to be on the screen any more.
    void Forget() {
        for (ShownClockValue& cell : cells) {
            cell.shown = false;
        }
    }

    friend bool operator==(const ShownClockValues&, const ShownClockValues&) = default;
};

}  // namespace horvil
