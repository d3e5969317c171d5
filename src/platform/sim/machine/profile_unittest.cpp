/*
 * Checks the profile table, the text form of the settings and the errors for bad input. Expected
 * settings are written out by hand here, so a slip in the table shows up as a difference. Further
 * tests send settings through text and back, feed malformed values and unknown names, and hold the
 * setting descriptions against what the reader really accepts. A new profile or setting needs its
 * counterpart here as well.
 */
#include "platform/sim/machine/profile.h"

#include <gtest/gtest.h>

namespace horvil::sim {
namespace {

// The expected settings of one profile, with one member for each setting that the profile table
// gives a value, apart from the ROM fields.
struct ProfileRow {
    const char* name;
    CenturyAt99To00 chip;
    BiosReadCentury read;
    BiosSetCentury set;
    PostCenturyRule post;
    bool midnightThief;
    bool dosRejectsAfter1999;
};

class ProfileTable : public ::testing::TestWithParam<ProfileRow> {};

TEST_P(ProfileTable, HasTheSettingsOfItsRow) {
    const ProfileRow& row = GetParam();
    const auto profile = ProfileByName(row.name);
    // An assertion, not an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->name, row.name);
    EXPECT_EQ(profile->centuryAt99To00, row.chip);
    EXPECT_EQ(profile->biosReadCentury, row.read);
    EXPECT_EQ(profile->biosSetCentury, row.set);
    EXPECT_EQ(profile->postCenturyRule, row.post);
    EXPECT_EQ(profile->midnightThief, row.midnightThief);
    EXPECT_EQ(profile->dosRejectsAfter1999, row.dosRejectsAfter1999);
    // The profile table has no column for these four, so each named profile must show the defaults
    // of MachineProfile.
    EXPECT_EQ(profile->dosMajorVersion, 6);
    EXPECT_EQ(profile->dosMinorVersion, 22);
    EXPECT_EQ(profile->modelByte, 0xFC);
    EXPECT_TRUE(profile->clockWorks);
}

using C = CenturyAt99To00;
using R = BiosReadCentury;
using S = BiosSetCentury;
using P = PostCenturyRule;

// One row for each named profile. The rows of "carries-century" and "seabios" hold the same
// settings, as do those of "no-century-logic" and "bochs-bios"; in the profile table these pairs
// differ by name, description and ROM.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileTable,
    ::testing::Values(ProfileRow{"carries-century", C::load20, R::registerValue, S::writeRegister,
                                 P::none, false, false},
                      ProfileRow{"repairs-on-restart", C::untouched, R::registerValue,
                                 S::writeRegister, P::repair19Below80, false, false},
                      ProfileRow{"reports-2000", C::untouched, R::correctedBelow80,
                                 S::writeRegister, P::repair19Below80, false, false},
                      ProfileRow{"no-century-logic", C::untouched, R::registerValue,
                                 S::writeRegister, P::none, false, false},
                      ProfileRow{"clamps-year", C::untouched, R::registerValue, S::writeRegister,
                                 P::clampYearBelow94, false, false},
                      ProfileRow{"cached-century", C::untouched, R::cachedCopy, S::copyOnly,
                                 P::computeCopy, false, false},
                      ProfileRow{"flag-thief", C::untouched, R::registerValue, S::writeRegister,
                                 P::repair19Below80, true, false},
                      ProfileRow{"dos-rejects-2000", C::untouched, R::registerValue,
                                 S::writeRegister, P::repair19Below80, false, true},
                      ProfileRow{"seabios", C::load20, R::registerValue, S::writeRegister, P::none,
                                 false, false},
                      ProfileRow{"bochs-bios", C::untouched, R::registerValue, S::writeRegister,
                                 P::none, false, false}));

TEST(ProfileList, NamesEveryProfileOnceWithALineEach) {
    const auto list = NamedProfiles();
    // The fixed count makes this test fail when a profile is added, a reminder to give it a row in
    // the table above too.
    ASSERT_EQ(list.size(), 10U);
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(ProfileByName(list[i].name).has_value()) << list[i].name;
        EXPECT_FALSE(list[i].description.empty()) << list[i].name;
        EXPECT_EQ(list[i].description.find('\n'), std::string_view::npos) << list[i].name;
        // Compares each name with those before it, so each pair is tested once. A lookup alone
        // would not notice a duplicate, since it is content with the first match.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(list[i].name, list[j].name);
        }
    }
}

