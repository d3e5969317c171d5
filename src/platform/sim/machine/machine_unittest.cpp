// Every profile's clocks as a program reads them after the events of the
// year 2000: a machine made as `horvil-pc create` makes it, opened on
// virtual time, and driven through its own ports and interrupts.
#include "platform/sim/machine/machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/program_end.h"
#include "platform/sim/chip/rtc_registers.h"
#include "platform/sim/dos/dos_services.h"
#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;
using test_support::TemporaryFolder;

// 1999-03-12 10:00:00, a Friday: the clock of a new machine.
constexpr ChipClock kNewMachineClock{0x19, 0x99, 0x03, 0x12, 0x10, 0x00, 0x00, 6};

// The folder comes from the environment of the test run. When the variable is unset, an empty path
// goes on to CreateMachine.
fs::path DistFolder() {
    const char* folder = std::getenv("HORVIL_DIST_DIR");
    return folder ? fs::path(folder) : fs::path();
}

// Makes a machine in the directory and opens it on virtual time, where a test lets hours or
// seconds pass without waiting. A failure is recorded here and comes back as null, so each caller
// has to stop on null before it uses the machine. ADD_FAILURE is used because the ASSERT macros
// need a function that returns void.
std::unique_ptr<Machine> MakeAndOpen(const fs::path& directory, const std::string& profile) {
    NewMachine made;
    made.profile = profile;
    // A fixed start makes the dates expected below independent of the day on which the tests run.
    made.clock = kNewMachineClock;
    made.distFolder = DistFolder();
    if (const auto created = CreateMachine(directory, made); !created) {
        ADD_FAILURE() << created.error().text();
        return nullptr;
    }
    auto opened = Machine::Open(directory, TimeBaseKind::virtualTime);
    if (!opened) {
        ADD_FAILURE() << opened.error().text();
        return nullptr;
    }
    // A unique_ptr cannot be copied, so it is moved out of the result.
    return std::move(opened).value();
}

// Calls the interrupt as a program does, with the function number in the high byte of AX.
// Registers not passed here keep the defaults of Registers.
Registers CallInterrupt(Machine& machine, std::uint8_t vector, std::uint16_t ax,
                        std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Registers in;
    in.ax = ax;
    in.cx = cx;
    in.dx = dx;
    return machine.pc().interrupts.Call(vector, in);
}

// DOS takes plain binary numbers: the year in CX, the month in DH and the day in DL, so 2000-03-12
// is CX 07D0h and DX 030Ch. The answer is not looked at, because the profile dos-rejects-2000 is
// meant to refuse some of these dates.
void SetDosDate(Machine& machine, int year, int month, int day) {
    CallInterrupt(machine, platform::kDosInterrupt, MakeWord(kDosSetDate, 0),
                  static_cast<std::uint16_t>(year),
                  MakeWord(static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)));
}

// Hours go in CH, minutes in CL and seconds in DH, with the hundredths in DL left at 0: 23:59:55
// is CX 173Bh and DX 3700h.
void SetDosTime(Machine& machine, int hours, int minutes, int seconds) {
    CallInterrupt(machine, platform::kDosInterrupt, MakeWord(kDosSetTime, 0),
                  MakeWord(static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes)),
                  MakeWord(static_cast<std::uint8_t>(seconds), 0));
}

// What the three layers read, in the order a program reads them: the chip
// first (so that no BIOS call can hide what the chip holds), then the BIOS,
// then DOS.
struct LayerReading {
    int cmosCentury = 0;  // register 32h through ports 70h/71h
    // Both dates are kept as text of the form 2000-03-12, though the BIOS answers in BCD and DOS
    // in binary, so that the layers can be compared at sight.
    std::string biosDate;
    std::string dosDate;
    // Lets one EXPECT_EQ compare all three layers, so a failure shows the full reading and not
    // just the first field that differs.
    friend bool operator==(const LayerReading&, const LayerReading&) = default;
};

// GoogleTest finds this through the namespace of the type and uses it in failure messages; without
// it the message would show the raw bytes of the struct.
void PrintTo(const LayerReading& reading, std::ostream* out) {
    char century[8];
    std::snprintf(century, sizeof century, "%02Xh", reading.cmosCentury);
    *out << "CMOS 32h " << century << ", BIOS " << reading.biosDate << ", DOS " << reading.dosDate;
}

