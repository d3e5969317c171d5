// Machines whose INT 1Ah is a BIOS ROM image's own handler: the small test
// images assembled at build time, and the packaged ROMs where installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/sim/bios/bios_clock_services.h"
#include "platform/sim/chip/rtc_registers.h"
#include "platform/sim/machine/machine.h"
#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using platform::HighByte;
using platform::LowByte;
using platform::MakeWord;
using platform::Registers;
using test_support::TemporaryFolder;

// The fields are BCD: 1999-12-31, 23:59:50, day of the week 6. A new machine stands ten seconds
// before the turn of the century, so a test that expects 1999 must read the date before ten
// machine seconds have gone by.
constexpr ChipClock kMadeAt{0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x50, 6};

fs::path TestRom(const char* name) {
    return fs::path(HORVIL_TEST_ROM_DIR) / name;
}

// An unset variable gives an empty path, because building a path from the null pointer that getenv
// returns would be undefined.
fs::path DistFolder() {
    const char* folder = std::getenv("HORVIL_DIST_DIR");
    return folder ? fs::path(folder) : fs::path();
}

// Only creates the machine's folder and hands back the status, so a test can look at a refused
// creation. An empty rom leaves the choice of image to the profile.
platform::TextStatus Make(const fs::path& directory, const std::string& profile,
                          const fs::path& rom) {
    NewMachine made;
    made.profile = profile;
    made.clock = kMadeAt;
    made.distFolder = DistFolder();
    made.biosRom = rom;
    return CreateMachine(directory, made);
}

// A failure of either step is recorded with its text and answered with nullptr. ADD_FAILURE does
// not stop the test, so each caller must assert on the pointer before using it. The machine runs
// on virtual time, which makes its clock readings repeatable.
std::unique_ptr<Machine> MakeAndOpen(const fs::path& directory, const std::string& profile,
                                     const fs::path& rom = {}) {
    if (const auto made = Make(directory, profile, rom); !made) {
        ADD_FAILURE() << made.error().text();
        return nullptr;
    }
    auto opened = Machine::Open(directory, TimeBaseKind::virtualTime);
    if (!opened) {
        ADD_FAILURE() << opened.error().text();
        return nullptr;
    }
    return std::move(opened).value();
}

// The service number goes into AH with AL zero, so service 04h enters as AX 0400h. Carry goes in
// set: a test that finds it clear afterwards knows that the handler cleared it and did not just
// leave the flags alone.
Registers Bios(Machine& machine, std::uint8_t service, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Registers in;
    in.ax = MakeWord(service, 0);
    in.cx = cx;
    in.dx = dx;
    in.flags = platform::kCarryFlag;
    return machine.pc().interrupts.Call(platform::kBiosClockInterrupt, in);
}

// Reads a chip register past the BIOS, as the reference for what the handler answers. The index
// must be written first, since the data port shows the register selected last.
std::uint8_t Cmos(Machine& machine, std::uint8_t index) {
    machine.pc().ports.Out(platform::kCmosIndexPort, index);
    return machine.pc().ports.In(platform::kCmosDataPort);
}

