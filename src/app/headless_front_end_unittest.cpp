// The headless front end on a whole machine: the key script drives the
// program starts across a restart, the screen file holds the screen of the
// last start that ended, and a script that waits in vain fails the run.
#include "app/headless_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/program_end.h"
#include "testing/programs/host_folders.h"

namespace horvil::app {
namespace {

namespace fs = std::filesystem;

// Gives each test a new machine in its own scratch folder. The constructor makes it on disk, and
// Open then runs it on virtual time with the headless front end, so a test controls the clock and
// the keys without waiting on the host.
class HeadlessMachineTest : public ::testing::Test {
protected:
    HeadlessMachineTest() {
        sim::NewMachine made;
        // Register values in BCD, century first: 1999-12-31 23:50:00, and 6 for Friday, as Sunday
        // is 1.
        made.clock = {0x19, 0x99, 0x12, 0x31, 0x23, 0x50, 0x00, 6};
        const char* dist = std::getenv("HORVIL_DIST_DIR");
        made.distFolder = dist ? dist : "";
        if (const auto created = sim::CreateMachine(machineFolder(), made); !created) {
            // An ASSERT macro returns from its function, which a constructor does not allow, so
            // the failure is only recorded and the test body still runs.
            ADD_FAILURE() << created.error().text();
        }
    }
    fs::path machineFolder() const { return scratch_.path() / "pc"; }
    fs::path screenFile() const { return scratch_.path() / "screen.txt"; }

    std::unique_ptr<sim::Machine> Open(headless::ScriptPlayer& player) {
        auto opened = sim::Machine::Open(
            machineFolder(), sim::TimeBaseKind::virtualTime, 1.0,
            [&](sim::Machine& machine) -> std::unique_ptr<sim::FrontEnd> {
                // The front end keeps a reference to the player, so the caller's player must
                // outlive the machine returned here.
                return std::make_unique<HeadlessFrontEnd>(machine, player, screenFile());
            });
        if (!opened) {
            ADD_FAILURE() << opened.error().text();
            return nullptr;
        }
        return std::move(opened).value();
    }

private:
    // The fixture is destroyed after the test body, so a machine held in a local there is closed
    // before its folder goes.
    test_support::TemporaryFolder scratch_{"horvil-headless"};
};

// Waits for a key as a program does, polling; gives up after `polls`.
std::optional<platform::KeyPress> WaitForKey(platform::Pc& pc, int polls) {
    for (int i = 0; i < polls; ++i) {
        if (auto key = pc.keyboard.Poll()) {
            return key;
        }
    }
    return std::nullopt;
}

bool WriteDosFile(platform::Files& files, std::string_view path, std::string_view bytes) {
    auto handle = files.Open(path, platform::OpenMode::output);
    if (!handle) {
        return false;
    }
    // The result is kept rather than returned at once, so that the handle is closed after a failed
    // write too.
    const bool written = files.Write(handle.value(), bytes).ok();
    return files.Close(handle.value()).ok() && written;
}

TEST_F(HeadlessMachineTest, ScriptDrivesBothStartsAcrossARestart) {
    headless::KeyScript script = headless::ParseKeyScript(
        "# two program starts\n"
        "expect FIRST START\n"
        "key Enter\n"
        "expect SECOND START\n"
        "type Y\n");
    ASSERT_TRUE(script.ok()) << headless::FormatScriptErrors(script);
    // The script is moved away here, so its errors had to be checked before. The player stands
    // before the machine and is therefore destroyed after it.
    headless::ScriptPlayer player(std::move(script));
    auto machine = Open(player);
    ASSERT_NE(machine, nullptr);

    std::vector<platform::KeyPress> keys;
    int starts = 0;
    machine->SetProgramRunner([&](platform::Pc& pc) {
        ++starts;
        pc.screen.Print(starts == 1 ? "FIRST START" : "SECOND START", true);
        const auto key = WaitForKey(pc, 10000);
        EXPECT_TRUE(key.has_value()) << "start " << starts;
        if (key) {
            keys.push_back(*key);
        }
        if (starts == 1) {
            // The restarted machine finds the program's path in this file, which brings about the
            // second start; the count of two below depends on it.
            EXPECT_TRUE(WriteDosFile(pc.files, "C:\\AUTOEXEC.BAT", "C:\\Y2K\\Horvil.exe\r\n"));
            // Leaves the runner by exception, so the first start never reaches the return below.
            throw platform::MachineRestart{};
        }
        return 0;
    });
    const auto followed = machine->RunFromPrompt("C:\\Y2K", "Horvil.exe", {}, 8);
    ASSERT_TRUE(followed.ok()) << followed.error().text();
    const sim::MachineOutcome& outcome = followed.value();
    EXPECT_NO_THROW(player.CheckFinished());

    EXPECT_EQ(outcome.kind, sim::MachineOutcome::Kind::prompt);
    EXPECT_EQ(starts, 2);
    // Must stop the test on a wrong count, as both elements are read next.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].character, '\r');
    EXPECT_EQ(keys[1].character, 'Y');

    // The last start's screen: 25 lines, the POST cleared the first one's.
    const std::string dump = test_support::ReadWholeFile(screenFile());
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 25) << dump;
    EXPECT_NE(dump.find("SECOND START"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("FIRST START"), std::string::npos) << dump;
}

TEST_F(HeadlessMachineTest, ExpectThatNeverComesFailsTheRun) {
    headless::KeyScript script = headless::ParseKeyScript("expect NEVER SHOWN\n");
    ASSERT_TRUE(script.ok()) << headless::FormatScriptErrors(script);
    headless::ScriptPlayer player(std::move(script));
    auto machine = Open(player);
    ASSERT_NE(machine, nullptr);
    machine->SetProgramRunner([](platform::Pc& pc) {
        pc.screen.Print("WAITING", true);
        // Three minutes of polls: longer than an expect may wait.
        WaitForKey(pc, 180000);
        // Giving up on the key ends the program with 0, so the runner itself reports nothing
        // wrong; the failure has to come from the script player.
        return 0;
    });
    // The failure leaves RunFromPrompt as an exception and not as an error in its result, so a
    // caller that looks only at the result would miss it.
    EXPECT_THROW(machine->RunFromPrompt("C:\\Y2K", "Horvil.exe", {}, 8), headless::ScriptFailure);
}

}  // namespace
}  // namespace horvil::app
