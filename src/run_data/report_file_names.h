// The report-file names given on the command line, entries 1 to 50 in the
// order given; an entry that was never given is empty.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace horvil {

class ReportFileNames {
public:
    static constexpr int kCapacity = 50;

    // Entry `number`, 1 to kCapacity.
    const std::string& Entry(int number) const { return entries_.at(Index(number)); }
    void SetEntry(int number, std::string name) { entries_.at(Index(number)) = std::move(name); }
    // How many entries hold a name.
    int Count() const {
        int count = 0;
        for (const std::string& name : entries_) {
            count += name.empty() ? 0 : 1;
        }
        return count;
    }

    friend bool operator==(const ReportFileNames&, const ReportFileNames&) = default;

private:
    static std::size_t Index(int number) { return static_cast<std::size_t>(number - 1); }

    std::array<std::string, kCapacity> entries_{};
};

}  // namespace horvil