// A file that cannot be opened reads as an empty string.
std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RomMachine, TheHandlerRunsWithItsVariablesAndTheCopyFollowsThePost) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", "carries-century", TestRom("private.rom"));
    ASSERT_NE(machine, nullptr);
    // without its stack pointer the image halts: it is set, and its 04h
    // answers the copy the clock set
    Registers date = Bios(*machine, kBiosReadRtcDate);
    EXPECT_EQ(date.flags & platform::kCarryFlag, 0);
    // CX holds century and year, DX month and day, all in BCD, so these two values are the date of
    // kMadeAt.
    EXPECT_EQ(date.cx, 0x1999);
    EXPECT_EQ(date.dx, 0x1231);
    // its 05h sets only the copy
    Bios(*machine, kBiosSetRtcDate, 0x2000, 0x0101);
    // The handler now answers century 20 from its copy, while the chip's own century register
    // still holds 19. The two differ only because this image's set call leaves the chip alone.
    EXPECT_EQ(HighByte(Bios(*machine, kBiosReadRtcDate).cx), 0x20);
    EXPECT_EQ(Cmos(*machine, kCenturyRegister), 0x19);
    EXPECT_EQ(machine->biosData().CenturyCopy(), 0x20);
    // a machine start takes the copy from 32h again
    ASSERT_TRUE(machine->Boot(1).ok());
    EXPECT_EQ(HighByte(Bios(*machine, kBiosReadRtcDate).cx), 0x19);
    // the time comes from the chip through its ports
    const Registers time = Bios(*machine, kBiosReadRtcTime);
    EXPECT_EQ(HighByte(time.cx), Cmos(*machine, 0x04));
    EXPECT_EQ(LowByte(time.cx), Cmos(*machine, 0x02));
}

TEST(RomMachine, TheImageIsReadOnlyAtTheTopOfTheFirstMegabyte) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", "carries-century", TestRom("caller.rom"));
    ASSERT_NE(machine, nullptr);
    platform::Memory& memory = machine->pc().memory;
    // F000:FE6E is linear FFE6Eh, the traditional entry point of INT 1Ah in a PC BIOS. The byte
    // there must come from the image and survive a write, which is dropped without an error.
    const platform::FarAddress entry{0xF000, 0xFE6E};
    EXPECT_EQ(memory.ReadByte(entry), 0x80);
    memory.WriteByte(entry, 0x12);
    EXPECT_EQ(memory.ReadByte(entry), 0x80);
    // the reset vector's far jump is the image's own
    EXPECT_EQ(memory.ReadByte({0xF000, 0xFFF0}), 0xEA);
    // RAM below it is RAM
    memory.WriteByte({0xE000, 0xFFF0}, 0x34);
    EXPECT_EQ(memory.ReadByte({0xE000, 0xFFF0}), 0x34);
    const Registers date = Bios(*machine, kBiosReadRtcDate);
    EXPECT_EQ(date.cx, 0x1999);
}

// Three ways for a handler to fail all reach the caller as BiosRomFailure. Its text must hold the
// path of the image as well as the cause.
TEST(RomMachine, AHandlerThatFailsNamesTheRomAndTheAddress) {
    struct Case {
        const char* rom;
        const char* says;
    };
    // The texts carry worked addresses: F000:1234 is linear F1234h, and the divide error lies two
    // bytes past the entry at FE6E. The endless loop has no such address to check, only the limit
    // that ended it.
    for (const Case& c : {Case{"romwrite.rom", "wrote into the ROM at F1234h (at F000:"},
                          Case{"loops.rom", "instruction limit"},
                          Case{"faults.rom", "divide error at F000:FE70"}}) {
        SCOPED_TRACE(c.rom);
        TemporaryFolder scratch("horvil-rom");
        auto machine = MakeAndOpen(scratch.path() / "pc", "carries-century", TestRom(c.rom));
        ASSERT_NE(machine, nullptr);
        try {
            Bios(*machine, kBiosReadRtcTime);
            ADD_FAILURE() << "the call gave a result";
        } catch (const BiosRomFailure& failure) {
            const std::string text = failure.what();
            EXPECT_NE(text.find(TestRom(c.rom).string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
        // the ROM stayed as it was
        EXPECT_EQ(machine->pc().memory.ReadByte({0xF000, 0x1234}), 0x00);
    }
}

TEST(RomMachine, ABadImageLeavesTheMachineUnopenedAndUnchanged) {
    TemporaryFolder scratch("horvil-rom");
    const fs::path rom = scratch.path() / "board.rom";
    // A private copy lets the image be swapped and deleted under one path while the machine file
    // goes on naming it.
    fs::copy_file(TestRom("caller.rom"), rom);
    const fs::path pc = scratch.path() / "pc";
    ASSERT_TRUE(Make(pc, "carries-century", rom).ok());
    const std::string saved = Text(pc / "machine.toml");
    // The single quotes make a TOML literal string, in which the backslashes of a Windows path
    // need no escaping.
    EXPECT_NE(saved.find("biosRom = '" + rom.string() + "'"), std::string::npos) << saved;

    // Without overwrite_existing the copy would fail, as the target is already there.
    fs::copy_file(TestRom("blank.rom"), rom, fs::copy_options::overwrite_existing);
    auto blank = Machine::Open(pc, TimeBaseKind::virtualTime);
    ASSERT_FALSE(blank.ok());
    EXPECT_NE(blank.error().text().find("board.rom: no code at"), std::string::npos);
    fs::remove(rom);
    auto missing = Machine::Open(pc, TimeBaseKind::virtualTime);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().text().find("board.rom: no such file"), std::string::npos);
    // Neither failed open may have rewritten the machine file.
    EXPECT_EQ(Text(pc / "machine.toml"), saved);

    // and a machine is not made on one
    const auto made = Make(scratch.path() / "other", "carries-century", TestRom("blank.rom"));
    ASSERT_FALSE(made.ok());
    // A refused creation must leave no folder behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "other"));
}

// With no image given, the key must be absent after a save, not written with an empty value.
TEST(RomMachine, AMachineFileWithoutARomLoadsAndSavesAsBefore) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", "carries-century");
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->Save().ok());
    EXPECT_EQ(Text(scratch.path() / "pc" / "machine.toml").find("biosRom"), std::string::npos);
}

