/*
 * Keeps a constant table of named machine profiles and turns profile settings into text and back.
 * A lookup by name copies a table entry into a MachineProfile, which a caller can then change one
 * setting at a time from text. One value table for each enum, and one for booleans, serves
 * writing, reading and describing alike, so the three agree on spelling. Failed input comes back
 * as an error text or an empty result, and the profile passed in stays as it was. Three small
 * functions at the end cut a profile into the parts that the BIOS, the DOS clock and the DOS
 * version need.
 */
#include "platform/sim/machine/profile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace horvil::sim {
namespace {

// One row of the profile table. It holds the settings in which the named profiles differ; the DOS
// version, the model byte and clockWorks are not here and come from the defaults of
// MachineProfile.
struct ProfileEntry {
    NamedProfile named;
    CenturyAt99To00 centuryAt99To00;
    BiosReadCentury biosReadCentury;
    BiosSetCentury biosSetCentury;
    PostCenturyRule postCenturyRule;
    // Two adjacent booleans filled by position: exchanging them in a row still compiles and gives
    // a different machine.
    bool midnightThief;
    bool dosRejectsAfter1999;
    // Both stay empty for a profile without a ROM image. biosRom is copied into the
    // MachineProfile, while romPackage can be had only through RomPackageOf.
    std::string_view biosRom = {};
    std::string_view romPackage = {};
};

// The order here is the order in which NamedProfiles lists them. Names must be unique, because the
// lookups stop at the first match and would never reach a second row of the same name. The row
// named by kDefaultProfileName must stay, since DefaultProfile relies on finding it. Only the last
// two rows fill in a ROM path and package.
constexpr std::array kProfiles = {
    ProfileEntry{{"carries-century",
                  "the chip loads century 20 when its year goes from 99 to 00; the BIOS reads "
                  "and writes the century register"},
                 CenturyAt99To00::load20,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::none,
                 false,
                 false},
    ProfileEntry{{"repairs-on-restart",
                  "the century stays 19 at the rollover; a restart turns century 19 with a "
                  "year below 80 into 20 (the default)"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::repair19Below80,
                 false,
                 false},
    ProfileEntry{{"reports-2000",
                  "the BIOS reports century 20 for a year below 80 on every read; the chip "
                  "keeps 19 until a restart repairs it"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::correctedBelow80,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::repair19Below80,
                 false,
                 false},
    ProfileEntry{{"no-century-logic",
                  "nothing ever changes the century: 1999 rolls into 1900 and stays there"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::none,
                 false,
                 false},
    ProfileEntry{{"clamps-year",
                  "a restart turns a year below 94 into 94 and keeps the century: 2000 becomes "
                  "2094, 1900 becomes 1994"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::clampYearBelow94,
                 false,
                 false},
    ProfileEntry{{"cached-century",
                  "the BIOS keeps the century in its memory, set at each restart from the year "
                  "(above 80 is 19, else 20); the century register is never written"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::cachedCopy,
                 BiosSetCentury::copyOnly,
                 PostCenturyRule::computeCopy,
                 false,
                 false},
    ProfileEntry{{"flag-thief",
                  "as repairs-on-restart, and a resident program takes the midnight count, so "
                  "the DOS date does not advance at midnight"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::repair19Below80,
                 true,
                 false},
    ProfileEntry{
        {"dos-rejects-2000", "as repairs-on-restart, and DOS refuses to set a date after 1999"},
        CenturyAt99To00::untouched,
        BiosReadCentury::registerValue,
        BiosSetCentury::writeRegister,
        PostCenturyRule::repair19Below80,
        false,
        true},
    ProfileEntry{{"seabios",
                  "the seabios package's BIOS ROM runs INT 1Ah; the chip loads century 20 at "
                  "the rollover, the BIOS answers the century it copied from 32h at POST"},
                 CenturyAt99To00::load20,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::none,
                 false,
                 false,
                 "/usr/share/seabios/bios.bin",
                 "seabios"},
    ProfileEntry{{"bochs-bios",
                  "the bochsbios package's BIOS ROM runs INT 1Ah, reading and writing the "
                  "century register; the chip keeps century 19 at the rollover"},
                 CenturyAt99To00::untouched,
                 BiosReadCentury::registerValue,
                 BiosSetCentury::writeRegister,
                 PostCenturyRule::none,
                 false,
                 false,
                 "/usr/share/bochs/BIOS-bochs-latest",
                 "bochsbios"},
};

// Copies the name and description out of each row at compile time. NamedProfiles returns a span,
// which needs NamedProfile objects side by side in memory, and inside the larger ProfileEntry rows
// they are not.
constexpr std::array<NamedProfile, kProfiles.size()> NamesOf(
    const std::array<ProfileEntry, kProfiles.size()>& entries) {
    std::array<NamedProfile, kProfiles.size()> names{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        names[i] = entries[i].named;
    }
    return names;
}
// Built from kProfiles, so a new row shows up in the list without further work. It has static
// storage, which keeps the span from NamedProfiles valid for the whole run.
constexpr auto kProfileNames = NamesOf(kProfiles);

// A setting value, its text name and what it means.
template <typename Value>
struct ValueName {
    // The text is what the machine file holds and is matched exactly, so changing it makes files
    // with the old spelling unreadable. The meaning is only shown in the setting descriptions and
    // is never parsed.
    Value value;
    std::string_view text;
    std::string_view meaning;
};

// An enumerator needs a row here to be written or read: without one TextOf gives an empty text and
// ValueOf finds nothing. The same holds for the tables below.
constexpr std::array kCenturyAt99To00Names = {
    ValueName<CenturyAt99To00>{CenturyAt99To00::untouched, "untouched",
                               "register 32h keeps its value when the year goes from 99 to 00"},
    ValueName<CenturyAt99To00>{
        CenturyAt99To00::load20, "load20",
        "the chip loads 20h into register 32h when the year goes from 99 to 00"},
};
// The text of registerValue is "register", not the enumerator's name, so the spelling in a machine
// file cannot be taken from the enum.
constexpr std::array kBiosReadCenturyNames = {
    ValueName<BiosReadCentury>{BiosReadCentury::registerValue, "register",
                               "the century (CH) of BIOS 04h is register 32h"},
    ValueName<BiosReadCentury>{BiosReadCentury::correctedBelow80, "correctedBelow80",
                               "a year below 80 reads as century 20 (32h not written)"},
    ValueName<BiosReadCentury>{BiosReadCentury::cachedCopy, "cachedCopy",
                               "the copy of the century in BIOS memory that the POST set"},
};
constexpr std::array kBiosSetCenturyNames = {
    ValueName<BiosSetCentury>{BiosSetCentury::writeRegister, "writeRegister",
                              "BIOS 05h writes the century to register 32h (and the copy)"},
    ValueName<BiosSetCentury>{BiosSetCentury::copyOnly, "copyOnly",
                              "BIOS 05h sets the copy in BIOS memory only; 32h is never written"},
};
// These rows only name and explain the rules; nothing in this file applies them to a century.
constexpr std::array kPostCenturyRuleNames = {
    ValueName<PostCenturyRule>{PostCenturyRule::none, "none", "the POST leaves the century alone"},
    ValueName<PostCenturyRule>{PostCenturyRule::repair19Below80, "repair19Below80",
                               "century 19 with a year below 80 becomes 20, written to 32h"},
    ValueName<PostCenturyRule>{PostCenturyRule::clampYearBelow94, "clampYearBelow94",
                               "a year register below 94 becomes 94, the century kept"},
    ValueName<PostCenturyRule>{PostCenturyRule::computeCopy, "computeCopy",
                               "the copy in BIOS memory: 19 for a year above 80h, else 20"},
};
// Shared by the three boolean settings. Only "true" and "false" are accepted as input; "yes" and
// "no" are their meanings, so a file with "yes" is refused.
constexpr std::array kBooleanNames = {
    ValueName<bool>{false, "false", "no"},
    ValueName<bool>{true, "true", "yes"},
};

// Searches the table from the front and gives the text of the first row with this value, or an
// empty view when there is none. The view points at a string literal and so never dangles.
template <typename Value, std::size_t N>
std::string_view TextOf(const std::array<ValueName<Value>, N>& names, Value value) {
    for (const auto& name : names) {
        if (name.value == value) {
            return name.text;
        }
    }
    return {};
}

// The reverse of TextOf. The comparison is exact, with no trimming and no folding of case:
// "register" is found, "Register" is not.
template <typename Value, std::size_t N>
std::optional<Value> ValueOf(const std::array<ValueName<Value>, N>& names, std::string_view text) {
    for (const auto& name : names) {
        if (name.text == text) {
            return name.value;
        }
    }
    return std::nullopt;
}

// The value stands in quotes so that an empty one is still visible in the message, as "". The
// views are turned into std::string first because the joining operators work on strings.
platform::ErrorText BadValue(std::string_view setting, std::string_view value) {
    return platform::ErrorText("bad value \"" + std::string(value) + "\" for the setting " +
                               std::string(setting));
}

// For a value that is well formed but too large, so that the user sees the allowed range and not
// just a complaint about the spelling. The range is given as text and is not checked against
// anything here.
platform::ErrorText OutOfRange(std::string_view setting, std::string_view value,
                               std::string_view range) {
    return platform::ErrorText("\"" + std::string(value) + "\" is out of range for the setting " +
                               std::string(setting) + " (" + std::string(range) + ")");
}

// Tells a number that is too large from text that is no number. The empty check is needed because
// all_of is true for an empty range.
bool IsDecimal(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Looks the text up and writes the field only when a row was found, which keeps the profile
// unchanged on an error. Value is deduced from both the field and the table, so pairing a field
// with another enum's table does not compile.
template <typename Value, std::size_t N>
platform::TextStatus Assign(Value& field, const std::array<ValueName<Value>, N>& names,
                            std::string_view setting, std::string_view text) {
    const auto value = ValueOf(names, text);
    if (!value) {
        return BadValue(setting, text);
    }
    field = *value;
    return {};
}

// Parses a whole decimal or hex number of one byte.
std::optional<std::uint8_t> ParseByte(std::string_view text, int base) {
    unsigned number = 0;
    const char* end = text.data() + text.size();
    // For an unsigned number from_chars takes no sign, no leading space and no "0x", and it stops
    // at the first character that is not a digit of the base.
    const auto [rest, error] = std::from_chars(text.data(), end, number, base);
    // rest != end refuses trailing characters, such as the G in "FG". The last test refuses what
    // fits an unsigned but not a byte: "256" parses to 256, which is above 255. Without it the
    // cast below would turn 256 into 0.
    if (text.empty() || error != std::errc() || rest != end || number > 0xFF) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(number);
}

std::string HexByteText(std::uint8_t value) {
    // Upper case, so a model byte is always written in one form even when it was read in lower
    // case.
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    // The high four bits come first: 0xFC gives index 15 and then 12, hence "FC". Two characters
    // in braces build a string of exactly those two characters.
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace

std::span<const NamedProfile> NamedProfiles() {
    return kProfileNames;
}

// Starts from a default MachineProfile and overwrites what the row holds, so each named profile
// reports DOS 6.22, model byte FC and a working clock. A setting added to ProfileEntry must also
// be copied here, or it silently keeps its default.
std::optional<MachineProfile> ProfileByName(std::string_view name) {
    for (const auto& entry : kProfiles) {
        if (entry.named.name == name) {
            MachineProfile profile;
            profile.name = std::string(name);
            profile.centuryAt99To00 = entry.centuryAt99To00;
            profile.biosReadCentury = entry.biosReadCentury;
            profile.biosSetCentury = entry.biosSetCentury;
            profile.postCenturyRule = entry.postCenturyRule;
            profile.midnightThief = entry.midnightThief;
            profile.dosRejectsAfter1999 = entry.dosRejectsAfter1999;
            profile.biosRom = std::string(entry.biosRom);
            return profile;
        }
    }
    return std::nullopt;
}

// An unknown name and a profile without a ROM both give an empty view, so the result cannot tell
// the two apart.
std::string_view RomPackageOf(std::string_view profileName) {
    for (const auto& entry : kProfiles) {
        if (entry.named.name == profileName) {
            return entry.romPackage;
        }
    }
    return {};
}

MachineProfile DefaultProfile() {
    // The optional is dereferenced without a test, which holds only as long as kDefaultProfileName
    // names a row of kProfiles. Rename both together.
    return *ProfileByName(kDefaultProfileName);
}

// The type of the argument picks the overload and with it the table. A value without a row gives
// an empty view.
std::string_view SettingText(CenturyAt99To00 value) {
    return TextOf(kCenturyAt99To00Names, value);
}
std::string_view SettingText(BiosReadCentury value) {
    return TextOf(kBiosReadCenturyNames, value);
}
std::string_view SettingText(BiosSetCentury value) {
    return TextOf(kBiosSetCenturyNames, value);
}
std::string_view SettingText(PostCenturyRule value) {
    return TextOf(kPostCenturyRuleNames, value);
}

// Writes each value in the form ApplyProfileSetting reads, so the pairs can be applied one by one
// to rebuild the settings. The profile's name is not a setting and is not among them; a caller who
// needs it must carry it separately.
std::vector<std::pair<std::string_view, std::string>> ProfileSettings(
    const MachineProfile& profile) {
    std::vector<std::pair<std::string_view, std::string>> settings{
        {kCenturyAt99To00Setting, std::string(SettingText(profile.centuryAt99To00))},
        {kBiosReadCenturySetting, std::string(SettingText(profile.biosReadCentury))},
        {kBiosSetCenturySetting, std::string(SettingText(profile.biosSetCentury))},
        {kPostCenturyRuleSetting, std::string(SettingText(profile.postCenturyRule))},
        {kMidnightThiefSetting, std::string(TextOf(kBooleanNames, profile.midnightThief))},
        {kDosRejectsAfter1999Setting,
         std::string(TextOf(kBooleanNames, profile.dosRejectsAfter1999))},
        {kDosVersionSetting, std::to_string(profile.dosMajorVersion) + "." +
                                 (profile.dosMinorVersion < 10 ? "0" : "") +
                                 std::to_string(profile.dosMinorVersion)},
        {kModelByteSetting, HexByteText(profile.modelByte)},
        {kClockWorksSetting, std::string(TextOf(kBooleanNames, profile.clockWorks))},
    };
    if (!profile.biosRom.empty()) {
        settings.emplace_back(kBiosRomSetting, profile.biosRom);
    }
    return settings;
}

namespace {

// Drops the enum value from each row and keeps its two texts, which lets tables of different enums
// share one description type.
template <typename Value, std::size_t N>
std::vector<SettingValueDescription> Described(const std::array<ValueName<Value>, N>& names) {
    std::vector<SettingValueDescription> values;
    for (const auto& name : names) {
        values.push_back({name.text, name.meaning});
    }
    return values;
}

}  // namespace

// The order must follow ProfileSettings, because the unit test compares the two lists index by
// index. The two number settings have no value table, so their single entry states the range as
// "low to high"; the test splits it at " to " and applies both ends.
std::vector<SettingDescription> ProfileSettingDescriptions() {
    return {
        {kCenturyAt99To00Setting,
         "what the chip does to the century register 32h at the "
         "year's step from 99 to 00",
         Described(kCenturyAt99To00Names)},
        {kBiosReadCenturySetting, "where BIOS 1Ah function 04h takes the century it returns",
         Described(kBiosReadCenturyNames)},
        {kBiosSetCenturySetting, "what BIOS 1Ah function 05h does with the century it is given",
         Described(kBiosSetCenturyNames)},
        {kPostCenturyRuleSetting, "what the power-on self test does to the century",
         Described(kPostCenturyRuleNames)},
        {kMidnightThiefSetting,
         "a resident program takes the BIOS midnight count before DOS sees it, so the DOS "
         "date does not advance at midnight",
         Described(kBooleanNames)},
        {kDosRejectsAfter1999Setting, "DOS's set date (21h function 2Bh) refuses years after 1999",
         Described(kBooleanNames)},
        {kDosVersionSetting,
         "the version DOS reports (21h function 30h)",
         {{"0.00 to 255.99", "major and minor number, the minor part in two digits"}}},
        {kModelByteSetting,
         "the machine's model byte at F000:FFFE",
         {{"00 to FF", "two hex digits"}}},
        {kClockWorksSetting,
         "the BIOS clock services work; false: they fail (carry set), as on a machine whose "
         "clock cannot be read",
         Described(kBooleanNames)},
    };
}

// Compares the setting name with each known one and returns from the first that matches, so a name
// that falls through the whole chain is unknown. Each branch checks its value completely before it
// writes to the profile.
platform::TextStatus ApplyProfileSetting(MachineProfile& profile, std::string_view setting,
                                         std::string_view value) {
    if (setting == kCenturyAt99To00Setting) {
        return Assign(profile.centuryAt99To00, kCenturyAt99To00Names, setting, value);
    }
    if (setting == kBiosReadCenturySetting) {
        return Assign(profile.biosReadCentury, kBiosReadCenturyNames, setting, value);
    }
    if (setting == kBiosSetCenturySetting) {
        return Assign(profile.biosSetCentury, kBiosSetCenturyNames, setting, value);
    }
    if (setting == kPostCenturyRuleSetting) {
        return Assign(profile.postCenturyRule, kPostCenturyRuleNames, setting, value);
    }
    if (setting == kMidnightThiefSetting) {
        return Assign(profile.midnightThief, kBooleanNames, setting, value);
    }
    if (setting == kDosRejectsAfter1999Setting) {
        return Assign(profile.dosRejectsAfter1999, kBooleanNames, setting, value);
    }
    if (setting == kClockWorksSetting) {
        return Assign(profile.clockWorks, kBooleanNames, setting, value);
    }
    // Any text is accepted, and an empty one removes the ROM. The path is stored as given, without
    // looking for the file.
    if (setting == kBiosRomSetting) {
        profile.biosRom = std::string(value);
        return {};
    }
    if (setting == kDosVersionSetting) {
        // "major.minor", the minor part in two digits as DOS writes it (6.22, 5.00).
        const auto dot = value.find('.');
        // The missing dot must be tested first. npos is the largest size_t, so the subtraction
        // would wrap and, for "22", give 2 and pass. With a dot it counts the characters after it:
        // "6.2" gives 1 and "6.256" gives 3, both refused.
        if (dot == std::string_view::npos || value.size() - dot - 1 != 2) {
            return BadValue(setting, value);
        }
        const auto major = ParseByte(value.substr(0, dot), 10);
        const auto minor = ParseByte(value.substr(dot + 1), 10);
        // Two characters can be at most 99, which fits a byte, so a minor part that fails is
        // malformed and never out of range.
        if (!minor) {
            return BadValue(setting, value);
        }
        // A failed major part has two causes. In "256.00" it is all digits and therefore too
        // large; in "x.22", "-1.00" and ".22" it is no decimal number, which is a bad value.
        if (!major) {
            return IsDecimal(value.substr(0, dot)) ? OutOfRange(setting, value, "0.00 to 255.99")
                                                   : BadValue(setting, value);
        }
        // Written only after both parts are known to be good; otherwise an error could leave a new
        // major version beside the old minor one.
        profile.dosMajorVersion = *major;
        profile.dosMinorVersion = *minor;
        return {};
    }
    if (setting == kModelByteSetting) {
        // The length is checked here because ParseByte sets none: it would take "C" as 0x0C and
        // "0FC" as 0xFC. Lower case digits are accepted.
        const auto model = value.size() == 2 ? ParseByte(value, 16) : std::nullopt;
        if (!model) {
            return BadValue(setting, value);
        }
        profile.modelByte = *model;
        return {};
    }
    return platform::ErrorText("unknown machine setting " + std::string(setting));
}

// The chip's rollover setting, the model byte and the ROM path are in none of the three extracts
// made here and below; they are found only in the profile itself.
BiosSettings BiosSettingsOf(const MachineProfile& profile) {
    return BiosSettings{.readCentury = profile.biosReadCentury,
                        .setCentury = profile.biosSetCentury,
                        .postCenturyRule = profile.postCenturyRule,
                        .clockWorks = profile.clockWorks};
}

DosClockSettings DosSettingsOf(const MachineProfile& profile) {
    // Filled by position with two booleans, so the order must match the members of
    // DosClockSettings; an exchange would compile unnoticed.
    return DosClockSettings{profile.midnightThief, profile.dosRejectsAfter1999};
}

DosVersion DosVersionOf(const MachineProfile& profile) {
    return DosVersion{profile.dosMajorVersion, profile.dosMinorVersion};
}

}  // namespace horvil::sim
