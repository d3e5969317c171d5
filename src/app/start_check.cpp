#include "app/start_check.h"

#include <cctype>

#include "app/machine_command.h"
#include "options/product_name.h"

namespace horvil::app {

namespace {

// A path as a message shows it: a very long one cut, so the line stays one.
constexpr std::size_t kShownPathLength = 70;

std::string Shown(std::string_view path) {
    if (path.size() <= kShownPathLength) {
        return std::string(path);
    }
    return std::string(path.substr(0, kShownPathLength)) + "... (" + std::to_string(path.size()) +
           " characters)";
}

// What stands at a path, as far as a start needs to know.
enum class Found { nothing, file, unusable };

// A file the machine can open, nothing, or something it cannot open as a
// file nor (when a directory change failed) enter: a host symbolic link,
// device or pipe.
Found WhatStandsAt(sim::Machine& machine, std::string_view path) {
    auto opened = machine.files().Open(path, platform::OpenMode::input);
    if (opened) {
        // Only opened to see what it is: the close cannot lose anything.
        platform::IgnoreResult(machine.files().Close(opened.value()));
        return Found::file;
    }
    return opened.error() == platform::FileError::accessDenied ? Found::unusable : Found::nothing;
}

StartFault Fault(int exitStatus, std::string line) {
    return StartFault{exitStatus, std::move(line)};
}

}  // namespace

StartFault FindStartFault(sim::Machine& machine, std::string_view startDirectory) {
    if (!machine.settings().drives.contains('C')) {
        return Fault(exitcode::machineUnusable, "the machine has no drive C:");
    }
    if (std::optional<StartFault> autoexec = FindAutoexecFault(machine)) {
        return *autoexec;
    }
    sim::SimFiles& files = machine.files();
    const std::string directory(startDirectory);
    if (directory.size() >= 2 && directory[1] == ':') {
        const char drive =
            static_cast<char>(std::toupper(static_cast<unsigned char>(directory[0])));
        if (!files.ChangeDrive(drive)) {
            return Fault(exitcode::incomplete, "the start directory " + Shown(directory) +
                                                   " is on a drive the machine does not have");
        }
    }
    if (!files.ChangeDirectory(directory)) {
        switch (WhatStandsAt(machine, directory)) {
            case Found::unusable:
                return Fault(exitcode::machineUnusable,
                             "the start directory " + Shown(directory) +
                                 " is no directory the machine can use (a host symbolic link or "
                                 "special file)");
            case Found::file:
                return Fault(exitcode::incomplete,
                             "the start directory " + Shown(directory) + " is a file");
            case Found::nothing:
                break;
        }
        return Fault(exitcode::incomplete,
                     "the start directory " + Shown(directory) + " does not exist on the machine");
    }
    return Fault(exitcode::machineUnusable, "the machine cannot start the program: no " +
                                                ProductFileName(".exe") + " it can run in " +
                                                Shown(directory));
}

std::optional<StartFault> FindAutoexecFault(sim::Machine& machine) {
    const std::string autoexec = std::string(1, machine.BootDrive()) + ":\\AUTOEXEC.BAT";
    if (WhatStandsAt(machine, autoexec) == Found::unusable) {
        return Fault(exitcode::machineUnusable,
                     autoexec +
                         " is no file the machine can read (a host symbolic link or "
                         "special file)");
    }
    return std::nullopt;
}

}  // namespace horvil::app
