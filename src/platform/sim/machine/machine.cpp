#include "platform/sim/machine/machine.h"

#include <fstream>
#include <system_error>

#include "platform/program_end.h"
#include "platform/result.h"
#include "platform/sim/bios/post_clock.h"
#include "platform/sim/chip/rtc_registers.h"
#include "platform/sim/command/batch_file.h"
#include "platform/sim/dos/leftover_files.h"
#include "platform/sim/machine/directory_in_making.h"

namespace horvil::sim {

namespace {

// The front end of a machine that nobody watches: no keys, no sound.
class NoFrontEnd final : public FrontEnd {
public:
    // This runs while the Machine is still being constructed, so it takes nothing from the machine
    // but its gate.
    explicit NoFrontEnd(Machine& machine) : keyboard_(machine.gate()), speaker_(machine.gate()) {}
    platform::Keyboard& keyboard() override { return keyboard_; }
    platform::Speaker& speaker() override { return speaker_; }

private:
    class EmptyKeyboard final : public platform::Keyboard {
    public:
        using Keyboard::Keyboard;

    protected:
        std::optional<platform::KeyPress> DoPoll(platform::KeyRead /*read*/) override {
            return std::nullopt;
        }
    };
    class SilentSpeaker final : public platform::Speaker {
    public:
        using Speaker::Speaker;

    protected:
        void DoPlay(int, int) override {}
    };
    EmptyKeyboard keyboard_;
    SilentSpeaker speaker_;
};

// A relative folder such as drives/A belongs to the machine's own folder and moves with it; an
// absolute one, as --map stores it, is used as it is.
std::filesystem::path DriveFolder(const MachineDirectory& directory, const DriveSetting& drive) {
    return drive.folder.is_absolute() ? drive.folder : directory.root() / drive.folder;
}

Drives DrivesOf(const MachineDirectory& directory, const MachineSettings& settings) {
    Drives drives;
    for (const auto& [letter, drive] : settings.drives) {
        drives.MapFolder(letter, DriveFolder(directory, drive));
        // The drive is mapped first and then marked empty, so it stays a known drive that fails
        // with an I/O error rather than an invalid one.
        if (drive.diskette && !drive.inserted) {
            drives.RemoveDiskette(letter);
        }
    }
    drives.SetCurrentDrive('C');
    return drives;
}

// The ports some part of the machine answers: the CMOS chip's.
std::unique_ptr<MachineClock> MakeClock(TimeBaseKind time, double speed, MachineTime start,
                                        HostClock host) {
    if (time == TimeBaseKind::virtualTime) {
        return std::make_unique<VirtualTimeBase>(start, std::move(host));
    }
    return std::make_unique<HostTimeBase>(start, speed, std::move(host));
}

}  // namespace

platform::TextResult<std::unique_ptr<Machine>> Machine::Open(const std::filesystem::path& path,
                                                             TimeBaseKind time, double speed,
                                                             const FrontEndFactory& frontEnd) {
    MachineDirectory directory(path);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return platform::ErrorText("no machine at " + path.string() +
                                   " (horvil-pc create makes one)");
    }
    if (!std::filesystem::exists(directory.settingsFile(), error)) {
        return platform::ErrorText("no machine.toml in " + path.string());
    }
    auto lock = MachineLock::Acquire(directory);
    if (!lock) {
        return lock.error();
    }
    auto read = ReadMachineFile(directory.settingsFile());
    if (!read) {
        return read.error();
    }
    MachineFile file = std::move(read).value();
    for (const auto& [letter, drive] : file.settings.drives) {
        if (!std::filesystem::is_directory(DriveFolder(directory, drive), error)) {
            return platform::ErrorText("setting drives." + std::string(1, letter) +
                                       ".folder: " + DriveFolder(directory, drive).string() +
                                       " is not a readable folder");
        }
    }
    // A run killed while it replaced a file left its temporary file behind:
    // every start removes those of runs that are gone, from the machine
    // directory and from every drive (leftover_files.h).
    HostClock host = SteadyHostClock();
    const auto opened = host.calendarNow();
    // The drives' folders read by the search stay kept for the simulated
    // DOS, which so need not read them again.
    RemoveStaleTemporaries(directory.root(), opened, LeftoverSearch::topOnly);
    FolderListings listings;
    for (const auto& [letter, drive] : file.settings.drives) {
        RemoveStaleTemporaries(DriveFolder(directory, drive), opened, LeftoverSearch::dosFolders,
                               &listings);
    }
    // A machine left alone keeps running: by the host time that passed, or
    // on virtual time by the time of a warm boot.
    MachineTime start = file.state.machineTime;
    if (time == TimeBaseKind::virtualTime) {
        start += kVirtualBootTime;
    } else {
        // Both in microseconds before the difference, which cannot overflow
        // there; a host clock set back makes no time pass.
        const auto passed = SaturatingSubtract(
            std::chrono::duration_cast<MachineTime>(host.calendarNow().time_since_epoch()),
            std::chrono::duration_cast<MachineTime>(file.state.savedAt.time_since_epoch()));
        start = SaturatingAdd(start, std::max(passed, MachineTime{0}));
    }
    // A BIOS ROM is read and checked before anything of the machine runs.
    std::shared_ptr<const BiosRom> rom;
    RomVariables romVariables;
    if (!file.settings.profile.biosRom.empty()) {
        const std::filesystem::path romPath =
            std::filesystem::path(file.settings.profile.biosRom).is_absolute()
                ? std::filesystem::path(file.settings.profile.biosRom)
                : directory.root() / file.settings.profile.biosRom;
        auto loaded = LoadBiosRom(romPath);
        if (!loaded) {
            return loaded.error();
        }
        auto variables = FindRomVariables(loaded.value());
        if (!variables) {
            return variables.error();
        }
        romVariables = variables.value();
        rom = std::make_shared<const BiosRom>(std::move(loaded).value());
    }
    auto clock = MakeClock(time, speed, start, std::move(host));
    return std::unique_ptr<Machine>(new Machine(std::move(directory), std::move(lock).value(),
                                                std::move(file), std::move(clock), frontEnd,
                                                std::move(rom), romVariables, std::move(listings)));
}

