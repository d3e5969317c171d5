#include "screen/file_checks.h"

namespace horvil {

bool FileExists(platform::Pc& pc, std::string_view name) {
    auto opened = pc.files.Open(name, platform::OpenMode::input);
    if (!opened) {
        return false;
    }
    pc.files.Close(opened.value());
    return true;
}

bool IsOwnTempFile(platform::Pc& pc, std::string_view name) {
    auto opened = pc.files.Open(name, platform::OpenMode::input);
    if (!opened) {
        return false;
    }
    const auto line = pc.files.ReadLine(opened.value());
    pc.files.Close(opened.value());
    return line.ok() && line.value().has_value() && *line.value() == kOwnFileMarker;
}

}  // namespace horvil
