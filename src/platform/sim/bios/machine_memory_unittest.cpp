/*
 * Checks the simulated memory from both sides: through ReadByte and WriteByte, which pass the call
 * gate and cost machine time, and through the linear calls the x86 core uses. The first tests
 * cover the model byte, the live BIOS data and plain RAM. The later ones map a patterned ROM with
 * a few RAM bytes in it and compare single reads and writes, block writes and the direct pointers
 * with each other.
 */
#include "platform/sim/bios/machine_memory.h"

#include <gtest/gtest.h>

#include "platform/call_gate.h"

namespace horvil::sim {
namespace {

using platform::FarAddress;
using std::chrono::seconds;

constexpr MachineTime kStart = seconds(100);

struct MemoryFixture {
    explicit MemoryFixture(std::uint8_t modelByte = 0xFC)
        : time(kStart),
          programTime(time),
          gate(programTime, ticks),
          data(BiosDataState{.bytes = {}, .tickBase = 0, .tickAnchor = kStart}),
          memory(gate, data, time, modelByte) {}

    // The order of these members matters: each is built from ones declared above it, and C++
    // constructs members in order of declaration, whatever the initializer list says.
    VirtualTimeBase time;
    ProgramTime programTime;
    platform::TickDelivery ticks;
    platform::CallGate gate;
    BiosDataArea data;
    MachineMemory memory;
};

TEST(MachineMemory, TheModelByteIsTheProfilesAndReadOnly) {
    for (const std::uint8_t model : {std::uint8_t{0xFC}, std::uint8_t{0xF8}}) {
        MemoryFixture f(model);
        EXPECT_EQ(f.memory.ReadByte(platform::kModelByteAddress), model);
        // No ROM is mapped, so no byte from F0000h up is writable and the write is dropped.
        f.memory.WriteByte(platform::kModelByteAddress, 0x00);
        EXPECT_EQ(f.memory.ReadByte(platform::kModelByteAddress), model);
        // FFFF0h + 000Eh and F0000h + FFFEh are both FFFFEh.
        EXPECT_EQ(f.memory.ReadByte(FarAddress{0xFFFF, 0x000E}), model) << "same linear address";
    }
}

TEST(MachineMemory, TheWarmStartFlagWordGoesIntoTheBiosState) {
    MemoryFixture f;
    // What the restart program does: MOV AX,1234h; MOV [0072h],AX with DS=0040h.
    f.memory.WriteByte(platform::kWarmStartFlagAddress, 0x34);
    f.memory.WriteByte(FarAddress{0x0040, 0x0073}, 0x12);
    EXPECT_EQ(f.data.WarmStartFlag(), kWarmStartFlag);
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0000, 0x0472}), 0x34) << "0000:0472 is 0040:0072";
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0000, 0x0473}), 0x12);
}

TEST(MachineMemory, TheTickCountBytesRunAndCanBeWritten) {
    MemoryFixture f;
    // Stored low byte first, so offsets 6Ch to 6Fh hold 56h, 34h, 12h and 00h.
    f.data.SetTickCount(0x00123456, kStart);
    const FarAddress low{0x0040, 0x006C};
    EXPECT_EQ(f.memory.ReadByte(low), 0x56);
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0040, 0x006D}), 0x34);
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0040, 0x006E}), 0x12);
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0040, 0x006F}), 0x00);
    // Replaces the third byte alone, turning 00123456h into 00053456h; the count must then run on
    // from the new value.
    f.memory.WriteByte(FarAddress{0x0040, 0x006E}, 0x05);
    EXPECT_EQ(f.data.TickCount(f.time.Now()), 0x00053456U);
    // The PC timer ticks about 18.2 times a second, so ten seconds hold 182 whole ticks.
    f.time.LetPass(seconds(10));  // 182 ticks
    EXPECT_EQ(f.data.TickCount(f.time.Now()), 0x00053456U + 182);
}

TEST(MachineMemory, TheMidnightCountByteIsTheBiosCount) {
    MemoryFixture f;
    // One tick before the day's end, so the second that follows carries the count over midnight
    // once.
    f.data.SetTickCount(kBiosTicksPerDay - 1, kStart);
    f.time.LetPass(seconds(1));
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x0040, 0x0070}), 1);
    // A write through memory has to reach the count kept in the BIOS data, not a RAM byte behind
    // it.
    f.memory.WriteByte(FarAddress{0x0040, 0x0070}, 0);
    EXPECT_EQ(f.data.MidnightCount(f.time.Now()), 0);
}

