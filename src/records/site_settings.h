// The installation's two settings that the test report prints: the test
// provider's name and the testing site's name, read from "Horvil.Ini" in the
// program's home location ("Provider=" and "Site=" lines). A run that
// migrates takes the file along with the program's other files, so the start
// after its restart reads the same settings from the copies.
#pragma once

#include <string>
#include <string_view>

#include "options/product_name.h"
#include "platform/pc.h"

namespace horvil {

inline constexpr std::string_view kSiteSettingsExtension = ".Ini";
inline constexpr std::string_view kSiteSettingsName =
    JoinedText<kProductName, kSiteSettingsExtension>::value;

struct SiteSettings {
    std::string providerName;
    std::string siteName;
};

// The settings of `homeLocation` (ending in a backslash). A missing file or
// line gives an empty name; other lines are ignored; the first line of each
// kind counts.
SiteSettings ReadSiteSettings(platform::Pc& pc, std::string_view homeLocation);

}  // namespace horvil
