/*
 * Checks the ordered variable block and the environment made from it for one program start. The
 * block's tests cover order, case and exact values; the last test changes a start's variables and
 * reads them back through the platform interface, with the machine's block as the control.
 */
#include "platform/sim/dos/sim_environment.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_gate.h"

namespace horvil::sim {
namespace {

using Variables = std::vector<EnvironmentBlock::Variable>;

TEST(EnvironmentBlockTest, KeepsTheOrderAndChangesAValueInItsPlace) {
    EnvironmentBlock block{{"PATH", "C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}};
    block.Set("PROMPT", "$p$g");
    block.Set("PATH", "C:\\DOS;C:\\Y2K");
    EXPECT_EQ(block.variables(), (Variables{{"PATH", "C:\\DOS;C:\\Y2K"},
                                            {"COMSPEC", "C:\\COMMAND.COM"},
                                            {"PROMPT", "$p$g"}}));
    block.Unset("COMSPEC");
    // Removing a name that is not there must leave the rest as it is.
    block.Unset("ABSENT");
    EXPECT_EQ(block.variables(), (Variables{{"PATH", "C:\\DOS;C:\\Y2K"}, {"PROMPT", "$p$g"}}));
}

TEST(EnvironmentBlockTest, NamesAreCaseSensitive) {
    EnvironmentBlock block{{"windir", "C:\\WINDOWS"}};
    EXPECT_EQ(block.Get("windir"), "C:\\WINDOWS");
    EXPECT_EQ(block.Get("WINDIR"), std::nullopt);
    block.Set("WINDIR", "D:\\WIN");
    EXPECT_EQ(block.Get("windir"), "C:\\WINDOWS");
    EXPECT_EQ(block.Get("WINDIR"), "D:\\WIN");
    // This matches neither spelling, so both variables remain.
    block.Unset("WinDir");
    EXPECT_EQ(block.variables().size(), 2u);
}

TEST(EnvironmentBlockTest, ValuesAreKeptAsGiven) {
    EnvironmentBlock block;
    // The trailing space must survive, since nothing trims values.
    block.Set("Y2KXORG", "TRUE ");
    block.Set("EMPTY", "");
    EXPECT_EQ(block.Get("Y2KXORG"), "TRUE ");
    // An empty value is still a set variable and differs from the nullopt of an absent name.
    EXPECT_EQ(block.Get("EMPTY"), "");
}

TEST(SimEnvironmentTest, AProgramStartHasItsOwnCopy) {
    horvil::testing::FakeGate gate;
    const EnvironmentBlock machine{{"Y2KXORG", "TRUE"}};
    SimEnvironment start(gate.gate, machine, " /AQ REPORT1.RPT");
    start.Set("Y2KXORG", "FALSE");
    start.Set("NEW", "1");
    // Reading through the base class takes the route a program takes, down to DoGet and
    // DoCommandTail.
    platform::Environment& environment = start;
    EXPECT_EQ(environment.Get("Y2KXORG"), "FALSE");
    EXPECT_EQ(environment.Get("NEW"), "1");
    EXPECT_EQ(environment.CommandTail(), " /AQ REPORT1.RPT");
    // The start was given a copy, so its changes must not reach the machine's block.
    EXPECT_EQ(machine.Get("Y2KXORG"), "TRUE");
    EXPECT_EQ(machine.Get("NEW"), std::nullopt);
    start.Unset("NEW");
    EXPECT_EQ(environment.Get("NEW"), std::nullopt);
}

}  // namespace
}  // namespace horvil::sim
