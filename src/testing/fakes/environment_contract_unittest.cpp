// The environment fake held to the simulated PC's environment of a program
// start: the same cases against FakeEnvironment and SimEnvironment.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/sim/dos/sim_environment.h"
#include "testing/fakes/fake_environment.h"
#include "testing/fakes/fake_gate.h"

namespace horvil::testing {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Gives the fake the same constructor and accessor as MachineSubject, which is all the typed tests
// rely on.
class FakeSubject {
public:
    FakeSubject(const Variables& variables, const std::string& tail) {
        for (const auto& [name, value] : variables) {
            environment_.Set(name, value);
        }
        environment_.SetTail(tail);
    }
    platform::Environment& environment() { return environment_; }

private:
    // Members are built in the order of their declaration, and environment_ takes a reference to
    // the gate, so gate_ comes first.
    FakeGate gate_;
    FakeEnvironment environment_{gate_.gate};
};

class MachineSubject {
public:
    // The simulated environment receives its variables as a finished block. BlockOf is static
    // because it runs while the members are still being built and needs none of them.
    MachineSubject(const Variables& variables, const std::string& tail)
        : environment_(gate_.gate, BlockOf(variables), tail) {}
    platform::Environment& environment() { return environment_; }

private:
    static sim::EnvironmentBlock BlockOf(const Variables& variables) {
        sim::EnvironmentBlock block;
        for (const auto& [name, value] : variables) {
            block.Set(name, value);
        }
        return block;
    }

    FakeGate gate_;
    sim::SimEnvironment environment_;
};

template <typename Subject>
class EnvironmentContract : public ::testing::Test {};

using Subjects = ::testing::Types<FakeSubject, MachineSubject>;
// Each TYPED_TEST runs once per subject, so a case that fails for only one of them shows where the
// fake and the machine differ.
TYPED_TEST_SUITE(EnvironmentContract, Subjects);

// Get tells a missing name (nullopt) from one set to nothing (an empty string), while HasValue is
// false for both, as Y2KXORG and NONE show.
TYPED_TEST(EnvironmentContract, NamesAreCaseSensitiveAndAnEmptyValueIsThere) {
    TypeParam subject({{"windir", "C:\\WINDOWS"}, {"Y2KXORG", ""}, {"PATH", "C:\\DOS"}},
                      " /AQ REPORT1.RPT");
    auto& environment = subject.environment();
    EXPECT_EQ(environment.Get("windir"), std::optional<std::string>("C:\\WINDOWS"));
    EXPECT_EQ(environment.Get("WINDIR"), std::nullopt);
    EXPECT_EQ(environment.Get("Path"), std::nullopt);
    EXPECT_EQ(environment.Get("Y2KXORG"), std::optional<std::string>(""));
    EXPECT_FALSE(environment.HasValue("Y2KXORG"));
    EXPECT_TRUE(environment.HasValue("PATH"));
    EXPECT_FALSE(environment.HasValue("NONE"));
    EXPECT_EQ(environment.CommandTail(), " /AQ REPORT1.RPT") << "the leading blank kept";
}

// Variables is a vector of pairs, so PATH can be listed twice and both values reach Set in order;
// a map would keep just one of them.
TYPED_TEST(EnvironmentContract, ASecondSetOfANameChangesItsValue) {
    TypeParam subject({{"PATH", "C:\\DOS"}, {"PATH", "C:\\Y2K"}}, "");
    EXPECT_EQ(subject.environment().Get("PATH"), std::optional<std::string>("C:\\Y2K"));
    EXPECT_EQ(subject.environment().CommandTail(), "");
}

}  // namespace
}  // namespace horvil::testing