// ---- The packaged ROMs ----

class PackagedRom : public ::testing::TestWithParam<const char*> {
protected:
    // An unknown profile is a failure, a missing ROM file only a skip. Either one, raised in
    // SetUp, keeps the test body from running.
    void SetUp() override {
        const auto profile = ProfileByName(GetParam());
        ASSERT_TRUE(profile.has_value());
        if (!fs::exists(profile->biosRom)) {
            GTEST_SKIP() << profile->biosRom << " is not installed";
        }
    }
};

TEST_P(PackagedRom, TimeDateAndTicksAgreeWithTheChip) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", GetParam());
    ASSERT_NE(machine, nullptr);
    for (int second = 0; second < 3; ++second) {
        // The call and the register reads after it must fall in the same chip second to agree. The
        // handler answers hours in CH, minutes in CL and seconds in DH, which the chip keeps in
        // registers 04h, 02h and 00h.
        const Registers time = Bios(*machine, kBiosReadRtcTime);
        EXPECT_EQ(time.flags & platform::kCarryFlag, 0);
        EXPECT_EQ(HighByte(time.cx), Cmos(*machine, 0x04));
        EXPECT_EQ(LowByte(time.cx), Cmos(*machine, 0x02));
        EXPECT_EQ(HighByte(time.dx), Cmos(*machine, 0x00));
        const Registers date = Bios(*machine, kBiosReadRtcDate);
        EXPECT_EQ(date.flags & platform::kCarryFlag, 0);
        EXPECT_EQ(LowByte(date.cx), Cmos(*machine, 0x09));
        EXPECT_EQ(HighByte(date.dx), Cmos(*machine, 0x08));
        EXPECT_EQ(LowByte(date.dx), Cmos(*machine, 0x07));
        // the tick count is the BIOS data area's
        const Registers ticks = Bios(*machine, kBiosReadTicks);
        // CX is the high word: 0017h with DX FFF0h gives 17FFF0h. The widening comes before the
        // shift so that a large CX cannot run into the sign bit of an int.
        const std::uint32_t count = (std::uint32_t{ticks.cx} << 16) | ticks.dx;
        EXPECT_EQ(count, machine->biosData().TickCount(machine->clock().Now()));
        machine->clock().LetPass(std::chrono::seconds(1));
    }
}

