// The parts of a run's record that a replay leans on without looking again:
// the bytes it writes at once, the inputs it checks at once, the registers it
// changes from the start to the end, and the address sets of a recording.
#include "platform/sim/cpu/core_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace horvil::sim {
namespace {

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Flat(const ByteRuns& runs) {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> flat;
    for (const ByteRun& run : runs.runs) {
        const std::uint8_t* bytes = runs.BytesOf(run);
        flat.emplace_back(run.linear, std::vector<std::uint8_t>(bytes, bytes + run.count));
    }
    return flat;
}

TEST(CoreTrace, SealKeepsTheLastValueOfEachByteInRunsOfAddresses) {
    CoreTrace trace;
    // Out of order, rewritten, with a gap of one byte between two runs.
    trace.plainWrites = {{0x1002, 0xA2, 0}, {0x1000, 0xA0, 0}, {0x1001, 0x11, 1},
                         {0x1001, 0xA1, 2}, {0x1004, 0xB4, 2}, {0x1000, 0xF0, 3}};
    trace.inputs = {{0x2001, 0x21}, {0x2000, 0x20}, {0x2003, 0x23}};
    trace.Seal();
    using Runs = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
    EXPECT_EQ(Flat(trace.finalBytes), (Runs{{0x1000, {0xF0, 0xA1, 0xA2}}, {0x1004, {0xB4}}}));
    EXPECT_EQ(Flat(trace.inputRuns), (Runs{{0x2000, {0x20, 0x21}}, {0x2003, {0x23}}}));
}

TEST(CoreTrace, SealKeepsTheLastValuesWhateverTheOrderOfTheWrites) {
    // Writes in the orders a run makes them (upwards, downwards as a
    // stack's pushes, scattered), each address written three times.
    constexpr std::uint32_t kCount = 600;
    const std::vector<std::pair<const char*, std::uint32_t (*)(std::uint32_t)>> orders{
        {"upwards", [](std::uint32_t i) { return 0x8000 + i; }},
        {"pushes", [](std::uint32_t i) { return 0x9000 - 2 * (i / 2) - 2 + i % 2; }},
        {"scattered", [](std::uint32_t i) { return (i * 0x9E37u) % 0x40000 + 0x500; }},
    };
    for (const auto& [name, address] : orders) {
        CoreTrace trace;
        std::map<std::uint32_t, std::uint8_t> last;
        for (std::uint32_t round = 0; round < 3; ++round) {
            for (std::uint32_t i = 0; i < kCount; ++i) {
                const auto value = static_cast<std::uint8_t>(i * 31 + round * 7);
                trace.plainWrites.push_back({address(i), value, round});
                last[address(i)] = value;
            }
        }
        trace.Seal();
        std::map<std::uint32_t, std::uint8_t> sealed;
        std::uint32_t previousEnd = 0;
        for (const auto& [linear, bytes] : Flat(trace.finalBytes)) {
            EXPECT_GT(linear, previousEnd) << name << ": runs apart and ascending";
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                sealed[linear + static_cast<std::uint32_t>(i)] = bytes[i];
            }
            previousEnd = linear + static_cast<std::uint32_t>(bytes.size());
        }
        EXPECT_EQ(sealed, last) << name;
    }
}

TEST(CoreStatePatch, MakesTheEndFromTheStartWhereverTheyDiffer) {
    CoreState start;
    for (std::size_t i = 0; i < start.registers.size(); ++i) {
        start.registers[i] = static_cast<std::uint8_t>(i * 7);
    }
    start.interruptNumber = 3;
    const std::size_t last = start.registers.size() - 1;
    // Differences at the first and last bytes, close together (joined) and
    // far apart (separate copies).
    const std::vector<std::vector<std::size_t>> cases{
        {}, {0}, {last}, {0, last}, {5, 9, 30}, {40, 41, 42, 200, last - 1}};
    for (const auto& changed : cases) {
        CoreState end = start;
        for (const std::size_t at : changed) {
            end.registers[at] = static_cast<std::uint8_t>(~end.registers[at]);
        }
        end.interruptNumber = 0;
        end.interruptType = 5;
        end.interruptError = 9;
        const CoreStatePatch patch(start, end);
        x86emu_regs_t x86{};
        start.Into(x86);
        patch.Into(x86);
        EXPECT_TRUE(end.Matches(x86)) << "changes: " << changed.size();
    }
}

TEST(AddressSet, HoldsWhatWasInsertedAsItGrows) {
    AddressSet set;
    std::set<std::uint32_t> inserted;
    // Enough addresses to grow the set several times, some of them twice,
    // with neighbours and wrapped values that collide in a small table.
    for (std::uint32_t i = 0; i < 700; ++i) {
        const std::uint32_t linear = (i * 0x10001u + (i % 3) * 0x40) & 0xFFFFF;
        EXPECT_EQ(set.Insert(linear), inserted.insert(linear).second) << linear;
    }
    for (std::uint32_t linear = 0; linear < 0x100000; linear += 0x3F) {
        EXPECT_EQ(set.Contains(linear), inserted.contains(linear)) << linear;
    }
    for (const std::uint32_t linear : inserted) {
        EXPECT_TRUE(set.Contains(linear)) << linear;
        EXPECT_FALSE(set.Insert(linear)) << linear;
    }
}

}  // namespace
}  // namespace horvil::sim
