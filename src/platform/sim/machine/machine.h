// A simulated PC, opened from its machine directory for one command: the
// running chip, BIOS and DOS with their saved state, the drives, the command
// interpreter, and the services a program start on it receives as a
// `platform::Pc`. It boots (POST, AUTOEXEC.BAT of the boot drive), starts
// programs, follows the machine through its restarts, and saves its state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/result.h"
#include "platform/sim/bios/bios_clock.h"
#include "platform/sim/bios/bios_data_area.h"
#include "platform/sim/bios/machine_memory.h"
#include "platform/sim/bios/rom_bios_clock.h"
#include "platform/sim/chip/cmos_ports.h"
#include "platform/sim/chip/rtc_chip.h"
#include "platform/sim/command/command_interpreter.h"
#include "platform/sim/dos/dos_clock.h"
#include "platform/sim/dos/dos_services.h"
#include "platform/sim/dos/folder_listings.h"
#include "platform/sim/dos/sim_environment.h"
#include "platform/sim/dos/sim_files.h"
#include "platform/sim/machine/lpt1_printer.h"
#include "platform/sim/machine/machine_directory.h"
#include "platform/sim/machine/machine_file.h"
#include "platform/sim/machine/sim_interrupts.h"
#include "platform/sim/time/time_base.h"
#include "platform/text_buffer.h"

namespace horvil::sim {

enum class TimeBaseKind { virtualTime, hostTime };

// The keyboard and speaker a front end gives the machine, and what it does
// when a program start ends.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    virtual platform::Keyboard& keyboard() = 0;
    virtual platform::Speaker& speaker() = 0;
    // A program start begins.
    virtual void ProgramStartBegan() {}
    // A program start ended or the machine is restarting; may throw the
    // front end's own failure (a key script that failed).
    virtual void ProgramStartEnded() {}
    // The machine is about to stand still for a while (a tone, a wait for
    // the chip): what it shows must be seen meanwhile.
    virtual void BeforeWait() {}
};

// The marker file that stands for the Horvil program on a simulated drive.
inline constexpr std::string_view kProgramMarkerLine =
    "Horvil program marker: running this file starts the Horvil clock test.";

// How a program start on the machine ended, and how the machine was left.
struct MachineOutcome {
    enum class Kind { prompt, bootLimit };
    Kind kind = Kind::prompt;
    // Of the last program start; when a restart followed it and no program
    // start came after, what that restart carried.
    int exitCode = 0;
    // The error level the last command line left: the first one given, or
    // after a restart the last line of AUTOEXEC.BAT.
    int errorLevel = 0;
    int boots = 0;  // machine starts (POST) made
};

class Machine {
public:
    // Starts the system on a program start; the result is its exit code.
    using ProgramRunner = std::function<int(platform::Pc&)>;
    using FrontEndFactory = std::function<std::unique_ptr<FrontEnd>(Machine&)>;

    // Opens and locks the machine; the error is one line. The front end is
    // made while the machine is being built: it may use the machine's
    // gate(), screen() and clock() only. Without one, the keyboard is empty
    // and the speaker silent.
    static platform::TextResult<std::unique_ptr<Machine>> Open(
        const std::filesystem::path& directory, TimeBaseKind time, double speed = 1.0,
        const FrontEndFactory& frontEnd = {});

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();

    void SetProgramRunner(ProgramRunner runner) { runner_ = std::move(runner); }

    // Runs the power-on self test and AUTOEXEC.BAT of the boot drive, and
    // follows the restarts until the DOS prompt or `maxBoots` starts. The
    // state is saved at every restart and at the end; the error is a save
    // that failed (the machine stops there).
    platform::TextResult<MachineOutcome> Boot(int maxBoots);
    // Starts `programPath` with `tail` in `directory` (C:\Y2K) as from the
    // prompt, with `extraEnvironment` added, and follows the restarts as Boot
    // does.
    platform::TextResult<MachineOutcome> RunFromPrompt(std::string_view directory,
                                                       std::string_view commandLine,
                                                       const EnvironmentBlock& extraEnvironment,
                                                       int maxBoots);

    // Sets the chip (century included) and DOS, as a set-up screen would.
    void SetClock(const ChipClock& clock);