Machine::Machine(MachineDirectory directory, MachineLock lock, MachineFile file,
                 std::unique_ptr<MachineClock> clock, const FrontEndFactory& frontEnd,
                 std::shared_ptr<const BiosRom> rom, RomVariables romVariables,
                 FolderListings listings)
    : directory_(std::move(directory)),
      lock_(std::move(lock)),
      file_(std::move(file)),
      clock_(std::move(clock)),
      programTime_(*clock_),
      gate_(programTime_, ticks_),
      screen_(gate_),
      frontEnd_(frontEnd ? frontEnd(*this) : std::make_unique<NoFrontEnd>(*this)),
      chip_(file_.settings.profile.centuryAt99To00, file_.state.chip),
      biosData_(file_.state.biosData),
      bios_(chip_, biosData_, BiosSettingsOf(file_.settings.profile), *clock_),
      dos_([this](const platform::Registers& in) { return CallBios(in); },
           DosSettingsOf(file_.settings.profile), file_.state.dos),
      dosServices_(
          dos_, [this] { return files_.drives().CurrentDrive(); },
          DosVersionOf(file_.settings.profile)),
      ports_(gate_, chip_, *clock_),
      interrupts_(
          gate_, [this](const platform::Registers& in) { return CallBios(in); }, dosServices_),
      memory_(gate_, biosData_, *clock_, file_.settings.profile.modelByte),
      files_(gate_, DrivesOf(directory_, file_.settings), DrivePathOpener(), std::move(listings)),
      printer_(gate_, file_.settings.printer, directory_.printerFile()),
      comHardware_{
          memory_, ports_, *clock_,
          CoreSettings{.portAnswered = CmosPorts::Answers,
                       .log = [this](const std::string& line) { coreLog_.push_back(line); }}},
      commandEnvironment_(file_.settings.environment),
      commands_(gate_,
                CommandServices{files_, interrupts_, screen_, frontEnd_->keyboard(), memory_,
                                comHardware_},
                commandEnvironment_,
                [this](const ProgramStart& start) { return StartProgram(start); }),
      baseEnvironment_(gate_, file_.settings.environment, "") {
    basePc_ = std::make_unique<platform::Pc>(
        platform::Pc{ports_, interrupts_, memory_, files_, baseEnvironment_, commands_, screen_,
                     frontEnd_->keyboard(), frontEnd_->speaker(), printer_, gate_});
    files_.SetPrinterSink([this](std::string_view bytes) {
        if (!printer_.Open()) {
            return false;
        }
        const bool sent = printer_.Send(bytes);
        return printer_.Close() && sent;
    });
    files_.SetConsoleSink([this](std::string_view bytes) { screen_.Print(bytes, false); });
    clock_->SetBeforeWait([this] { frontEnd_->BeforeWait(); });
    InstallServiceVectors(memory_);
    if (rom) {
        romBios_ = std::make_unique<RomBiosClock>(std::move(rom), romVariables, memory_, ports_,
                                                  biosData_, *clock_);
    }
}

