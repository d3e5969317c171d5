/*
 * Exercises path parsing, resolving and name comparison on plain text, without a host folder. The
 * larger tests walk a table of inputs and expected results, and SCOPED_TRACE adds the input to a
 * failure message. A result is asserted to be a success or an error before its value or error is
 * read, and a failed assertion ends that test at once, leaving the later rows of the table
 * unchecked.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace horvil::platform {
namespace {

using platform::FileError;
using Names = std::vector<std::string>;

// One path and what ParseDosPath should make of it. The fields after `text` are compared one by
// one with those of the same name in the parsed path.
struct ParseCase {
    std::string text;
    std::optional<char> drive;
    bool rooted;
    Names components;
    DosDevice device;
};

// The expected components keep their written case and their "." and "..", since parsing does not
// resolve them; of the letters, only the drive's is turned to upper case.
TEST(DosPathTest, TakesPathsApartTheDosWay) {
    const std::vector<ParseCase> cases = {
        {"C:\\Y2K\\Horvil.Log", 'C', true, {"Y2K", "Horvil.Log"}, DosDevice::none},
        {"c:/y2k/horvil.log", 'C', true, {"y2k", "horvil.log"}, DosDevice::none},
        {"A:Report.Rpt", 'A', false, {"Report.Rpt"}, DosDevice::none},
        {"~Y2KDat.Tmp", std::nullopt, false, {"~Y2KDat.Tmp"}, DosDevice::none},
        {"..\\Data\\.\\X", std::nullopt, false, {"..", "Data", ".", "X"}, DosDevice::none},
        {"C:\\", 'C', true, {}, DosDevice::none},
        {"d:", 'D', false, {}, DosDevice::none},
        {"\\Y2K\\", std::nullopt, true, {"Y2K"}, DosDevice::none},
        // Trailing dots and spaces go, as DOS drops them.
        {"REPORT.  ", std::nullopt, false, {"REPORT"}, DosDevice::none},
        {"C:\\DIR. \\FILE.TXT.", 'C', true, {"DIR", "FILE.TXT"}, DosDevice::none},
        {".. ", std::nullopt, false, {".."}, DosDevice::none},
        // Devices, in any directory, with any extension, in any case.
        {"NUL", std::nullopt, false, {"NUL"}, DosDevice::nul},
        {"C:\\Y2K\\nul.txt", 'C', true, {"Y2K", "nul.txt"}, DosDevice::nul},
        {"con", std::nullopt, false, {"con"}, DosDevice::con},
        {"Aux.Dat", std::nullopt, false, {"Aux.Dat"}, DosDevice::aux},
        {"PRN", std::nullopt, false, {"PRN"}, DosDevice::prn},
        {"COM4", std::nullopt, false, {"COM4"}, DosDevice::com4},
        {"LPT1.", std::nullopt, false, {"LPT1"}, DosDevice::lpt1},
        {"LPT3 ", std::nullopt, false, {"LPT3"}, DosDevice::lpt3},
        // Names that merely begin like a device are files.
        {"COM5", std::nullopt, false, {"COM5"}, DosDevice::none},
        {"CONFIG.SYS", std::nullopt, false, {"CONFIG.SYS"}, DosDevice::none},
        {"NULL", std::nullopt, false, {"NULL"}, DosDevice::none},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseDosPath(c.text);
        // The message is built only when the assertion fails, so error() is not called on a
        // successful result.
        ASSERT_TRUE(parsed.ok()) << FileErrorText(parsed.error());
        EXPECT_EQ(parsed.value().drive, c.drive);
        EXPECT_EQ(parsed.value().rooted, c.rooted);
        EXPECT_EQ(parsed.value().components, c.components);
        EXPECT_EQ(parsed.value().device, c.device);
    }
}

// Each row must fail with one particular error, which also pins the order of the checks. The row
// with a NUL byte gives its length of 10 explicitly, because a string built from the bare literal
// would stop at the zero and leave the valid path "C:\A". The row of 256 letters is one longer
// than the longest name accepted.
TEST(DosPathTest, RefusesWhatDosCannotHold) {
    const std::vector<std::pair<std::string, FileError>> cases = {
        {"", FileError::pathNotFound},
        {"\\\\server\\share", FileError::pathNotFound},
        {"//server/share/file.txt", FileError::pathNotFound},
        {std::string("C:\\A\0B.TXT", 10), FileError::invalidName},
        {"C:\\A\tB", FileError::invalidName},
        {"C:\\*.TXT", FileError::invalidName},
        {"WHAT?.TXT", FileError::invalidName},
        {"A\"B", FileError::invalidName},
        {"A<B", FileError::invalidName},
        {"A>B", FileError::invalidName},
        {"A|B", FileError::invalidName},
        {"A+B", FileError::invalidName},
        {"C:\\Y2K:X", FileError::invalidName},
        {"C:\\Y2K\\\\X", FileError::invalidName},
        {"C:\\Y2K\\\\", FileError::invalidName},
        {"C:\\   \\X", FileError::invalidName},
        {".HIDDEN", FileError::invalidName},
        {"...", FileError::invalidName},
        {std::string(256, 'A'), FileError::invalidName},
        {"1:\\X", FileError::invalidDrive},
        // A device is no directory.
        {"C:\\NUL\\X.TXT", FileError::pathNotFound},
        {"C:\\CON\\", FileError::pathNotFound},
    };
    for (const auto& [text, error] : cases) {
        // PrintToString shows control characters as escapes, so the rows with a tab or a zero byte
        // stay readable in the output.
        SCOPED_TRACE(testing::PrintToString(text));
        const auto parsed = ParseDosPath(text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), error);
    }
}

// The rows share one current directory, which the rooted paths must ignore. In
// ".\..\..\..\..\X.TXT" the first two ".." remove "Data" and "Y2K", the other two find nothing to
// remove, and X.TXT lands in the root. "C:" has no components and gives the current directory
// itself, and "\.." gives an empty list, which is the root.
TEST(DosPathTest, DotsResolveAtTheDosLevelAndNeverAboveTheRoot) {
    const Names current = {"Y2K", "Data"};
    const std::vector<std::pair<std::string, Names>> cases = {
        {"X.TXT", {"Y2K", "Data", "X.TXT"}},
        {"..\\X.TXT", {"Y2K", "X.TXT"}},
        {".\\..\\..\\..\\..\\X.TXT", {"X.TXT"}},
        {"C:\\..\\..\\etc\\passwd", {"etc", "passwd"}},
        {"\\Y2K\\.\\Sub\\..\\Z", {"Y2K", "Z"}},
        {"..", {"Y2K"}},
        {"C:", {"Y2K", "Data"}},
        {"\\..", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = ParseDosPath(text);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(ResolveComponents(current, parsed.value()), expected);
    }
}

TEST(DosPathTest, NamesCompareWithoutRegardToCaseOfLettersOnly) {
    EXPECT_TRUE(SameDosName("Horvil.Log", "HORVIL.LOG"));
    EXPECT_TRUE(SameDosName("y2k", "Y2K"));
    EXPECT_FALSE(SameDosName("Y2K", "Y2K1"));
    // The two characters differ by 20h, just as a capital and its small letter do, so a comparison
    // that merely ignored that bit would wrongly match them.
    EXPECT_FALSE(SameDosName("A@", "A`"));      // 40h/60h: not a letter pair
    EXPECT_FALSE(SameDosName("\x82", "\x90"));  // e acute / E acute: left as they are
    // The dot, the tilde and the digit must come through unchanged.
    EXPECT_EQ(DosUpperCase("Horvil.log~1"), "HORVIL.LOG~1");
}

TEST(DosPathTest, HostNamesThatNoDosNameReachesAreInvisible) {
    // "A B" is here because a space inside a name is kept; only those at the end are trimmed.
    for (const char* name : {"Horvil.Log", "Y2K", "~Y2KDat.Tmp", "A B"}) {
        EXPECT_TRUE(IsDosVisibleName(name)) << name;
    }
    // The names fail for different reasons: "." and ".." are excluded by name, the temporary
    // begins with a dot, "trail." and "trail " change when trimmed, and the others hold a refused
    // character.
    for (const char* name :
         {".", "..", ".horvil-1-1-1.tmp", "a?b", "trail.", "trail ", "x:y", "tab\tname"}) {
        EXPECT_FALSE(IsDosVisibleName(name)) << name;
    }
}

}  // namespace
}  // namespace horvil::platform