TEST(ProfileList, TheDefaultIsRepairsOnRestartAndUnknownNamesAreNone) {
    // Compares whole profiles, name included, so the default must be that entry and not merely one
    // with equal settings.
    EXPECT_EQ(DefaultProfile(), *ProfileByName("repairs-on-restart"));
    // The lookup is exact: neither another case nor an empty name falls back to the default.
    EXPECT_FALSE(ProfileByName("Repairs-On-Restart").has_value());
    EXPECT_FALSE(ProfileByName("").has_value());
}

TEST(ProfileSettingText, EverySettingSurvivesTheMachineFileRoundTrip) {
    // This profile supplies cachedCopy, copyOnly and computeCopy, none of which the receiving
    // profile below has, so they can get there only through the text.
    MachineProfile varied = *ProfileByName("cached-century");
    varied.centuryAt99To00 = CenturyAt99To00::load20;
    varied.midnightThief = true;
    varied.dosMajorVersion = 5;
    // A minor version of 0 must be written as "5.00" to be readable again, which tests the
    // padding.
    varied.dosMinorVersion = 0;
    varied.modelByte = 0xF8;
    varied.clockWorks = false;

    MachineProfile read = *ProfileByName("carries-century");
    // The name is not among the settings, so it is copied by hand; without this the comparison of
    // whole profiles at the end would fail.
    read.name = varied.name;
    for (const auto& [setting, value] : ProfileSettings(varied)) {
        EXPECT_TRUE(ApplyProfileSetting(read, setting, value).ok()) << setting;
    }
    EXPECT_EQ(read, varied);
}

TEST(ProfileSettingText, ValuesAreWrittenInTheirTextForms) {
    MachineProfile profile = DefaultProfile();
    // A single digit, to show the padding: the expected text is "6.05" and not "6.5".
    profile.dosMinorVersion = 5;
    const auto settings = ProfileSettings(profile);
    // The setting names are spelled out instead of using the constants, so a changed constant, and
    // with it a changed file format, is caught. There is no ROM entry because the default profile
    // has no ROM.
    const std::vector<std::pair<std::string_view, std::string>> expected = {
        {"centuryAt99To00", "untouched"},
        {"biosReadCentury", "register"},
        {"biosSetCentury", "writeRegister"},
        {"postCenturyRule", "repair19Below80"},
        {"midnightThief", "false"},
        {"dosRejectsAfter1999", "false"},
        {"dosVersion", "6.05"},
        {"modelByte", "FC"},
        {"clockWorks", "true"},
    };
    EXPECT_EQ(settings, expected);
}

// A known setting with a value it must refuse.
struct BadSetting {
    const char* setting;
    const char* value;
};

class ProfileBadSetting : public ::testing::TestWithParam<BadSetting> {};

TEST_P(ProfileBadSetting, IsRefusedNamingTheSettingAndTheValue) {
    MachineProfile profile = DefaultProfile();
    const auto applied = ApplyProfileSetting(profile, GetParam().setting, GetParam().value);
    ASSERT_FALSE(applied.ok());
    const std::string& error = applied.error().text();
    EXPECT_NE(error.find(GetParam().setting), std::string::npos) << error;
    // The search includes the quotes. For the empty value it therefore looks for two quotes in a
    // row, whereas a search for an empty string would succeed in any message.
    EXPECT_NE(error.find(std::string("\"") + GetParam().value + "\""), std::string::npos) << error;
    // Catches a setting that is written before its check is complete. With "256.00", for example,
    // the minor part is good, and storing it early would turn 22 into 0.
    EXPECT_EQ(profile, DefaultProfile()) << "nothing changed";
}

// The value names fail by spelling or case; "yes" is the meaning of true but not its text. The
// versions have one or three digits after the dot, no dot, a letter, a major part above 255 or a
// sign. The model bytes have a digit that is not hex, or three digits or one where two are needed.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileBadSetting,
    ::testing::Values(BadSetting{"centuryAt99To00", "load21"},
                      BadSetting{"biosReadCentury", "Register"}, BadSetting{"biosSetCentury", ""},
                      BadSetting{"postCenturyRule", "repair"}, BadSetting{"midnightThief", "yes"},
                      BadSetting{"dosRejectsAfter1999", "1"}, BadSetting{"clockWorks", "TRUE"},
                      BadSetting{"dosVersion", "6.2"}, BadSetting{"dosVersion", "6.256"},
                      BadSetting{"dosVersion", "622"}, BadSetting{"dosVersion", "x.22"},
                      BadSetting{"dosVersion", "256.00"}, BadSetting{"dosVersion", "-1.00"},
                      BadSetting{"modelByte", "FG"}, BadSetting{"modelByte", "FCC"},
                      BadSetting{"modelByte", "C"}));

