// For tests that need a whole simulated PC: a machine made as `horvil-pc
// create` makes it (the default profile, its clock at 1999-03-12 10:00:00,
// the installation files from HORVIL_DIST_DIR) in a temporary folder that
// goes with the test, opened on virtual time with no front end (an empty
// keyboard, a silent speaker). Its `pc()` is what a program start receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "platform/pc.h"
#include "platform/sim/machine/machine.h"
#include "testing/programs/host_folders.h"

namespace horvil::sim::testing {

// 1999-03-12 10:00:00, a Friday: the clock of a new machine.
inline constexpr ChipClock kNewMachineClock{0x19, 0x99, 0x03, 0x12, 0x10, 0x00, 0x00, 6};

class NewMachine {
public:
    explicit NewMachine(std::string profile = std::string(kDefaultProfileName)) {
        sim::NewMachine made;
        made.profile = std::move(profile);
        made.clock = kNewMachineClock;
        if (const char* dist = std::getenv("HORVIL_DIST_DIR")) {
            made.distFolder = dist;
        }
        const std::filesystem::path directory = folder_.path() / "pc";
        if (const platform::TextStatus created = CreateMachine(directory, made); !created) {
            ADD_FAILURE() << created.error().text();
            return;
        }
        auto opened = Machine::Open(directory, TimeBaseKind::virtualTime);
        if (!opened) {
            ADD_FAILURE() << opened.error().text();
            return;
        }
        machine_ = std::move(opened).value();
    }

    // False when the machine could not be made (the test has failed then).
    bool ok() const { return machine_ != nullptr; }
    Machine& machine() { return *machine_; }
    platform::Pc& pc() { return machine_->pc(); }

private:
    test_support::TemporaryFolder folder_{"horvil-machine"};
    std::unique_ptr<Machine> machine_;
};

}  // namespace horvil::sim::testing