Machine::~Machine() {
    // The front end goes before the clock.
    clock_->SetBeforeWait({});
    // The state of a machine that was used is saved however the command ends.
    // Every command saves before it ends and reports a failure itself; this
    // save only adds the moment of the end, and when it fails the file keeps
    // the command's own save.
    platform::IgnoreResult(Save());
}

// A: is chosen only when the settings ask for it, the drive exists and a diskette is in it; in any
// other case the machine starts from C:.
char Machine::BootDrive() const {
    const auto diskette = file_.settings.drives.find('A');
    if (file_.settings.bootFromDiskette && diskette != file_.settings.drives.end() &&
        diskette->second.inserted) {
        return 'A';
    }
    return 'C';
}

std::string Machine::BootLimitMessage(int maxBoots) {
    return "horvil-pc: stopped after " + std::to_string(maxBoots) +
           " machine starts (--max-boots); the machine did not reach its DOS prompt";
}

platform::TextStatus Machine::Save() {
    // One moment for every part: the chip's last update and the tick count
    // are saved as they stand at the saved machine time.
    const MachineTime now = clock_->Now();
    MachineFile saved = file_;
    saved.state.machineTime = now;
    saved.state.savedAt = clock_->CalendarNow();
    chip_.AdvanceTo(now);
    saved.state.chip = chip_.State();
    biosData_.AdvanceTo(now);
    saved.state.biosData = biosData_.State();
    saved.state.dos = dos_.State();
    return WriteMachineFile(directory_.settingsFile(), saved);
}

void Machine::RunPost() {
    const MachineTime now = clock_->Now();
    RunPostClock(chip_, biosData_, BiosSettingsOf(file_.settings.profile), now);
    InstallServiceVectors(memory_);
    screen_.SetColour(platform::colour::lightGrey, platform::colour::black);
    screen_.Clear();
    dos_ = DosClock::Start([this](const platform::Registers& in) { return CallBios(in); },
                           DosSettingsOf(file_.settings.profile));
    commandEnvironment_ = file_.settings.environment;
    const char boot = BootDrive();
    files_.drives().SetCurrentDrive(boot);
    if (Drive* drive = files_.drives().Find(boot)) {
        drive->currentDirectory.clear();
    }
}

