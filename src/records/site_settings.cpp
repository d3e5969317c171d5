/*
 * Reads the settings file from top to bottom and offers each line to both keys through
 * TakeSetting. A key matches only at the very start of a line and in the same letter case.
 */
#include "records/site_settings.h"

#include <optional>

#include "platform/result.h"

namespace horvil {

namespace {

constexpr std::string_view kProviderKey = "Provider=";
constexpr std::string_view kSiteKey = "Site=";

void TakeSetting(const std::string& line, std::string_view key,
                 std::optional<std::string>& setting) {
    // An empty "Site=" line counts as found as well, so a later "Site=North" is ignored.
    if (!setting && line.starts_with(key)) {
        setting = line.substr(key.size());
    }
}

}  // namespace

SiteSettings ReadSiteSettings(platform::Pc& pc, std::string_view homeLocation) {
    const std::string path = std::string(homeLocation) + std::string(kSiteSettingsName);
    auto opened = pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return {};
    }
    std::optional<std::string> provider;
    std::optional<std::string> site;
    for (;;) {
        auto line = pc.files.ReadLine(opened.value());
        // A read error ends the loop just as the end of the file does; settings found so far are
        // kept.
        if (!line || !line.value()) {
            break;
        }
        TakeSetting(*line.value(), kProviderKey, provider);
        TakeSetting(*line.value(), kSiteKey, site);
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    return {provider.value_or(std::string()), site.value_or(std::string())};
}

}  // namespace horvil