TEST_P(PackagedRom, SetTimeWritesTheChip) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", GetParam());
    ASSERT_NE(machine, nullptr);
    // CX 0830h is 08:30, and DX 1500h is 15 seconds with the daylight saving flag in DL at zero.
    const Registers set = Bios(*machine, kBiosSetRtcTime, 0x0830, 0x1500);
    EXPECT_EQ(set.flags & platform::kCarryFlag, 0);
    // AH went in as the service number, so a zero shows that the handler wrote it.
    EXPECT_EQ(HighByte(set.ax), 0);
    EXPECT_EQ(Cmos(*machine, 0x04), 0x08);
    EXPECT_EQ(Cmos(*machine, 0x02), 0x30);
    EXPECT_EQ(Cmos(*machine, 0x00), 0x15);
}

// A read of the time that finds an update in progress waits it out (the
// seabios ROM's wait keeps its timer's last reading in a variable of its
// image, RAM on a PC) and answers the time after the update.
TEST_P(PackagedRom, AReadDuringAnUpdateWaitsForItsEnd) {
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", GetParam());
    ASSERT_NE(machine, nullptr);
    const std::uint8_t before = Cmos(*machine, 0x00);
    int polls = 0;
    // Bit 7 of status A is the update-in-progress flag. Steps of 20 us are short enough not to
    // jump over it.
    while ((Cmos(*machine, kStatusA) & 0x80) == 0) {
        // 200,000 steps of 20 us are at least four machine seconds, several updates' worth, so a
        // flag that never rises ends the test instead of hanging it.
        ASSERT_LT(++polls, 200'000) << "no update in progress";
        machine->clock().LetPass(std::chrono::microseconds(20));
    }
    const Registers time = Bios(*machine, kBiosReadRtcTime);
    EXPECT_EQ(time.flags & platform::kCarryFlag, 0);
    EXPECT_EQ(HighByte(time.dx), Cmos(*machine, 0x00));
    // A changed second proves that the handler answered after the update and not with the old
    // time.
    EXPECT_NE(HighByte(time.dx), before);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PackagedRom, ::testing::Values("seabios", "bochs-bios"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // GoogleTest allows no hyphen in a parameter name, hence the
                             // underscore for bochs-bios. The std::string makes the comparison one
                             // of text, not of pointers.
                             std::string name = param.param;
                             return name == "seabios" ? std::string("seabios")
                                                      : std::string("bochs_bios");
                         });

// Across the midnight into 2000 the seabios ROM answers the century it
// copied at the machine's start while its chip carries 32h to 20.
TEST(PackagedRomMidnight, TheSeabiosCopyStays19WhileTheChipHas20) {
    if (!fs::exists(ProfileByName("seabios")->biosRom)) {
        GTEST_SKIP() << "the seabios package is not installed";
    }
    TemporaryFolder scratch("horvil-rom");
    auto machine = MakeAndOpen(scratch.path() / "pc", "seabios");
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->Boot(1).ok());
    // The clock is set after the boot, so that time spent booting cannot use up the last second
    // before midnight. The 1.5 s that follow end half a second into 2000.
    machine->SetClock(ChipClock{0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 6});
    EXPECT_EQ(Bios(*machine, kBiosReadRtcDate).cx, 0x1999);
    machine->clock().LetPass(std::chrono::milliseconds(1500));
    const Registers date = Bios(*machine, kBiosReadRtcDate);
    EXPECT_EQ(Cmos(*machine, kCenturyRegister), 0x20);
    EXPECT_EQ(Cmos(*machine, 0x09), 0x00);
    // The century 19 is the copy's and the year 00 the chip's, which together read as 1900.
    EXPECT_EQ(date.cx, 0x1900);
    EXPECT_EQ(date.dx, 0x0101);
}

}  // namespace
}  // namespace horvil::sim