int Machine::StartProgram(const ProgramStart& start) {
    // Only the Horvil program file runs; any other .EXE is refused as DOS
    // refuses a file it cannot load.
    auto opened = files_.Open(start.programPath, platform::OpenMode::input);
    bool isMarker = false;
    if (opened) {
        auto line = files_.ReadLine(opened.value());
        isMarker = line && line.value() && *line.value() == kProgramMarkerLine;
        // Only read: the close cannot lose anything.
        platform::IgnoreResult(files_.Close(opened.value()));
    }
    if (!isMarker || !runner_) {
        screen_.Print("Program too big to fit in memory", true);
        return 1;
    }
    SimEnvironment environment(gate_, start.environment, start.commandTail);
    platform::Pc pc{ports_,
                    interrupts_,
                    memory_,
                    files_,
                    environment,
                    commands_,
                    screen_,
                    frontEnd_->keyboard(),
                    frontEnd_->speaker(),
                    printer_,
                    gate_};
    programTime_.Restart();
    ticks_.Unregister();
    frontEnd_->ProgramStartBegan();
    // However the start ends, its timer stops and DOS closes its files; the
    // front end looks at the screen of a start that ended or restarts.
    auto endStart = [this] {
        ticks_.Unregister();
        files_.CloseAll();
    };
    try {
        lastExitCode_ = runner_(pc);
    } catch (const platform::MachineRestart& restart) {
        endStart();
        // A program start that restarts the machine has done its work; when
        // the restart ends the run, the run's own status stands until a
        // later program start ends.
        lastExitCode_ = restart.exitCode;
        frontEnd_->ProgramStartEnded();
        throw;
    } catch (...) {
        endStart();
        throw;
    }
    endStart();
    frontEnd_->ProgramStartEnded();
    return lastExitCode_;
}

platform::TextResult<MachineOutcome> Machine::FollowRestarts(const std::function<int()>& firstStart,
                                                             int maxBoots) {
    MachineOutcome outcome;
    std::function<int()> next = firstStart;
    for (;;) {
        try {
            outcome.errorLevel = next();
            outcome.kind = MachineOutcome::Kind::prompt;
            outcome.exitCode = lastExitCode_;
            if (platform::TextStatus saved = Save(); !saved) {
                return saved.error();
            }
            return outcome;
        } catch (const platform::MachineRestart&) {
            // A machine whose state cannot be kept goes no further: the next
            // command would find it where it was saved last.
            if (platform::TextStatus saved = Save(); !saved) {
                return saved.error();
            }
            if (outcome.boots >= maxBoots) {
                outcome.kind = MachineOutcome::Kind::bootLimit;
                outcome.exitCode = lastExitCode_;
                return outcome;
            }
            if (dynamic_cast<VirtualTimeBase*>(clock_.get())) {
                clock_->LetPass(kVirtualBootTime);
            }
            ++outcome.boots;
            next = [this] {
                RunPost();
                const std::string autoexec = std::string(1, BootDrive()) + ":\\AUTOEXEC.BAT";
                return RunBatchFile(commands_, autoexec, "AUTOEXEC", "");
            };
        }
    }
}

// The first start throws MachineRestart at once, so switching on takes the same path as a restart
// and counts as the first boot.
platform::TextResult<MachineOutcome> Machine::Boot(int maxBoots) {
    return FollowRestarts([]() -> int { throw platform::MachineRestart{}; }, maxBoots);
}

platform::TextResult<MachineOutcome> Machine::RunFromPrompt(
    std::string_view directory, std::string_view commandLine,
    const EnvironmentBlock& extraEnvironment, int maxBoots) {
    // These variables last until the first restart, when RunPost sets the environment back to that
    // of the settings.
    for (const auto& [name, value] : extraEnvironment.variables()) {
        commandEnvironment_.Set(name, value);
    }
    const std::string start(directory);
    const std::string line(commandLine);
    return FollowRestarts(
        [this, start, line] {
            // "cd" with a drive letter changes that drive's directory but not the current drive,
            // so for D:\WORK the line "D:" runs first and "cd D:\WORK" after it.
            if (start.size() >= 2 && start[1] == ':') {
                commands_.ExecuteLine(start.substr(0, 2), nullptr);
            }
            commands_.ExecuteLine("cd " + start, nullptr);
            return commands_.ExecuteLine(line, nullptr);
        },
        maxBoots);
}

