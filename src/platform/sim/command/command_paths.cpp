/*
 * Turns typed DOS paths into a drive plus a list of components and answers questions about them.
 * MakeAbsolute fills in the missing drive and directory from the machine's state; the other
 * functions expect a path it has built, or a Child of one. Only IsDirectory touches the machine's
 * state, and it restores what it changes.
 */
#include "platform/sim/command/command_paths.h"

#include <algorithm>

namespace horvil::sim {

namespace {

// "\Y2K\DATA" as its components.
std::vector<std::string> SplitDirectory(std::string_view directory) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start < directory.size()) {
        std::size_t end = directory.find('\\', start);
        if (end == std::string_view::npos) {
            end = directory.size();
        }
        // Empty pieces are dropped, so the root "\" gives no components, and "\Y2K\DATA" gives two
        // despite its leading separator.
        if (end > start) {
            components.emplace_back(directory.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

}  // namespace

std::string AbsolutePath::Text() const {
    // The braces make a text of two characters; parentheses would select the constructor that
    // takes a count and a character.
    std::string text{drive, ':'};
    if (components.empty()) {
        return text + "\\";
    }
    for (const auto& component : components) {
        text += '\\';
        text += component;
    }
    return text;
}

AbsolutePath AbsolutePath::Child(std::string_view name) const {
    AbsolutePath child = *this;
    child.components.emplace_back(name);
    // Both marks describe the last component, which is now `name`, so the parent's values must not
    // carry over.
    child.trailingSeparator = false;
    child.device = platform::DeviceOf(name);
    return child;
}

std::string_view AbsolutePath::Name() const {
    return components.empty() ? std::string_view{} : std::string_view{components.back()};
}

platform::FileResult<AbsolutePath> MakeAbsolute(platform::Files& files, std::string_view text) {
    auto parsed = platform::ParseDosPath(text);
    if (!parsed) {
        return parsed.error();
    }
    AbsolutePath path;
    path.drive = parsed.value().drive.value_or(files.CurrentDrive());
    path.trailingSeparator = parsed.value().trailingSeparator;
    path.device = parsed.value().device;
    std::vector<std::string> current;
    // Only a relative path needs the current directory. A rooted one is therefore not checked for
    // an existing drive here.
    if (!parsed.value().rooted) {
        auto directory = files.CurrentDirectory(path.drive);
        if (!directory) {
            return platform::FileError::invalidDrive;
        }
        current = SplitDirectory(directory.value());
    }
    path.components = platform::ResolveComponents(current, parsed.value());
    return path;
}

bool SamePath(const AbsolutePath& a, const AbsolutePath& b) {
    // The trailing separator and the device mark take no part in the comparison.
    return platform::SameDosName(std::string_view(&a.drive, 1), std::string_view(&b.drive, 1)) &&
           std::equal(a.components.begin(), a.components.end(), b.components.begin(),
                      b.components.end(), [](const std::string& x, const std::string& y) {
                          return platform::SameDosName(x, y);
                      });
}

platform::FileResult<bool> IsDirectory(platform::Files& files, const AbsolutePath& path) {
    // The root has no name to try; it exists if its drive has a current directory.
    if (path.components.empty()) {
        return files.CurrentDirectory(path.drive).ok();
    }
    if (path.device != platform::DosDevice::none) {
        return false;
    }
    // The test works by changing into the directory, so the old one must be known before the
    // attempt.
    auto saved = files.CurrentDirectory(path.drive);
    if (!saved) {
        return false;
    }
    if (!files.ChangeDirectory(path.Text())) {
        return false;
    }
    if (const platform::FileStatus back =
            files.ChangeDirectory(std::string{path.drive, ':'} + saved.value());
        !back) {
        return back.error();
    }
    return true;
}

}  // namespace horvil::sim
