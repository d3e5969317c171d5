// Machine profiles: how a simulated PC's chip, BIOS, power-on self test and
// DOS treat the century, named by behaviour.
//
// Each behaviour is a setting of its own, so a machine file can start from a
// named profile and vary any of them. Every setting value has a text name
// for the machine file; reading a bad value gives an error that names the
// setting and the value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/sim/bios/bios_settings.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/dos/dos_clock.h"
#include "platform/sim/dos/dos_services.h"

namespace horvil::sim {

struct MachineProfile {
    std::string name;
    CenturyAt99To00 centuryAt99To00 = CenturyAt99To00::untouched;
    BiosReadCentury biosReadCentury = BiosReadCentury::registerValue;
    BiosSetCentury biosSetCentury = BiosSetCentury::writeRegister;
    PostCenturyRule postCenturyRule = PostCenturyRule::repair19Below80;
    // A resident program takes the BIOS midnight count before DOS sees it.
    bool midnightThief = false;
    // DOS's set date refuses years after 1999.
    bool dosRejectsAfter1999 = false;
    std::uint8_t dosMajorVersion = 6;
    std::uint8_t dosMinorVersion = 22;
    std::uint8_t modelByte = 0xFC;
    // False: the BIOS clock services fail (carry set), as on a machine whose
    // clock cannot be read.
    bool clockWorks = true;
    // The host file of a BIOS ROM image whose INT 1Ah handler the machine
    // runs (empty: the machine's own services). A relative path is from the
    // machine directory.
    std::string biosRom;

    friend bool operator==(const MachineProfile&, const MachineProfile&) = default;
};

inline constexpr std::string_view kDefaultProfileName = "repairs-on-restart";

struct NamedProfile {
    std::string_view name;
    std::string_view description;  // one line, for the profile list
};

// The named profiles in the order the list shows them.
std::span<const NamedProfile> NamedProfiles();
// The profile of that name; nothing for an unknown name.
std::optional<MachineProfile> ProfileByName(std::string_view name);
MachineProfile DefaultProfile();

// What the profile says to each part of the machine.
BiosSettings BiosSettingsOf(const MachineProfile& profile);
DosClockSettings DosSettingsOf(const MachineProfile& profile);
DosVersion DosVersionOf(const MachineProfile& profile);

// The machine file's names of the settings, in the order they are written.
inline constexpr std::string_view kCenturyAt99To00Setting = "centuryAt99To00";
inline constexpr std::string_view kBiosReadCenturySetting = "biosReadCentury";
inline constexpr std::string_view kBiosSetCenturySetting = "biosSetCentury";
inline constexpr std::string_view kPostCenturyRuleSetting = "postCenturyRule";
inline constexpr std::string_view kMidnightThiefSetting = "midnightThief";
inline constexpr std::string_view kDosRejectsAfter1999Setting = "dosRejectsAfter1999";
inline constexpr std::string_view kDosVersionSetting = "dosVersion";
inline constexpr std::string_view kModelByteSetting = "modelByte";
inline constexpr std::string_view kClockWorksSetting = "clockWorks";
inline constexpr std::string_view kBiosRomSetting = "biosRom";

// The package that installs a named profile's ROM image (empty: none).
std::string_view RomPackageOf(std::string_view profileName);

// Text names of the setting values.
std::string_view SettingText(CenturyAt99To00 value);
std::string_view SettingText(BiosReadCentury value);
std::string_view SettingText(BiosSetCentury value);
std::string_view SettingText(PostCenturyRule value);

// Every setting of the profile as (setting name, value text): booleans as
// "true" or "false", the DOS version as "6.22", the model byte as two hex
// digits ("FC"); the BIOS ROM only when there is one.
std::vector<std::pair<std::string_view, std::string>> ProfileSettings(
    const MachineProfile& profile);
// A setting of the machine file for the one who varies a profile: its name,
// what it decides, and its allowed values with their meanings (a number has
// one entry: its range).
struct SettingValueDescription {
    std::string_view text;
    std::string_view meaning;
};
struct SettingDescription {
    std::string_view name;
    std::string_view meaning;
    std::vector<SettingValueDescription> values;
};
// Every setting, in the order ProfileSettings gives them; the values come
// from the same tables the machine file is read with.
std::vector<SettingDescription> ProfileSettingDescriptions();

// Sets one setting from its text; the error names the setting and the value
// (an unknown setting is an error too). Nothing changes on an error. The
// numbers' ranges: dosVersion 0.00 to 255.99 (the minor part in two digits),
// modelByte 00 to FF (two hex digits); a number past them is "out of range".
platform::TextStatus ApplyProfileSetting(MachineProfile& profile, std::string_view setting,
                                         std::string_view value);

}  // namespace horvil::sim