// Chip, BIOS data and DOS each hold their own idea of the time, so all are set from the same
// values here, the chip and the tick count for the same moment; setting one alone would let them
// disagree.
void Machine::SetClock(const ChipClock& clock) {
    const MachineTime now = clock_->Now();
    WriteChipClock(chip_, clock, now);
    // A BIOS that keeps the century in its memory takes the new one too.
    biosData_.SetCenturyCopy(clock.century);
    const DosTime time{static_cast<std::uint8_t>(NumberOfBcd(clock.hours)),
                       static_cast<std::uint8_t>(NumberOfBcd(clock.minutes)),
                       static_cast<std::uint8_t>(NumberOfBcd(clock.seconds)), 0};
    biosData_.SetMidnightCount(0);
    biosData_.AnchorTicks(TicksOfTime(time), now);
    // The chip's fields are BCD: century 0x19 and year 0x99 give 19 * 100 + 99 = 1999.
    const DosDate date{
        static_cast<std::uint16_t>(NumberOfBcd(clock.century) * 100 + NumberOfBcd(clock.year)),
        static_cast<std::uint8_t>(NumberOfBcd(clock.month)),
        static_cast<std::uint8_t>(NumberOfBcd(clock.day))};
    // A date DOS does not accept falls back to a fixed day count, while the chip keeps the date as
    // given.
    DosClockState state{IsSettableDate(date) ? DayCountOfDate(date) : kFallbackDayCount};
    dos_ = DosClock([this](const platform::Registers& in) { return CallBios(in); },
                    DosSettingsOf(file_.settings.profile), state);
}

// Returns false for a letter without a drive and for a drive that takes no diskettes. The change
// is made in the settings, so BootDrive sees it at the next start and the next save keeps it, and
// in the running drives, so files can be read at once.
bool Machine::InsertDiskette(char letter) {
    const auto drive = file_.settings.drives.find(letter);
    if (drive == file_.settings.drives.end() || !drive->second.diskette) {
        return false;
    }
    drive->second.inserted = true;
    files_.drives().MapFolder(letter, DriveFolder(directory_, drive->second));
    return true;
}

std::string_view NewMachineAutoexec() {
    return "@ECHO OFF\r\n"
           "REM The machine's own start-up file.\r\n"
           "SET PROMPT=$P$G\r\n"
           "SET PATH=C:\\DOS;C:\\\r\n"
           "SET TEMP=C:\\\r\n";
}

namespace {

// Fills the empty directory `path` (in making: nothing is flushed here) with
// the new machine; the error is one line.
platform::TextStatus FillMachine(const std::filesystem::path& path, const NewMachine& machine,
                                 const MachineProfile& profile) {
    namespace fs = std::filesystem;
    using platform::ErrorText;
    std::error_code error;
    MachineDirectory directory(path);
    const fs::path install = directory.driveFolder('C') / "Y2K";
    if (!fs::create_directories(install, error) ||
        !fs::create_directories(directory.driveFolder('A'), error)) {
        return ErrorText("cannot make " + path.string() + ": " + error.message());
    }
    for (const auto& entry : fs::directory_iterator(machine.distFolder, error)) {
        if (entry.is_regular_file() &&
            !fs::copy_file(entry.path(), install / entry.path().filename(), error)) {
            return ErrorText("cannot install " + entry.path().string() + ": " + error.message());
        }
    }
    if (error) {
        return ErrorText("cannot read " + machine.distFolder.string() + ": " + error.message());
    }
    if (!machine.noAutoexec) {
        if (platform::TextStatus written = WriteUnflushedFile(
                directory.driveFolder('C') / "AUTOEXEC.BAT", NewMachineAutoexec());
            !written) {
            return written.error();
        }
    }

    MachineFile file;
    file.settings.profile = profile;
    if (!machine.biosRom.empty()) {
        file.settings.profile.biosRom = fs::absolute(machine.biosRom, error).string();
    } else if (!profile.biosRom.empty() && !fs::exists(profile.biosRom, error)) {
        return ErrorText("profile " + machine.profile + " runs the BIOS ROM " + profile.biosRom +
                         ", which is not installed (install the " +
                         std::string(RomPackageOf(machine.profile)) + " package)");
    }
    file.settings.drives['A'] = DriveSetting{"drives/A", true, false};
    file.settings.drives['C'] = DriveSetting{"drives/C", false, true};
    for (const auto& [letter, folder] : machine.maps) {
        file.settings.drives[letter] = DriveSetting{fs::absolute(folder, error), false, true};
    }
    file.settings.environment = EnvironmentBlock{
        {"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS;C:\\"}, {"PROMPT", "$P$G"}};
    file.state.chip = FreshRtcChipState(MachineTime{0});
    file.state.savedAt = SteadyHostClock().calendarNow();
    if (platform::TextStatus written =
            WriteUnflushedFile(directory.settingsFile(), MachineFileText(file));
        !written) {
        return written.error();
    }
    // Set the clock as the machine's set-up screen would, then save.
    auto opened = Machine::Open(path, TimeBaseKind::virtualTime);
    if (!opened) {
        return opened.error();
    }
    Machine& made = *opened.value();
    made.SetClock(machine.clock);
    if (platform::TextStatus saved = made.Save(); !saved) {
        return saved.error();
    }
    return {};
}

}  // namespace

