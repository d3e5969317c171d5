// The run record: the 33 labelled text fields of one test run, from
// "Init. Field" to "Finish Message". Values are write-once through
// `TraceValue`; only reading the transfer file replaces them, and the end of
// a run its finish flag and message (`TraceFinish`). The record is
// what the transfer file carries across a restart and what the results
// database line and the report are made from.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace horvil {

// Field numbers, 1 to 33.
namespace field {
inline constexpr int initField = 1;
inline constexpr int commandLine = 2;
inline constexpr int winDir = 3;
inline constexpr int curDisk = 4;
inline constexpr int currentDirectory = 5;
inline constexpr int installationName = 6;
inline constexpr int contactName = 7;
inline constexpr int phoneNumber = 8;
inline constexpr int machineIdentifier = 9;
inline constexpr int tempDirectory = 10;
inline constexpr int initDateTime = 11;
inline constexpr int osVersion = 12;
inline constexpr int programVersion = 13;
inline constexpr int machineType = 14;
inline constexpr int biosDate = 15;
inline constexpr int firstTest = 16;  // "Test #1"; test n (1 to 10) is field n + 15
inline constexpr int bootDisk = 26;
inline constexpr int tempFile = 27;
inline constexpr int rebootDateTime = 28;
inline constexpr int test11 = 29;
inline constexpr int finishDateTime = 30;
inline constexpr int categoryReport = 31;
inline constexpr int finishFlag = 32;
inline constexpr int finishMessage = 33;
inline constexpr int count = 33;
}  // namespace field

// The record field of test `test` (1 to 11).
constexpr int TestField(int test) {
    return test == 11 ? field::test11 : test + 15;
}

class RunRecord {
public:
    const std::string& Label(int number) const { return labels_.at(Index(number)); }
    const std::string& Value(int number) const { return values_.at(Index(number)); }
    void SetLabel(int number, std::string_view label) { labels_.at(Index(number)) = label; }
    // Replaces a value whatever it holds: only the transfer file's read-back
    // and the filing of how the run ended do this; everything else goes
    // through `TraceValue`.
    void ReplaceValue(int number, std::string_view value) { values_.at(Index(number)) = value; }
    // Stores `value` only while the field is still empty; true when stored.
    bool FillValue(int number, std::string_view value) {
        std::string& slot = values_.at(Index(number));
        if (!slot.empty()) {
            return false;
        }
        slot = value;
        return true;
    }

    friend bool operator==(const RunRecord&, const RunRecord&) = default;

private:
    static std::size_t Index(int number) { return static_cast<std::size_t>(number - 1); }

    std::array<std::string, field::count> labels_{};
    std::array<std::string, field::count> values_{};
};

}  // namespace horvil
