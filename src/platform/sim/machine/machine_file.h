// machine.toml: a simulated PC's settings and its saved running state, so
// that every command on the machine finds the clocks exactly where the last
// one left them.
#pragma once

#include <chrono>
#include <cstdint>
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

// The ranges of the [state] numbers, checked when the file is read (a
// number outside is "setting state.NAME is out of range", and the machine
// does not open). They keep every sum and difference of the machine's times
// inside 64 bits and every clock running:
//   machineTime     0 to kLatestMachineTime (2^62 us, about 146,000 years)
//   savedAt         0 (1970-01-01 00:00:00 UTC) to kLatestSavedAt, the last
//                   microsecond the host's calendar clock holds
//                   (2262-04-11 23:47:16.854775 UTC)
//   cmosIndex       0 to 127
//   cmosLastUpdate  one second before machine time 0 to one second after
//                   machineTime (the chip's updates come from there on)
//   cmosPeriodicCheckedAt  the same (absent in older files: cmosLastUpdate)
//   tickAnchor      two days before machine time 0 to machineTime
//   tickBase        at most FFFFFFFFh, and with it the tick count at
//                   machineTime (tickBase plus the ticks from tickAnchor) is
//                   0 to FFFFFFFFh
//   dosDayCount     0 to 65535
// The chip's registers and the BIOS data area are bytes: any value is in
// range.
inline constexpr std::int64_t kLatestSavedAt =
    std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::time_point::max().time_since_epoch())
        .count();
inline constexpr MachineTime kEarliestChipUpdate = -std::chrono::seconds(1);
inline constexpr MachineTime kChipUpdateLead = std::chrono::seconds(1);
inline constexpr MachineTime kEarliestTickAnchor = -std::chrono::hours(48);
inline constexpr std::int64_t kLargestTickCount = 0xFFFFFFFF;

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
// Checks the text of a machine file as ReadMachineFile does; `source` names
// it in the error (a path, or what the text came from).
platform::TextResult<MachineFile> ParseMachineFile(std::string_view text,
                                                   const std::string& source);
// The file's text.
std::string MachineFileText(const MachineFile& file);
// Writes machine.toml whole (temporary file, flush, rename); on a failure the
// old file stays as it was.
platform::TextStatus WriteMachineFile(const std::filesystem::path& path, const MachineFile& file);

}  // namespace horvil::sim