platform::TextStatus CreateMachine(const std::filesystem::path& path, const NewMachine& machine) {
    namespace fs = std::filesystem;
    using platform::ErrorText;
    std::error_code error;
    if (fs::exists(path, error) && !fs::is_empty(path, error)) {
        return ErrorText(path.string() + " exists and is not empty");
    }
    auto profile = ProfileByName(machine.profile);
    if (!profile) {
        return ErrorText("unknown profile \"" + machine.profile +
                         "\" (horvil-pc profiles lists them)");
    }
    if (!fs::is_directory(machine.distFolder, error)) {
        return ErrorText("the installation files are missing: " + machine.distFolder.string());
    }
    for (const auto& [letter, folder] : machine.maps) {
        if (!fs::is_directory(folder, error)) {
            return ErrorText("--map " + std::string(1, letter) + "=" + folder.string() +
                             ": not a folder");
        }
    }
    auto fill = [&](const fs::path& folder) -> platform::TextStatus {
        if (platform::TextStatus filled = FillMachine(folder, machine, *profile); !filled) {
            return filled.error();
        }
        if (machine.finishing) {
            return machine.finishing(folder);
        }
        return {};
    };
    if (fs::exists(path, error)) {
        // An empty directory made for the machine stays that directory (a
        // shell in it stays there): filled in place and flushed. Nothing is
        // left in it of a machine that could not be made whole.
        if (platform::TextStatus filled = fill(path); !filled) {
            for (const auto& entry : fs::directory_iterator(path, error)) {
                fs::remove_all(entry.path(), error);
            }
            return filled.error();
        }
        return FlushFileSystemOf(path);
    }
    // Made beside its place and put there whole: nothing is left of a
    // machine that could not be made whole, nor after a crash of the host.
    auto making = DirectoryInMaking::Begin(path);
    if (!making) {
        return making.error();
    }
    if (platform::TextStatus filled = fill(making.value().folder()); !filled) {
        return filled.error();
    }
    return making.value().Finish();
}

MachineTime Machine::NextClockChange() const {
    const MachineTime now = clock_->Now();
    MachineTime next = std::min(biosData_.NextTickAfter(now), chip_.NextChangeAfter(now));
    // A tick overdue (its handler is running) is no moment to wait for.
    if (const std::optional<MachineTime> tick = ticks_.NextDue()) {
        const MachineTime due = SaturatingAdd(programTime_.start(), *tick);
        if (due > now) {
            next = std::min(next, due);
        }
    }
    return next;
}

}  // namespace horvil::sim