LayerReading ReadLayers(Machine& machine) {
    platform::Pc& pc = machine.pc();
    LayerReading reading;
    // The index port chooses the register that the data port then gives, so the write has to come
    // first.
    pc.ports.Out(platform::kCmosIndexPort, kCenturyRegister);
    reading.cmosCentury = pc.ports.In(platform::kCmosDataPort);

    const Registers bios =
        CallInterrupt(machine, platform::kBiosClockInterrupt, MakeWord(kBiosReadRtcDate, 0));
    char text[16];
    // The BIOS answers in BCD, with the century in CH, the year in CL, the month in DH and the day
    // in DL. Printing the bytes as hex gives the decimal digits unchanged: CX 2000h and DX 0312h
    // read "2000-03-12".
    std::snprintf(text, sizeof text, "%02X%02X-%02X-%02X", HighByte(bios.cx), LowByte(bios.cx),
                  HighByte(bios.dx), LowByte(bios.dx));
    reading.biosDate = text;

    const Registers dos = CallInterrupt(machine, platform::kDosInterrupt, MakeWord(kDosGetDate, 0));
    // DOS answers in binary, so here the values are printed as decimal numbers: CX 07D0h is 2000.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{dos.cx}, unsigned{HighByte(dos.dx)},
                  unsigned{LowByte(dos.dx)});
    reading.dosDate = text;
    return reading;
}

// The five events, each on a machine of its own.
enum class ClockEvent { biosSetDate, dosSetDate, midnight, leapDay, restartAfterMidnight };

// Names the event in the trace of a failed expectation, since the loop over the events runs inside
// one test.
const char* EventName(ClockEvent event) {
    switch (event) {
        case ClockEvent::biosSetDate:
            return "BIOS set date 2000-03-12";
        case ClockEvent::dosSetDate:
            return "DOS set date 2000-03-12";
        case ClockEvent::midnight:
            return "midnight of 1999-12-31";
        case ClockEvent::leapDay:
            return "midnight of 2000-02-28";
        case ClockEvent::restartAfterMidnight:
            return "restart after the midnight of 1999-12-31";
    }
    return "?";
}

// Returns nothing because ASSERT_TRUE needs that. A failed assertion leaves only this function;
// the caller still goes on to compare the layers.
void BringAbout(Machine& machine, ClockEvent event) {
    switch (event) {
        case ClockEvent::biosSetDate:
            // The BIOS takes BCD, so the century and year go in as two bytes of digits and 0x03,
            // 0x12 is March 12.
            CallInterrupt(machine, platform::kBiosClockInterrupt, MakeWord(kBiosSetRtcDate, 0),
                          MakeWord(kBcdCentury20, 0x00), MakeWord(0x03, 0x12));
            return;
        case ClockEvent::dosSetDate:
            SetDosDate(machine, 2000, 3, 12);
            return;
        case ClockEvent::midnight:
        case ClockEvent::restartAfterMidnight:
            // Both midnight events share these steps. Ten seconds from 23:59:55 lead to 00:00:05
            // of the next day, well clear of the midnight itself.
            SetDosDate(machine, 1999, 12, 31);
            SetDosTime(machine, 23, 59, 55);
            machine.clock().LetPass(std::chrono::seconds(10));
            if (event == ClockEvent::restartAfterMidnight) {
                // The restart comes after midnight, so the POST finds the year already gone from
                // 99 to 00. One boot is allowed, and it must end at the prompt without a further
                // restart.
                const auto booted = machine.Boot(1);
                ASSERT_TRUE(booted.ok()) << booted.error().text();
                EXPECT_EQ(booted.value().kind, MachineOutcome::Kind::prompt);
                EXPECT_EQ(booted.value().boots, 1);
            }
            return;
        case ClockEvent::leapDay:
            // 2000 is divisible by 400 and so has a February 29, unlike 1900. The expected dates
            // show whether each layer takes that day or goes on to March.
            SetDosDate(machine, 2000, 2, 28);
            SetDosTime(machine, 23, 59, 55);
            machine.clock().LetPass(std::chrono::seconds(10));
            return;
    }
}

// One row of the table, with the reading expected after each event. The rows below fill the
// members by position, so moving a member would silently give its expectation to another event.
struct ProfileCase {
    const char* profile;
    LayerReading biosSetDate;
    LayerReading dosSetDate;
    LayerReading midnight;
    LayerReading leapDay;
    LayerReading restartAfterMidnight;

    // The returned reference points into the row, which must outlive it.
    const LayerReading& After(ClockEvent event) const {
        switch (event) {
            case ClockEvent::biosSetDate:
                return biosSetDate;
            case ClockEvent::dosSetDate:
                return dosSetDate;
            case ClockEvent::midnight:
                return midnight;
            case ClockEvent::leapDay:
                return leapDay;
            // Leaves the switch for the return below, so that the function returns a value on
            // every path.
            case ClockEvent::restartAfterMidnight:
                break;
        }
        return restartAfterMidnight;
    }
};

// Keeps the parameter in test listings and failure messages down to the profile's name.
void PrintTo(const ProfileCase& row, std::ostream* out) {
    *out << row.profile;
}