TEST(MachineMemory, OtherAddressesArePlainMemory) {
    MemoryFixture f;
    const FarAddress somewhere{0x1234, 0x5678};
    EXPECT_EQ(f.memory.ReadByte(somewhere), 0);
    f.memory.WriteByte(somewhere, 0xAB);
    EXPECT_EQ(f.memory.ReadByte(somewhere), 0xAB);
    // 12340h + 5678h and 10000h + 79B8h are both 179B8h.
    EXPECT_EQ(f.memory.ReadByte(FarAddress{0x1000, 0x79B8}), 0xAB) << "same linear address";
    // The read of the untouched byte above must not mark it as written, so there is a single
    // entry.
    EXPECT_EQ(f.memory.ram().size(), 1U);
    EXPECT_EQ(f.memory.ram().at(0x179B8), 0xAB);
}

TEST(MachineMemory, EveryAccessIsAPlatformCall) {
    MemoryFixture f;
    f.memory.ReadByte(FarAddress{0x1234, 0x0000});
    f.memory.WriteByte(FarAddress{0x1234, 0x0000}, 1);
    // One read and one write pass the gate, so the clock moves by exactly two access costs.
    EXPECT_EQ(f.time.Now(), kStart + 2 * CallCost(platform::CallKind::memoryAccess));
}