    // Puts a diskette into the diskette drive `letter` (its folder holds the
    // diskette's files); false when `letter` is not a diskette drive.
    bool InsertDiskette(char letter);

    // Saves the running state into machine.toml; on a failure the file keeps
    // the state saved before.
    platform::TextStatus Save();

    // The first machine time after now at which a clock that a program
    // reads can move on: the BIOS's next timer tick (DOS's time of day
    // follows it), the chip's next update or the rise of its
    // update-in-progress bit, or the program start's next timer tick.
    MachineTime NextClockChange() const;

    // The services of a program start that is not a program (show, tests).
    platform::Pc& pc() { return *basePc_; }
    MachineClock& clock() { return *clock_; }
    platform::CallGate& gate() { return gate_; }
    platform::TextBuffer& screen() { return screen_; }
    RtcChip& chip() { return chip_; }
    BiosDataArea& biosData() { return biosData_; }
    SimFiles& files() { return files_; }
    // What the x86 core logged (ports no part of the machine answers), in
    // the order it happened.
    const std::vector<std::string>& coreLog() const { return coreLog_; }
    const MachineSettings& settings() const { return file_.settings; }
    const MachineDirectory& directory() const { return directory_; }
    // The drive the machine boots from: A: with a diskette in it, else C:.
    char BootDrive() const;
    // The message of a run stopped at the start limit.
    static std::string BootLimitMessage(int maxBoots);

private:
    Machine(MachineDirectory directory, MachineLock lock, MachineFile file,
            std::unique_ptr<MachineClock> clock, const FrontEndFactory& frontEnd,
            std::shared_ptr<const BiosRom> rom, RomVariables romVariables, FolderListings listings);
    void RunPost();
    int StartProgram(const ProgramStart& start);
    platform::TextResult<MachineOutcome> FollowRestarts(const std::function<int()>& firstStart,
                                                        int maxBoots);
    platform::Registers CallBios(const platform::Registers& in) {
        return romBios_ ? romBios_->Call(in) : bios_.Call(in);
    }

    MachineDirectory directory_;
    MachineLock lock_;
    MachineFile file_;
    std::unique_ptr<MachineClock> clock_;
    ProgramTime programTime_;
    platform::TickDelivery ticks_;
    platform::CallGate gate_;
    platform::TextBuffer screen_;
    std::unique_ptr<FrontEnd> frontEnd_;

    RtcChip chip_;
    BiosDataArea biosData_;
    BiosClock bios_;
    DosClock dos_;
    DosServices dosServices_;
    CmosPorts ports_;
    SimInterrupts interrupts_;
    MachineMemory memory_;
    SimFiles files_;
    Lpt1Printer printer_;
    std::vector<std::string> coreLog_;
    ComHardware comHardware_;
    EnvironmentBlock commandEnvironment_;
    SimCommandInterpreter commands_;
    SimEnvironment baseEnvironment_;

    // The ROM's own INT 1Ah on a machine with a BIOS ROM image.
    std::unique_ptr<RomBiosClock> romBios_;

    std::unique_ptr<platform::Pc> basePc_;
    ProgramRunner runner_;
    int lastExitCode_ = 0;
};

// What `horvil-pc create` makes.
struct NewMachine {
    std::string profile = std::string(kDefaultProfileName);
    ChipClock clock;  // BCD, century included
    bool noAutoexec = false;
    std::map<char, std::filesystem::path> maps;  // D: to Z:
    std::filesystem::path biosRom;               // a ROM image (empty: the profile's)
    std::filesystem::path distFolder;            // the installation files for C:\Y2K
    // What the maker adds to the new machine directory (given where it is
    // made) before the directory is put in place; unset: nothing. Its files
    // need no flushing of their own (directory_in_making.h).
    std::function<platform::TextStatus(const std::filesystem::path&)> finishing;
};

// Makes the machine directory whole or not at all, also through a crash of
// the host (directory_in_making.h); the error is one line.
platform::TextStatus CreateMachine(const std::filesystem::path& directory,
                                   const NewMachine& machine);

// The machine's own AUTOEXEC.BAT that a new machine gets.
std::string_view NewMachineAutoexec();

}  // namespace horvil::sim
