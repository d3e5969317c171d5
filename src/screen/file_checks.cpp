#include "screen/file_checks.h"

#include "platform/result.h"

namespace horvil {

bool FileExists(platform::Pc& pc, std::string_view name) {
    auto opened = pc.files.Open(name, platform::OpenMode::input);
    if (!opened) {
        return false;
    }
    // Only opened to see it is there: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    return true;
}

bool IsOwnTempFile(platform::Pc& pc, std::string_view name) {
    auto opened = pc.files.Open(name, platform::OpenMode::input);
    if (!opened) {
        return false;
    }
    const auto line = pc.files.ReadLine(opened.value());
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    return line.ok() && line.value().has_value() && *line.value() == kOwnFileMarker;
}

}  // namespace horvil