// The machines start on 1999-03-12. A BIOS set date leaves DOS's own day
// count alone; a DOS set date writes the chip with the century that its day
// count gives. DOS counts the midnight itself unless a resident program
// takes the BIOS midnight count first. At a restart DOS takes the BIOS date
// after the POST's century rule, and starts on 1980-01-04 when it cannot take
// it (century 19 with a year below 80).
const ProfileCase kProfileCases[] = {
    {"carries-century",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     // the chip loads century 20 as its year goes from 99 to 00
     {0x20, "2000-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     {0x20, "2000-01-01", "2000-01-01"}},
    {"repairs-on-restart",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     // the POST writes century 20 for century 19 with year 00
     {0x20, "2000-01-01", "2000-01-01"}},
    {"reports-2000",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     // the BIOS corrects the century it reports, the chip keeps 19
     {0x19, "2000-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     {0x20, "2000-01-01", "2000-01-01"}},
    {"no-century-logic",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     // 1900 stays; DOS cannot take it
     {0x19, "1900-01-01", "1980-01-04"}},
    {"clamps-year",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     // the POST turns year 00 into 94 and keeps century 19
     {0x19, "1994-01-01", "1994-01-01"}},
    {"cached-century",
     // the century goes to the BIOS's copy only; 32h keeps 19
     {0x19, "2000-03-12", "1999-03-12"},
     {0x19, "2000-03-12", "2000-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     {0x19, "2000-02-29", "2000-02-29"},
     // the POST computes the copy from year 00: century 20
     {0x19, "2000-01-01", "2000-01-01"}},
    {"flag-thief",
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     // DOS never sees the midnight
     {0x19, "1900-01-01", "1999-12-31"},
     {0x20, "2000-02-29", "2000-02-28"},
     {0x20, "2000-01-01", "2000-01-01"}},
    {"dos-rejects-2000",
     {0x20, "2000-03-12", "1999-03-12"},
     // DOS refuses 2000: nothing changes
     {0x19, "1999-03-12", "1999-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     // DOS refuses 2000-02-28; setting the time writes DOS's own date
     // 1999-03-12 into the chip, which goes on to the 13th at midnight
     {0x19, "1999-03-13", "1999-03-13"},
     {0x20, "2000-01-01", "2000-01-01"}},
    // The ROM profiles: INT 1Ah is the ROM's own handler on the core (these
    // rows run only where the ROM's package is installed).
    {"seabios",
     // its 05h sets its RAM copy of the century and never writes 32h
     {0x19, "2000-03-12", "1999-03-12"},
     {0x19, "2000-03-12", "2000-03-12"},
     // the chip carries the century; its 04h answers the copy, still 19
     {0x20, "1900-01-01", "2000-01-01"},
     {0x19, "2000-02-29", "2000-02-29"},
     // the POST takes the copy from 32h again: 20
     {0x20, "2000-01-01", "2000-01-01"}},
    {"bochs-bios",
     // its 05h writes 32h and its 04h reads it
     {0x20, "2000-03-12", "1999-03-12"},
     {0x20, "2000-03-12", "2000-03-12"},
     {0x19, "1900-01-01", "2000-01-01"},
     {0x20, "2000-02-29", "2000-02-29"},
     // no century rule at the POST: 1900 stays; DOS cannot take it
     {0x19, "1900-01-01", "1980-01-04"}},
};

// Holds no set-up of its own; it only carries the row, since each event needs a new machine within
// the test.
class ProfileClockTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileClockTest, LayersReadAsTheProfileSays) {
    const ProfileCase& row = GetParam();
    const auto profile = ProfileByName(row.profile);
    ASSERT_TRUE(profile.has_value());
    if (!profile->biosRom.empty() && !std::filesystem::exists(profile->biosRom)) {
        GTEST_SKIP() << profile->biosRom << " is not installed";
    }
    for (const ClockEvent event :
         {ClockEvent::biosSetDate, ClockEvent::dosSetDate, ClockEvent::midnight,
          ClockEvent::leapDay, ClockEvent::restartAfterMidnight}) {
        SCOPED_TRACE(EventName(event));
        TemporaryFolder scratch("horvil-machine");
        auto machine = MakeAndOpen(scratch.path() / "pc", row.profile);
        ASSERT_NE(machine, nullptr);
        BringAbout(*machine, event);
        EXPECT_EQ(ReadLayers(*machine), row.After(event));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ProfileClockTest, ::testing::ValuesIn(kProfileCases),
                         [](const ::testing::TestParamInfo<ProfileCase>& param) {
                             // GoogleTest allows no hyphen in the name of a parameterized test, so
                             // "dos-rejects-2000" becomes "dos_rejects_2000". The names must still
                             // differ from each other after this change.
                             std::string name = param.param.profile;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Compares the names in order, so a new profile needs a row in kProfileCases at the same place as
// in NamedProfiles.
TEST(ProfileClockTest, TableCoversEveryProfile) {
    std::vector<std::string> listed;
    for (const auto& named : NamedProfiles()) {
        listed.emplace_back(named.name);
    }
    std::vector<std::string> tabled;
    for (const auto& row : kProfileCases) {
        tabled.emplace_back(row.profile);
    }
    EXPECT_EQ(tabled, listed);
}

// ---- The machine's state across Save and Open ----

ChipClock ChipClockNow(Machine& machine) {
    // Asks the chip directly, without ports or BIOS, for its time at this very moment of the
    // machine's clock.
    return ReadChipClock(machine.chip(), machine.clock().Now());
}

// Opens what is already in the directory and creates nothing, so all that a test sees afterwards
// was read from there.
std::unique_ptr<Machine> Reopen(const fs::path& directory) {
    auto opened = Machine::Open(directory, TimeBaseKind::virtualTime);
    if (!opened) {
        ADD_FAILURE() << opened.error().text();
        return nullptr;
    }
    return std::move(opened).value();
}

// Opening a saved machine costs it a warm boot of three seconds on virtual time. The chip must
// have run on by just that, neither standing still meanwhile nor starting its second afresh.
TEST(MachineStateTest, ChipRunsOnByAWarmBootBetweenTwoOpens) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    auto machine = MakeAndOpen(directory, "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    // Half a second into the chip's second, so the phase shows too.
    machine->clock().LetPass(machine->chip().NextUpdate() - machine->clock().Now() +
                             std::chrono::milliseconds(500));
    const ChipClock before = ChipClockNow(*machine);
    // The time since the chip last changed its second, here about half a second. It would be lost
    // if only whole seconds were saved.
    const MachineTime phase = machine->clock().Now() - machine->chip().State().lastUpdate;
    ASSERT_TRUE(machine->Save().ok());
    machine.reset();

    machine = Reopen(directory);
    ASSERT_NE(machine, nullptr);
    ChipClock expected = before;
    // A binary addition to a BCD byte is right only while the low digit stays below 10: 21h + 3 is
    // 24h, but 28h + 3 would be 2Bh. The two assertions below stop the test when the start time no
    // longer suits this shortcut.
    expected.seconds = static_cast<std::uint8_t>(before.seconds + 3);
    ASSERT_LT(NumberOfBcd(before.seconds), 56) << "the test needs no minute carry";
    ASSERT_TRUE(IsBcd(expected.seconds));
    EXPECT_EQ(ChipClockNow(*machine), expected);
    EXPECT_EQ(machine->clock().Now() - machine->chip().State().lastUpdate, phase);
}

// A wait for the machine's clocks ends at the first moment one of them can
// move on: the BIOS's tick, the chip's next change, or a program tick due
// sooner; a program tick overdue (its handler is running) is passed over.
TEST(MachineClockChangeTest, TheNextChangeIsTheEarliestOfTheBiosTheChipAndTheProgramTick) {
    TemporaryFolder scratch("horvil-machine");
    auto machine = MakeAndOpen(scratch.path() / "pc", "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    const MachineTime now = machine->clock().Now();
    const MachineTime parts =
        std::min(machine->biosData().NextTickAfter(now), machine->chip().NextChangeAfter(now));
    ASSERT_GT(parts, now);
    EXPECT_EQ(machine->NextClockChange(), parts);

    platform::TickDelivery& ticks = machine->gate().ticks();
    const std::chrono::microseconds elapsed = machine->gate().realTime().Elapsed();
    ticks.Register([] {}, elapsed - std::chrono::seconds(1) + std::chrono::microseconds(10));
    EXPECT_EQ(machine->NextClockChange(), now + std::chrono::microseconds(10));
    ticks.Register([] {}, elapsed - std::chrono::seconds(5));
    EXPECT_EQ(machine->NextClockChange(), parts);
}

TEST(MachineStateTest, ThePeriodicFlagsTimeIsKeptAndAnOlderFileStillLoads) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    ASSERT_NE(MakeAndOpen(directory, "repairs-on-restart"), nullptr);
    const fs::path path = directory / "machine.toml";
    auto read = ReadMachineFile(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    MachineFile file = read.value();
    file.state.machineTime = MachineTime(10'000'000);
    file.state.chip.lastUpdate = MachineTime(7'000'000);
    file.state.chip.periodicCheckedAt = MachineTime(7'654'321);
    ASSERT_TRUE(WriteMachineFile(path, file).ok());
    read = ReadMachineFile(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read.value().state.chip, file.state.chip);

    // A file written before the key existed: the flag counts from the last update.
    std::string text = MachineFileText(file);
    const std::size_t key = text.find("cmosPeriodicCheckedAt");
    ASSERT_NE(key, std::string::npos);
    text.erase(key, text.find('\n', key) + 1 - key);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    read = ReadMachineFile(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read.value().state.chip.periodicCheckedAt, MachineTime(7'000'000));
    EXPECT_EQ(read.value().state.chip.registers, file.state.chip.registers);
}

// The failure must reach the caller of Save as a text that names the step and the file, and must
// also keep Boot from starting any program.
TEST(MachineStateTest, AStateThatCannotBeSavedStopsTheMachineWithTheFailure) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    auto machine = MakeAndOpen(directory, "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    // A folder where machine.toml was: no new file can be renamed into place.
    fs::remove(directory / "machine.toml");
    // The file has to be gone before this, as create_directories cannot make a folder where a
    // regular file stands.
    fs::create_directories(directory / "machine.toml" / "in the way");

    const platform::TextStatus saved = machine->Save();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().text().find("cannot rename into place"), std::string::npos)
        << saved.error().text();
    EXPECT_NE(saved.error().text().find("machine.toml"), std::string::npos);

    int starts = 0;
    // Counts the programs started. The count must stay at 0, because Boot has to save the state
    // before it lets the batch run.
    machine->SetProgramRunner([&starts](platform::Pc&) {
        ++starts;
        return 0;
    });
    const auto booted = machine->Boot(2);
    ASSERT_FALSE(booted.ok());
    // Boot passes on the failure of the save word for word.
    EXPECT_EQ(booted.error().text(), saved.error().text());
    EXPECT_EQ(starts, 0) << "the machine went on without its state";
    // Destroying the machine saves once more, so this has to come before the folder is searched
    // for leftovers.
    machine.reset();
    // Nothing of the failed saves is left beside the machine file.
    for (const auto& entry : fs::directory_iterator(directory)) {
        // The temporary file of a save has a name that begins with a dot and the name of the
        // machine file.
        EXPECT_FALSE(entry.path().filename().string().starts_with(".machine.toml")) << entry.path();
    }
}

TEST(MachineStateTest, MidnightPendingAtSaveReachesDosAfterOpen) {
    // Saved two seconds before midnight: the chip, the BIOS tick count and
    // midnight count and DOS's day count all come back, so DOS counts the
    // midnight that falls during the warm boot.
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    auto machine = MakeAndOpen(directory, "no-century-logic");
    ASSERT_NE(machine, nullptr);
    SetDosDate(*machine, 1999, 12, 31);
    SetDosTime(*machine, 23, 59, 58);
    // Refers into this machine and is no longer valid after the reset below, so the checks at the
    // end ask the reopened machine for its own.
    platform::Pc& pc = machine->pc();
    constexpr std::uint8_t kCmosRamByte = 0x40;
    // A byte of the chip outside the clock. Finding 5Ah there after the reopening shows that the
    // registers are saved as a whole and not just the date and time.
    pc.ports.Out(platform::kCmosIndexPort, kCmosRamByte);
    pc.ports.Out(platform::kCmosDataPort, 0x5A);
    // There is no call of Save here: destroying the machine is what writes the state that Reopen
    // finds.
    machine.reset();

    machine = Reopen(directory);
    ASSERT_NE(machine, nullptr);
    // With no century logic the chip goes from 1999 to 1900, while DOS counts one day on to
    // 2000-01-01. In the table this profile restarts after the midnight and DOS falls back to
    // 1980-01-04; here the midnight comes during the boot, so DOS keeps its own count.
    EXPECT_EQ(ReadLayers(*machine), (LayerReading{0x19, "1900-01-01", "2000-01-01"}));
    const Registers time =
        CallInterrupt(*machine, platform::kDosInterrupt, MakeWord(kDosGetTime, 0));
    EXPECT_EQ(HighByte(time.cx), 0);
    EXPECT_EQ(LowByte(time.cx), 0);
    // Two seconds before midnight and a boot of three seconds make 00:00:01; the limit leaves one
    // second of room.
    EXPECT_LE(HighByte(time.dx), 2);
    // The register has to be chosen again, since ReadLayers left the index on the century.
    machine->pc().ports.Out(platform::kCmosIndexPort, kCmosRamByte);
    EXPECT_EQ(machine->pc().ports.In(platform::kCmosDataPort), 0x5A);
}

// A file left by a run killed while it wrote it: an hour old.
void PlantLeftover(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "left behind";
    const auto hourAgo = fs::last_write_time(path) - std::chrono::hours(1);
    fs::last_write_time(path, hourAgo);
}

TEST(MachineStateTest, EveryStartRemovesWhatAKilledRunLeftAndNothingElse) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    ASSERT_NE(MakeAndOpen(directory, "repairs-on-restart"), nullptr);
    const fs::path network = scratch.path() / "network";
    auto read = ReadMachineFile(directory / "machine.toml");
    ASSERT_TRUE(read.ok()) << read.error().text();
    MachineFile file = read.value();
    file.settings.drives['N'] = DriveSetting{network, false, true};
    ASSERT_TRUE(WriteMachineFile(directory / "machine.toml", file).ok());
    const std::vector<fs::path> leftovers = {
        directory / ".machine.toml.horvil-Ab3dE9.tmp",
        directory / "drives" / "C" / ".AUTOEXEC.BAT.horvil-000000.tmp",
        directory / "drives" / "C" / "Y2K" / ".horvil-4242-3-123456.tmp",
        directory / "drives" / "A" / ".horvil-4242-4-1.tmp",
        network / "RESULTS" / ".horvil-77-1-99.tmp",
    };
    const std::vector<fs::path> kept = {
        directory / ".machine.toml.backup",
        directory / ".machine.toml.Ab3dE9",
        directory / "drives" / ".horvil-4242-5-1.tmp",  // no drive's folder
        network / "RESULTS" / ".horvil-77-1-99.tmp.old",
    };
    for (const fs::path& path : leftovers) {
        PlantLeftover(path);
    }
    for (const fs::path& path : kept) {
        PlantLeftover(path);
    }
    ASSERT_NE(Reopen(directory), nullptr);
    for (const fs::path& path : leftovers) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const fs::path& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

// ---- Program starts and restarts ----

// The restart program: MOV AX,0040h; MOV DS,AX; MOV AX,1234h; MOV [0072h],AX;
// JMP FAR FFFF:0000.
constexpr std::string_view kRestartProgram{
    "\xB8\x40\x00\x8E\xD8\xB8\x34\x12\xA3\x72\x00\xEA\x00\x00\xFF\xFF", 16};

// Writes a file through the machine's own DOS file calls, as the program would. False means that
// opening, writing or closing failed.
bool WriteDosFile(platform::Files& files, std::string_view path, std::string_view bytes) {
    auto handle = files.Open(path, platform::OpenMode::output);
    if (!handle) {
        return false;
    }
    const bool written = files.Write(handle.value(), bytes).ok();
    // Close stands first in the condition so that it runs even after a failed write; the other way
    // round the handle would stay open.
    return files.Close(handle.value()).ok() && written;
}

// What one start of the program found. The values are copied during the start, because the restart
// that follows changes the memory and the environment.
struct ProgramStartSeen {
    std::string commandTail;
    std::uint8_t warmStartFlagLow = 0;
    std::uint8_t warmStartFlagHigh = 0;
    // The optional tells a variable that is not set from one that is set to nothing.
    std::optional<std::string> addedVariable;
    MachineTime began{0};
};

// Follows the whole way of a restart: the first start writes AUTOEXEC.BAT and a small restart
// program and runs the latter, the machine boots, and the batch starts the program a second time
// with other arguments.
TEST(MachineRestartTest, RestartProgramBootsIntoTheBatchThatStartsTheProgramAgain) {
    TemporaryFolder scratch("horvil-machine");
    auto machine = MakeAndOpen(scratch.path() / "pc", "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    std::vector<ProgramStartSeen> starts;
    Machine& running = *machine;
    machine->SetProgramRunner([&starts, &running](platform::Pc& pc) {
        ProgramStartSeen seen;
        seen.began = running.clock().Now();
        seen.commandTail = pc.environment.CommandTail();
        seen.addedVariable = pc.environment.Get("HORVIL_TRIAL");
        seen.warmStartFlagLow = pc.memory.ReadByte(platform::kWarmStartFlagAddress);
        // The flag is a word, so its high byte lies at the next offset. Both are read, since
        // either one left over would show that the POST had not cleared it.
        seen.warmStartFlagHigh = pc.memory.ReadByte(
            {platform::kWarmStartFlagAddress.segment,
             static_cast<std::uint16_t>(platform::kWarmStartFlagAddress.offset + 1)});
        // Stored before the restart, because control does not come back to this function after it.
        // The size then also tells the first start from the second.
        starts.push_back(seen);
        if (starts.size() == 1) {
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\AUTOEXEC.BAT",
                                     "@echo off\r\nC:\r\ncd \\Y2K\r\nHorvil.exe /R AFTER\r\n"));
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\~Y2KBoot.Com", kRestartProgram));
            // The jump at the end of this program restarts the machine, so the call must not
            // return; the failure below is there to catch it if it does.
            pc.commands.Run("C:\\~Y2KBoot.Com");
            ADD_FAILURE() << "the restart program came back";
            return 1;
        }
        return 0;
    });

    // Starts as a user does at the prompt: the current folder, the command line, one extra
    // variable for this start, and a limit of eight boots that a working restart does not come
    // near.
    const auto followed =
        machine->RunFromPrompt("C:\\Y2K", "Horvil.exe /C", {{"HORVIL_TRIAL", "1"}}, 8);
    ASSERT_TRUE(followed.ok()) << followed.error().text();
    const MachineOutcome& outcome = followed.value();

    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(starts.size(), 2u);
    // The command tail keeps the blank that parts it from the program's name, as DOS hands it
    // over.
    EXPECT_EQ(starts[0].commandTail, " /C");
    EXPECT_EQ(starts[1].commandTail, " /R AFTER");
    // The first start's own variable; after the boot the machine's own
    // environment again.
    EXPECT_EQ(starts[0].addedVariable, "1");
    EXPECT_EQ(starts[1].addedVariable, std::nullopt);
    // A warm boot takes its time on virtual time.
    EXPECT_GE(starts[1].began - starts[0].began, kVirtualBootTime);
    // The restart program set the warm-start flag; the POST cleared it.
    EXPECT_EQ(starts[1].warmStartFlagLow, 0);
    EXPECT_EQ(starts[1].warmStartFlagHigh, 0);
    EXPECT_EQ(outcome.kind, MachineOutcome::Kind::prompt);
    // The first start from the prompt is not a boot, so two starts make one boot.
    EXPECT_EQ(outcome.boots, 1);
    EXPECT_EQ(outcome.exitCode, 0);
    // The batch changed to C:\Y2K before the start and the machine stays there.
    auto& commands = dynamic_cast<SimCommandInterpreter&>(machine->pc().commands);
    EXPECT_EQ(commands.PromptText(), "C:\\Y2K>");
}

// A restart that ends the run carries the run's exit status: it stands when
// the machine boots to its own DOS prompt, and a program start after the
// restart ends with its own.
TEST(MachineRestartTest, TheStatusARestartCarriesStandsUntilALaterStartEnds) {
    struct Case {
        const char* name;
        const char* autoexec;
        int expected;
        int starts;
    };
    const Case cases[] = {
        {"the machine's own prompt", "@echo off\r\nRem the machine's own\r\n", 1, 1},
        {"the program started again", "@echo off\r\nC:\\Y2K\\Horvil.exe /AGAIN\r\n", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder scratch("horvil-machine");
        auto machine = MakeAndOpen(scratch.path() / "pc", "repairs-on-restart");
        ASSERT_NE(machine, nullptr);
        int starts = 0;
        machine->SetProgramRunner([&](platform::Pc& pc) -> int {
            if (++starts > 1) {
                return 0;
            }
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\AUTOEXEC.BAT", c.autoexec));
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\~Y2KBoot.Com", kRestartProgram));
            try {
                pc.commands.Run("C:\\~Y2KBoot.Com");
            } catch (platform::MachineRestart& restart) {
                restart.exitCode = 1;  // as the run's own end adds it
                throw;
            }
            ADD_FAILURE() << "the restart program came back";
            return 2;
        });
        const auto followed = machine->RunFromPrompt("C:\\Y2K", "Horvil.exe /C", {}, 8);
        ASSERT_TRUE(followed.ok()) << followed.error().text();
        EXPECT_EQ(followed.value().kind, MachineOutcome::Kind::prompt);
        EXPECT_EQ(followed.value().boots, 1);
        EXPECT_EQ(followed.value().exitCode, c.expected);
        EXPECT_EQ(starts, c.starts);
    }
}

// Puts a diskette with its own AUTOEXEC.BAT into A: and expects the machine to boot from there,
// with A: as the current drive.
TEST(MachineRestartTest, BootsFromADisketteInDriveA) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    // The machine lives only within this statement. It has to be gone before machine.toml is
    // edited, because its saving on destruction would overwrite the edit.
    ASSERT_NE(MakeAndOpen(directory, "repairs-on-restart"), nullptr);
    auto read = ReadMachineFile(directory / "machine.toml");
    ASSERT_TRUE(read.ok()) << read.error().text();
    MachineFile file = read.value();
    // Only the diskette is put in; all other settings go back into the file as they were read.
    file.settings.drives['A'].inserted = true;
    ASSERT_TRUE(WriteMachineFile(directory / "machine.toml", file).ok());
    fs::copy_file(directory / "drives" / "C" / "Y2K" / "Horvil.exe",
                  directory / "drives" / "A" / "HORVIL.EXE");
    // The stream is a temporary and is closed at the end of the statement, so the batch is on disk
    // before the machine opens. Binary mode keeps the CR LF pairs as written.
    std::ofstream(directory / "drives" / "A" / "AUTOEXEC.BAT", std::ios::binary)
        << "@echo off\r\nHORVIL /A\r\n";

    auto machine = Reopen(directory);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->BootDrive(), 'A');
    std::vector<std::string> tails;
    machine->SetProgramRunner([&tails](platform::Pc& pc) {
        tails.push_back(pc.environment.CommandTail());
        const Registers drive = pc.interrupts.Call(platform::kDosInterrupt,
                                                   Registers{.ax = MakeWord(kDosCurrentDrive, 0)});
        // DOS counts drives from 0 here: A: is 0 and C: would be 2.
        EXPECT_EQ(LowByte(drive.ax), 0) << "the current drive is A:";
        return 0;
    });
    const auto booted = machine->Boot(2);
    ASSERT_TRUE(booted.ok()) << booted.error().text();
    EXPECT_EQ(booted.value().kind, MachineOutcome::Kind::prompt);
    // One entry means that the batch on A: ran once and that nothing on C: started the program as
    // well.
    EXPECT_EQ(tails, std::vector<std::string>{" /A"});
}

// A machine that restarts at every start must come to an end through the limit, and that end is an
// outcome of its own and not an error.
TEST(MachineRestartTest, StartLimitStopsAMachineThatRestartsForever) {
    TemporaryFolder scratch("horvil-machine");
    auto machine = MakeAndOpen(scratch.path() / "pc", "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    int calls = 0;
    machine->SetProgramRunner([&calls](platform::Pc& pc) -> int {
        ++calls;
        if (calls == 1) {
            // Once is enough: the file stays on drive C, so every later boot starts the program
            // from it.
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\AUTOEXEC.BAT", "C:\\Y2K\\Horvil.exe\r\n"));
        }
        // Restarts the machine straight from the program, with no restart program in between.
        throw platform::MachineRestart{};
    });

    const auto followed = machine->RunFromPrompt("C:\\Y2K", "Horvil.exe", {}, 3);
    ASSERT_TRUE(followed.ok()) << followed.error().text();
    const MachineOutcome& outcome = followed.value();

    EXPECT_EQ(outcome.kind, MachineOutcome::Kind::bootLimit);
    EXPECT_EQ(outcome.boots, 3);
    EXPECT_EQ(calls, 4);  // the first start and one after each of the three boots
    const std::string message = Machine::BootLimitMessage(3);
    // The message must give both the number reached and the option that raises it.
    EXPECT_NE(message.find("3 machine starts"), std::string::npos) << message;
    EXPECT_NE(message.find("--max-boots"), std::string::npos) << message;
}

// ---- The printer LPT1 ----

TEST(MachinePrinterTest, FilePrinterAppendsLinesWithCrLfAcrossOpens) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    auto machine = MakeAndOpen(directory, "repairs-on-restart");
    ASSERT_NE(machine, nullptr);
    platform::Printer& printer = machine->pc().printer;
    ASSERT_TRUE(printer.Open());
    // SendLine ends the text with CR LF and Send adds nothing. The bytes C4h must arrive
    // unchanged, not turned into another character set.
    EXPECT_TRUE(printer.SendLine("FIRST \xC4\xC4"));
    EXPECT_TRUE(printer.Send("\x0C"));
    EXPECT_TRUE(printer.Close());
    machine.reset();

    machine = Reopen(directory);
    ASSERT_NE(machine, nullptr);
    // Asks the new machine for its printer, since the reference above belonged to the one that was
    // destroyed.
    ASSERT_TRUE(machine->pc().printer.Open());
    EXPECT_TRUE(machine->pc().printer.SendLine("SECOND"));
    EXPECT_TRUE(machine->pc().printer.Close());

    // Binary mode, so that the CR LF pairs can be compared byte for byte.
    std::ifstream in(directory / "lpt1.txt", std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    // The form feed stands alone between the two lines. Its escape ends at the S, which is not a
    // hex digit.
    EXPECT_EQ(printed, "FIRST \xC4\xC4\r\n\x0CSECOND\r\n");
}

TEST(MachinePrinterTest, NoPrinterFailsEveryCall) {
    TemporaryFolder scratch("horvil-machine");
    const fs::path directory = scratch.path() / "pc";
    // As in the diskette test, this machine must be gone before its file is changed.
    ASSERT_NE(MakeAndOpen(directory, "repairs-on-restart"), nullptr);
    auto read = ReadMachineFile(directory / "machine.toml");
    ASSERT_TRUE(read.ok()) << read.error().text();
    MachineFile file = read.value();
    file.settings.printer = PrinterSetting{PrinterSetting::Kind::none, {}};
    ASSERT_TRUE(WriteMachineFile(directory / "machine.toml", file).ok());

    auto machine = Reopen(directory);
    ASSERT_NE(machine, nullptr);
    platform::Printer& printer = machine->pc().printer;
    // Each call is tried even though Open has failed, because a program may go on printing without
    // heeding the first answer.
    EXPECT_FALSE(printer.Open());
    EXPECT_FALSE(printer.SendLine("LINE"));
    EXPECT_FALSE(printer.Send("\x0C"));
    EXPECT_FALSE(printer.Close());
    // With the printer set to none, the failed calls must not leave even an empty file.
    EXPECT_FALSE(fs::exists(directory / "lpt1.txt"));
}

}  // namespace
}  // namespace horvil::sim
