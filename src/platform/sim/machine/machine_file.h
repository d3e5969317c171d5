// machine.toml: a simulated PC's settings and its saved running state, so
// that every command on the machine finds the clocks exactly where the last
// one left them.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"

#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/dos/dos_clock.h"
#include "platform/sim/dos/sim_environment.h"
#include "platform/sim/machine/profile.h"

namespace horvil::sim {

// Where LPT1 goes.
struct PrinterSetting {
    enum class Kind { file, spooler, none };
    Kind kind = Kind::file;
    std::string destination;  // the spooler's destination (empty: its default)
};

// What a drive letter is.
struct DriveSetting {
    std::filesystem::path folder;  // relative to the machine directory, or absolute
    bool diskette = false;         // a diskette drive (A:, B:)
    bool inserted = true;          // a diskette is in it
};

struct MachineSettings {
    MachineProfile profile;
    bool bootFromDiskette = true;  // boot from A: when a diskette is in A:
    PrinterSetting printer;
    std::map<char, DriveSetting> drives;
    EnvironmentBlock environment;  // the machine's own environment after a boot
};

struct MachineState {
    MachineTime machineTime{0};
    // The host's wall clock when the state was saved, for the time a machine
    // left alone keeps running.
    std::chrono::system_clock::time_point savedAt{};
    RtcChipState chip;
    BiosDataState biosData;
    DosClockState dos;
};

struct MachineFile {
    MachineSettings settings;
    MachineState state;
};

// Reads and checks machine.toml; an error is one line that names the setting.
platform::TextResult<MachineFile> ReadMachineFile(const std::filesystem::path& path);
// Reads and checks the text of a machine file; `source` names it in an error,
// as the path does for ReadMachineFile.
platform::TextResult<MachineFile> ParseMachineFileText(std::string_view text,
                                                       const std::string& source);
// The file's text.
std::string MachineFileText(const MachineFile& file);
// Writes machine.toml whole (temporary file, flush, rename); on a failure the
// old file stays as it was.
platform::TextStatus WriteMachineFile(const std::filesystem::path& path, const MachineFile& file);

}  // namespace horvil::sim
