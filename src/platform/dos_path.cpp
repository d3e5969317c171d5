#include "platform/dos_path.h"

#include <algorithm>
#include <array>
#include <utility>

namespace horvil::platform {

using platform::FileError;
using platform::FileResult;

namespace {

struct DeviceName {
    std::string_view name;
    DosDevice device;
};

constexpr std::array<DeviceName, 11> kDeviceNames{{
    {"CON", DosDevice::con},
    {"NUL", DosDevice::nul},
    {"AUX", DosDevice::aux},
    {"PRN", DosDevice::prn},
    {"COM1", DosDevice::com1},
    {"COM2", DosDevice::com2},
    {"COM3", DosDevice::com3},
    {"COM4", DosDevice::com4},
    {"LPT1", DosDevice::lpt1},
    {"LPT2", DosDevice::lpt2},
    {"LPT3", DosDevice::lpt3},
}};

// Characters below the space are control characters; DOS holds none of them.
constexpr unsigned char kFirstPrintable = 0x20;
// The colon is refused here, so ParseDosPath has to remove the drive prefix before it checks
// components. In "C:\Y2K:X" the first colon goes with the drive and the second makes the name
// invalid.
constexpr std::string_view kRefusedCharacters = "\"*?<>|+,;=[]:";
// The longest name a host folder holds.
constexpr std::size_t kLongestName = 255;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Of every byte, whether a DOS name refuses it: a table, as every name of a
// folder that is looked through is checked.
constexpr std::array<bool, 256> kRefused = [] {
    std::array<bool, 256> refused{};
    for (std::size_t c = 0; c < kFirstPrintable; ++c) {
        refused[c] = true;
    }
    for (const char c : kRefusedCharacters) {
        refused[static_cast<unsigned char>(c)] = true;
    }
    return refused;
}();

bool IsRefusedCharacter(char c) {
    return kRefused[static_cast<unsigned char>(c)];
}

char UpperCaseLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    const char upper = UpperCaseLetter(c);
    return upper >= 'A' && upper <= 'Z';
}

// The result is a view into `text`, empty when `text` holds nothing but dropped characters.
std::string_view WithoutTrailing(std::string_view text, std::string_view dropped) {
    const std::size_t last = text.find_last_not_of(dropped);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// One component as DOS keeps it: "." and ".." as they are, any other name
// without its trailing dots and spaces, or the error of a name DOS cannot
// hold.
FileResult<std::string> CheckedComponent(std::string_view raw) {
    for (char c : raw) {
        if (IsRefusedCharacter(c)) {
            return FileError::invalidName;
        }
    }
    // Spaces go first and alone, because dropping dots as well would reduce ".." to nothing. ".. "
    // becomes ".." here, while "..." passes on and ends up empty below.
    const std::string_view spaceless = WithoutTrailing(raw, " ");
    if (spaceless == "." || spaceless == "..") {
        return std::string(spaceless);
    }
    const std::string_view name = WithoutTrailing(raw, ". ");
    // Empty covers two adjacent separators as well as names made of dots and spaces. The length is
    // measured after trimming, so 255 characters pass and 256 do not.
    if (name.empty() || name.front() == '.' || name.size() > kLongestName) {
        return FileError::invalidName;
    }
    return std::string(name);
}

}  // namespace

DosDevice DeviceOf(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name. Blanks before the dot are
    // dropped too, so "NUL .TXT" is still the NUL device.
    const std::string_view base = WithoutTrailing(name.substr(0, name.find('.')), " ");
    for (const DeviceName& entry : kDeviceNames) {
        if (SameDosName(base, entry.name)) {
            return entry.device;
        }
    }
    return DosDevice::none;
}

FileResult<ParsedDosPath> ParseDosPath(std::string_view text) {
    ParsedDosPath parsed;
    if (text.size() >= 2 && text[1] == ':') {
        if (!IsLetter(text[0])) {
            return FileError::invalidDrive;
        }
        parsed.drive = UpperCaseLetter(text[0]);
        // "d:" leaves no text here and is accepted: drive D, not rooted, no components. Only a
        // path that was empty from the start is refused.
        text.remove_prefix(2);
    } else if (text.empty()) {
        return FileError::pathNotFound;
    }
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        return FileError::pathNotFound;  // a network name: no network here
    }
    if (!text.empty() && IsSeparator(text.front())) {
        parsed.rooted = true;
        text.remove_prefix(1);
    }
    // The leading separator has to be gone by now. In "C:\" the single separator marks the root
    // and is not counted again as a trailing one.
    if (!text.empty() && IsSeparator(text.back())) {
        parsed.trailingSeparator = true;
        text.remove_suffix(1);
    }
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        FileResult<std::string> component = CheckedComponent(text.substr(0, end));
        if (!component) {
            return component.error();
        }
        parsed.components.push_back(std::move(component.value()));
        text.remove_prefix(end);
        if (!text.empty()) {
            text.remove_prefix(1);
            // One trailing separator was removed above, so a separator that is still last means
            // there were two: "C:\Y2K\\" arrives here as "Y2K\".
            if (text.empty()) {
                return FileError::invalidName;  // an empty last component
            }
        }
    }
    // Devices are looked for once every component has passed, so "NUL\A?B" reports the invalid
    // name and not the device used as a directory.
    for (std::size_t i = 0; i < parsed.components.size(); ++i) {
        const DosDevice device = DeviceOf(parsed.components[i]);
        if (device == DosDevice::none) {
            continue;
        }
        if (i + 1 != parsed.components.size() || parsed.trailingSeparator) {
            return FileError::pathNotFound;  // a device is no directory
        }
        parsed.device = device;
    }
    return parsed;
}

std::vector<std::string> ResolveComponents(const std::vector<std::string>& current,
                                           const ParsedDosPath& path) {
    std::vector<std::string> resolved;
    // The path's drive is not looked at here; `current` must already belong to the drive the path
    // names. From {"Y2K", "Data"}, "..\X.TXT" gives {"Y2K", "X.TXT"}.
    if (!path.rooted) {
        resolved = current;
    }
    for (const std::string& component : path.components) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (!resolved.empty()) {
                resolved.pop_back();
            }
            continue;
        }
        resolved.push_back(component);
    }
    return resolved;
}

bool SameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperCaseLetter(a[i]) != UpperCaseLetter(b[i])) {
            return false;
        }
    }
    return true;
}

std::string DosUpperCase(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        c = UpperCaseLetter(c);
    }
    return upper;
}

// The names CheckedComponent keeps as they are, but "." and "..": checked
// in place, as a look through a folder asks it of every name there.
bool IsDosVisibleName(std::string_view hostName) {
    if (hostName.empty() || hostName.size() > kLongestName || hostName.front() == '.' ||
        hostName.back() == '.' || hostName.back() == ' ') {
        return false;
    }
    return std::none_of(hostName.begin(), hostName.end(), IsRefusedCharacter);
}

}  // namespace horvil::platform
