// A run started by a fleet finds its pipe in the environment, takes it out
// of there and away from what the run starts, and says its end there as the
// fleet's process reads it. What is not a pipe of a fleet is left alone.
#include "app/fleet_run_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/fleet_process.h"

namespace horvil::app {
namespace {

TEST(RunEndReport, TheRunSaysItsEndOnTheFleetsPipeAndOnlyThere) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::setenv(kRunEndVariable, std::to_string(ends[1]).c_str(), 1);
    RunEndReport report = RunEndReport::FromEnvironment();
    EXPECT_EQ(std::getenv(kRunEndVariable), nullptr);
    EXPECT_EQ(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    report.Tell(3);
    // The run's copy is closed by the telling: the fleet hears the word and
    // then the end of the pipe.
    MachineProcess fleetSide(0, ends[0]);
    EXPECT_TRUE(fleetSide.Listen());
    ASSERT_TRUE(fleetSide.word());
    EXPECT_EQ(fleetSide.word()->what, fleetword::ranTo);
    EXPECT_EQ(fleetSide.word()->status, 3);
    EXPECT_EQ(fleetSide.report(), -1);
    EXPECT_EQ(::fcntl(ends[1], F_GETFD), -1) << "the run's end of the pipe is still open";
}

TEST(RunEndReport, WhatNamesNoPipeIsLeftAlone) {
    const int file = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(file, 0);
    for (const std::string& named :
         {std::to_string(file), std::string("1"), std::string("x"), std::string("99999")}) {
        SCOPED_TRACE(named);
        ::setenv(kRunEndVariable, named.c_str(), 1);
        RunEndReport report = RunEndReport::FromEnvironment();
        EXPECT_EQ(std::getenv(kRunEndVariable), nullptr);
        report.Tell(0);
    }
    // Neither closed nor written.
    EXPECT_EQ(::fcntl(file, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(file, "ok", 2), 2);
    ::close(file);
}

TEST(MachineProcess, AWordCutShortOrNoneLeavesNoWord) {
    for (const std::string& sent : {std::string(""), std::string("e")}) {
        SCOPED_TRACE("sent: \"" + sent + "\"");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        MachineProcess fleetSide(0, ends[0]);
        EXPECT_FALSE(fleetSide.Listen()) << "heard all while the writer is open";
        ASSERT_EQ(::write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        EXPECT_FALSE(fleetSide.Listen());
        ::close(ends[1]);
        EXPECT_TRUE(fleetSide.Listen());
        EXPECT_FALSE(fleetSide.word());
        EXPECT_EQ(fleetSide.TakeStop(), "");
    }
}

}  // namespace
}  // namespace horvil::app
