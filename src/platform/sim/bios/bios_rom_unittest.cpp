/*
 * Checks which ROM images are accepted, what the refusals say and which family and variables are
 * found in the entry code. The tests load small images from the test ROM folder, or read one into
 * a vector and patch single bytes before parsing it, so that one property changes at a time. Error
 * checks look for fragments of the text, such as the file's name. The last two tests carry the
 * parsed image on to FindRomVariables.
 */
#include "platform/sim/bios/bios_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sim/bios/rom_bios_clock.h"
#include "testing/programs/host_folders.h"

namespace horvil::sim {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;

fs::path TestRom(const char* name) {
    // HORVIL_TEST_ROM_DIR must be defined by the build as a string; the tests that load images
    // depend on the files there.
    return fs::path(HORVIL_TEST_ROM_DIR) / name;
}

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 64 KB image `name` padded below to `size` bytes (its code stays at the
// top of the first megabyte).
std::vector<std::uint8_t> PaddedTo(const char* name, std::size_t size) {
    std::vector<std::uint8_t> top = Bytes(TestRom(name));
    // `size` must not be below the image's own size, or the unsigned subtraction wraps to an
    // enormous count.
    std::vector<std::uint8_t> image(size - top.size(), 0xFF);
    image.insert(image.end(), top.begin(), top.end());
    return image;
}

TEST(BiosRomSize, OnlySixtyFourOneTwentyEightAndTwoFiftySixKilobytesLoad) {
    struct Case {
        std::size_t size;
        bool loads;
        std::uint32_t base;
    };
    // The base is 100000h minus the size, so 256 KB (40000h) starts at C0000h. The refused sizes
    // are one byte too many, a value between two accepted ones and one above the largest.
    for (const Case& c : {Case{64 * 1024, true, 0xF0000}, Case{128 * 1024, true, 0xE0000},
                          Case{256 * 1024, true, 0xC0000}, Case{64 * 1024 + 1, false, 0},
                          Case{96 * 1024, false, 0}, Case{512 * 1024, false, 0}}) {
        SCOPED_TRACE(c.size);
        const auto rom = ParseBiosRom(PaddedTo("caller.rom", c.size), "test.rom");
        // A mismatch ends the test here, so value() and error() below are reached only in the
        // state they need.
        ASSERT_EQ(rom.ok(), c.loads);
        if (c.loads) {
            EXPECT_EQ(rom.value().base, c.base);
            // the entry code is the same bytes wherever the image begins
            EXPECT_EQ(rom.value().At(kBiosRomClockEntry), 0x80);
            EXPECT_EQ(rom.value().family, BiosRomFamily::callerStack);
        } else {
            EXPECT_NE(rom.error().text().find("test.rom"), std::string::npos);
            EXPECT_NE(rom.error().text().find("64, 128 or 256 KB"), std::string::npos)
                << rom.error().text();
        }
    }
    // Zero bytes must fail the size check, since there is no entry to look at.
    const auto empty = ParseBiosRom({}, "empty.rom");
    ASSERT_FALSE(empty.ok());
    EXPECT_NE(empty.error().text().find("0 bytes"), std::string::npos);
}

TEST(BiosRomEntry, AnErasedOrEmptyEntryIsNoCode) {
    const auto erased = LoadBiosRom(TestRom("blank.rom"));
    ASSERT_FALSE(erased.ok());
    EXPECT_NE(erased.error().text().find("no code at the INT 1Ah entry F000:FE6E"),
              std::string::npos)
        << erased.error().text();
    EXPECT_NE(erased.error().text().find("blank.rom"), std::string::npos);

    std::vector<std::uint8_t> zeroed = Bytes(TestRom("caller.rom"));
    // Exactly the sixteen probed bytes, FE6Eh-FE7Dh. A 64 KB image starts at F0000h, so its
    // indexes equal the segment's offsets.
    std::fill(zeroed.begin() + 0xFE6E, zeroed.begin() + 0xFE7E, 0x00);
    const auto empty = ParseBiosRom(zeroed, "zeroed.rom");
    ASSERT_FALSE(empty.ok());
    EXPECT_NE(empty.error().text().find("(its bytes are 00h)"), std::string::npos);

    // one byte of code in the entry is code
    zeroed[0xFE70] = 0xCF;
    // FE70h is the third byte of the entry. The first is still 00h, so no family matches, yet the
    // image is accepted: an unknown family is not an error.
    EXPECT_TRUE(ParseBiosRom(zeroed, "iret.rom").ok());
}

TEST(BiosRomFile, AMissingFileOrAFolderIsRefusedByName) {
    TemporaryFolder scratch("horvil-rom");
    const auto missing = LoadBiosRom(scratch.path() / "none.rom");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().text().find("none.rom: no such file"), std::string::npos);
    // A folder exists, so it passes the first check and has to be caught by the one for
    // directories.
    const auto folder = LoadBiosRom(scratch.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_NE(folder.error().text().find("is a folder"), std::string::npos);
    const fs::path big = scratch.path() / "big.rom";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(big, std::ios::binary) << std::string(300 * 1024, '\x90');
    const auto tooBig = LoadBiosRom(big);
    ASSERT_FALSE(tooBig.ok());
    EXPECT_NE(tooBig.error().text().find("307200 bytes"), std::string::npos);
}

TEST(BiosRomFamily, TheEntryCodeTellsTheFamilyAndTheStackVariable) {
    const auto privateStack = LoadBiosRom(TestRom("private.rom"));
    ASSERT_TRUE(privateStack.ok()) << privateStack.error().text();
    EXPECT_EQ(privateStack.value().family, BiosRomFamily::privateStack);
    EXPECT_EQ(privateStack.value().stackSegment, 0xEF80);
    // The segment gives EF800h, so the entry reads its pointer at offset 0900h, inside the 64 KB
    // image.
    EXPECT_EQ(privateStack.value().stackPointerVariable, 0xF0100u);

    const auto caller = LoadBiosRom(TestRom("caller.rom"));
    ASSERT_TRUE(caller.ok());
    EXPECT_EQ(caller.value().family, BiosRomFamily::callerStack);
    EXPECT_EQ(caller.value().stackPointerVariable, 0u);

    // These entries hold code but don't begin with CMP AH,B1h, which would make them callerStack.
    for (const char* name : {"romwrite.rom", "loops.rom", "faults.rom"}) {
        const auto other = LoadBiosRom(TestRom(name));
        ASSERT_TRUE(other.ok()) << name;
        EXPECT_EQ(other.value().family, BiosRomFamily::unknown) << name;
    }

    // the same entry whose common code loads no DS before the stack
    // pointer is not taken for a private stack
    std::vector<std::uint8_t> image = Bytes(TestRom("private.rom"));
    const std::vector<std::uint8_t> loadDs{0x8E, 0xD8};  // MOV DS,AX
    // Takes the first 8E D8 in the whole image, so the test relies on no earlier match outside the
    // common code.
    const auto common = std::search(image.begin(), image.end(), loadDs.begin(), loadDs.end());
    ASSERT_NE(common, image.end());
    // NOPs of the same total length leave all other offsets alone. 90h is not an opcode
    // FindPrivateStack steps over, so its decoding ends there, and the unchanged CMP AH,B1h makes
    // the image callerStack.
    common[0] = 0x90;  // NOP
    common[1] = 0x90;
    const auto noSegment = ParseBiosRom(image, "nods.rom");
    ASSERT_TRUE(noSegment.ok());
    EXPECT_EQ(noSegment.value().family, BiosRomFamily::callerStack);
}

TEST(RomVariables, TheCenturyCopyIsTheByteFiveSetsAndFourReads) {
    const auto rom = LoadBiosRom(TestRom("private.rom"));
    ASSERT_TRUE(rom.ok());
    const auto variables = FindRomVariables(rom.value());
    ASSERT_TRUE(variables.ok()) << variables.error().text();
    EXPECT_EQ(variables.value().stackPointer, 0xF0100u);
    // the top of the free RAM below the image, from segment EF80h
    EXPECT_EQ(variables.value().stackPointerValue, 0x0800u);
    // EF80h:0A00h, the address that the store patched out in the next test writes to.
    EXPECT_EQ(variables.value().centuryCopy, 0xF0200u);

    const auto caller = LoadBiosRom(TestRom("caller.rom"));
    ASSERT_TRUE(caller.ok());
    const auto none = FindRomVariables(caller.value());
    // Needing no variables is a success with zero addresses, not an error.
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value().stackPointer, 0u);
    EXPECT_EQ(none.value().centuryCopy, 0u);
}

TEST(RomVariables, AFamilyImageWhoseFiveKeepsNoCopyIsRefused) {
    std::vector<std::uint8_t> image = Bytes(TestRom("private.rom"));
    // 05h's store of CH becomes a store of nothing: MOV [0A00h],CH -> NOPs
    const std::vector<std::uint8_t> store{0x88, 0x2E, 0x00, 0x0A};
    const auto at = std::search(image.begin(), image.end(), store.begin(), store.end());
    ASSERT_NE(at, image.end());
    // Four NOPs replace the four-byte instruction, so the code after it keeps its place.
    std::fill(at, at + 4, 0x90);
    const auto rom = ParseBiosRom(image, "nocopy.rom");
    // Size and entry are untouched, so parsing still succeeds; the refusal has to come from
    // FindRomVariables.
    ASSERT_TRUE(rom.ok());
    const auto variables = FindRomVariables(rom.value());
    ASSERT_FALSE(variables.ok());
    EXPECT_NE(variables.error().text().find("nocopy.rom"), std::string::npos);
    EXPECT_NE(variables.error().text().find("century"), std::string::npos);
}

}  // namespace
}  // namespace horvil::sim