TEST(ProfileNumberRanges, TheEndsAreTakenAndAMajorVersionPastThemIsOutOfRange) {
    MachineProfile profile = DefaultProfile();
    ASSERT_TRUE(ApplyProfileSetting(profile, "dosVersion", "255.99").ok());
    EXPECT_EQ(profile.dosMajorVersion, 255);
    EXPECT_EQ(profile.dosMinorVersion, 99);
    // Applied on top of 255.99, so both parts must be overwritten, zeros included.
    ASSERT_TRUE(ApplyProfileSetting(profile, "dosVersion", "0.00").ok());
    EXPECT_EQ(profile.dosMajorVersion, 0);
    EXPECT_EQ(profile.dosMinorVersion, 0);
    ASSERT_TRUE(ApplyProfileSetting(profile, "modelByte", "00").ok());
    EXPECT_EQ(profile.modelByte, 0x00);
    ASSERT_TRUE(ApplyProfileSetting(profile, "modelByte", "FF").ok());
    EXPECT_EQ(profile.modelByte, 0xFF);
    const auto refused = ApplyProfileSetting(profile, "dosVersion", "256.00");
    ASSERT_FALSE(refused.ok());
    // The whole message is compared, because the other tests would also accept the plain "bad
    // value" wording for this input.
    EXPECT_EQ(refused.error().text(),
              "\"256.00\" is out of range for the setting dosVersion (0.00 to 255.99)");
}

TEST(ProfileBadSettingName, IsRefusedByName) {
    MachineProfile profile = DefaultProfile();
    // "none" is a proper value of postCenturyRule, so the refusal can come only from the unknown
    // setting name.
    const auto applied = ApplyProfileSetting(profile, "centuryRule", "none");
    ASSERT_FALSE(applied.ok());
    EXPECT_NE(applied.error().text().find("centuryRule"), std::string::npos);
}

// The list of settings covers every setting of the machine file in its
// order, each with a meaning; every value it names is one the machine file
// takes and writes back alike, and the ends of a number's range are taken.
TEST(ProfileSettingDescriptions, NameEverySettingAndOnlyValuesTheMachineFileTakes) {
    const auto described = ProfileSettingDescriptions();
    const auto settings = ProfileSettings(DefaultProfile());
    // The loop uses one index for both lists, so unequal lengths must stop the test here. The
    // default profile has no ROM, hence no ROM entry that would lengthen its list.
    ASSERT_EQ(described.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const SettingDescription& setting = described[i];
        SCOPED_TRACE(std::string(setting.name));
        EXPECT_EQ(setting.name, settings[i].first);
        EXPECT_FALSE(setting.meaning.empty());
        ASSERT_FALSE(setting.values.empty());
        for (const SettingValueDescription& value : setting.values) {
            EXPECT_FALSE(value.meaning.empty()) << value.text;
            // A range such as "00 to FF" is split into its two ends, "00" and "FF"; the 4 below is
            // the length of " to ". Text without that separator is taken as a single value.
            const auto to = value.text.find(" to ");
            const std::vector<std::string_view> taken =
                to == std::string_view::npos
                    ? std::vector<std::string_view>{value.text}
                    : std::vector<std::string_view>{value.text.substr(0, to),
                                                    value.text.substr(to + 4)};
            for (const std::string_view text : taken) {
                // A fresh profile for each value, so that none can pass thanks to what an earlier
                // one left behind.
                MachineProfile profile = DefaultProfile();
                ASSERT_TRUE(ApplyProfileSetting(profile, setting.name, text).ok()) << text;
                const auto written = ProfileSettings(profile);
                // Writing must give back the very text that was read. The index i still fits
                // because the order of the settings does not depend on their values.
                EXPECT_EQ(written[i].second, text);
            }
        }
    }
}

}  // namespace
}  // namespace horvil::sim