// A 128 KB image below 1 MB: its bytes are read from its base up, a write
// there lands only at its RAM bytes (which start as the image's), the RAM
// below it stays RAM and is what the core may read in place.
TEST(MachineMemory, AMappedRomIsReadOnlyButForItsRamBytes) {
    MemoryFixture f;
    constexpr std::uint32_t kBase = 0xE0000;
    auto rom = std::make_shared<BiosRom>();
    rom->base = kBase;
    rom->image.resize(kBiosRomEnd - kBase);
    for (std::size_t i = 0; i < rom->image.size(); ++i) {
        // 13 is odd, so any 256 neighbouring bytes are all different and a read that is off by a
        // few addresses shows up.
        rom->image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    constexpr std::uint32_t kRamByte = 0xEEBB4;
    constexpr std::uint32_t kTopRamByte = 0xFFFFF;
    // Written before the ROM is mapped, to show that RAM below the base keeps its contents.
    f.memory.WritePhysical(kBase - 1, 0x5A);
    // 1234h lies below the image and must be ignored; FFFFFh is the last byte of the mapped range.
    f.memory.MapRom(rom, {kRamByte, kTopRamByte, 0x1234});

    struct Case {
        std::uint32_t linear;
        MemoryKind kind;
        bool writable;
    };
    // Takes both sides of the base and of a RAM byte. The tick count at 046Ch is live and writable
    // at once, so kind and writability are separate answers.
    for (const Case& c :
         {Case{kBase - 1, MemoryKind::plain, true}, Case{kBase, MemoryKind::fixed, false},
          Case{kRamByte - 1, MemoryKind::fixed, false}, Case{kRamByte, MemoryKind::plain, true},
          Case{kRamByte + 1, MemoryKind::fixed, false}, Case{0xF0000, MemoryKind::fixed, false},
          Case{kTopRamByte, MemoryKind::plain, true}, Case{0x46C, MemoryKind::live, true}}) {
        EXPECT_EQ(f.memory.KindAt(c.linear), c.kind) << std::hex << c.linear;
        EXPECT_EQ(f.memory.Writable(c.linear), c.writable) << std::hex << c.linear;
        // At() subtracts the base, so lower addresses can't be looked up in the image.
        if (c.linear >= kBase) {
            const std::uint8_t image = rom->At(c.linear);
            EXPECT_EQ(f.memory.ReadPhysical(c.linear), image) << std::hex << c.linear;
            // The complement differs from the image's byte in every bit, so a write that got
            // through can't go unnoticed.
            f.memory.WritePhysical(c.linear, static_cast<std::uint8_t>(~image));
            EXPECT_EQ(f.memory.ReadPhysical(c.linear),
                      c.writable ? static_cast<std::uint8_t>(~image) : image)
                << std::hex << c.linear;
        }
    }
    // The stack pointer variable of such an image is written four bytes at once.
    const std::uint8_t dword[] = {1, 2, 3, 4};
    // The block crosses from the RAM byte into fixed ones, so just its first byte may land. The
    // next address keeps the image's 32h (EBB5h x 13 + 1, low byte) and not the 2.
    f.memory.WriteBytes(kRamByte, dword, 4);
    EXPECT_EQ(f.memory.ReadPhysical(kRamByte), 1);
    EXPECT_EQ(f.memory.ReadPhysical(kRamByte + 1), rom->At(kRamByte + 1));

    const CoreMemory::DirectBytes direct = f.memory.Direct();
    EXPECT_EQ(direct.lowEnd, kBase);
    EXPECT_EQ(direct.low[kBase - 1], 0x5A);
    EXPECT_EQ(direct.highStart, kBase);
    EXPECT_EQ(direct.high[kRamByte - kBase], 1);
    EXPECT_EQ(direct.high[0xF0000 - kBase], rom->At(0xF0000));
    // Only the RAM below the image is saved.
    EXPECT_EQ(f.memory.ram(), (std::map<std::uint32_t, std::uint8_t>{{kBase - 1, 0x5A}}));
}

// What a recording reads in place: at every address the direct bytes say,
// the kind and the value `ReadUnlessLive` gives, with and without a ROM
// (whose RAM bytes are plain among its fixed ones) and with RAM written.
TEST(MachineMemory, TheDirectBytesTellTheKindAndValueOfEveryByteTheyHold) {
    for (const bool mapped : {false, true}) {
        MemoryFixture f;
        f.data.SetTickCount(0x00123456, kStart);
        // The step of 101h touches every 256-byte page at a shifting offset. One address, 0404h,
        // falls in the BIOS data area and goes there instead of to RAM.
        for (std::uint32_t linear = 0; linear < kBiosRomStart; linear += 0x101) {
            f.memory.WritePhysical(linear, static_cast<std::uint8_t>(linear * 7 + 3));
        }
        auto rom = std::make_shared<BiosRom>();
        if (mapped) {
            rom->base = 0xE0000;
            rom->image.resize(kBiosRomEnd - rom->base);
            for (std::size_t i = 0; i < rom->image.size(); ++i) {
                rom->image[i] = static_cast<std::uint8_t>(i * 13 + 1);
            }
            f.memory.MapRom(rom, {0xEEBB4, 0xFFFFF, 0xF1000});
            // The image holds 01h here, so a direct pointer to the original image instead of the
            // current bytes would fail the comparison.
            f.memory.WritePhysical(0xF1000, 0x77);
        }
        const CoreMemory::DirectBytes direct = f.memory.Direct();
        ASSERT_TRUE(direct.kinds);
        std::uint32_t held = 0;
        for (std::uint32_t linear = 0; linear < kMegabyte; ++linear) {
            // Starts as live, so a call that left it unset would fail at every address outside the
            // BIOS data area.
            MemoryKind kind = MemoryKind::live;
            const std::uint8_t value = f.memory.ReadUnlessLive(linear, kind);
            if (linear < direct.lowEnd) {
                const bool live = linear >= direct.liveStart && linear < direct.liveEnd;
                ASSERT_EQ(kind, live ? MemoryKind::live : MemoryKind::plain) << std::hex << linear;
                // Live bytes are checked by kind alone: ReadUnlessLive gives 0 for them, and the
                // array behind `low` doesn't hold their values.
                if (!live) {
                    ASSERT_EQ(direct.low[linear], value) << std::hex << linear;
                }
                ++held;
            } else if (linear >= direct.highStart) {
                const std::uint32_t at = linear - direct.highStart;
                ASSERT_EQ(kind, direct.highPlain[at] != 0 ? MemoryKind::plain : MemoryKind::fixed)
                    << std::hex << linear;
                ASSERT_EQ(direct.high[at], value) << std::hex << linear;
                ++held;
            }
        }
        // All RAM is held; with the ROM, all of it too.
        EXPECT_EQ(held, mapped ? kMegabyte : kBiosRomStart);
        EXPECT_EQ(direct.lowEnd, mapped ? 0xE0000 : kBiosRomStart);
    }
}

}  // namespace
}  // namespace horvil::sim
