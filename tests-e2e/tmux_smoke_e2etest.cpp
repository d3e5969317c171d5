// A smoke run in a real terminal multiplexer: `horvil /C` in a detached tmux
// session of 80x25, its pane read back with capture-pane. Skipped when tmux
// is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "program_run.h"

namespace horvil::e2e {
namespace {

// Drives the program through separate tmux client runs, which reach one server by its socket name
// to start the session, capture the pane and send a key. The pane is polled against a deadline,
// because a client's exit does not say what the program has drawn. Enter is sent only after the
// wait for the banner's prompt, and the login form is looked for after that. TearDown ends the
// server, and the session with it, even when an assertion stopped the test early.
std::optional<std::string> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Steps through the colon-separated entries. For "/usr/bin:/bin" (13 characters) the first end
    // is 8 and start becomes 9; then no colon is found, end is capped at 13 and start becomes 14,
    // which ends the loop.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

class TmuxSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto found = FindOnPath("tmux");
        if (!found) {
            GTEST_SKIP() << "tmux is not installed";
        }
        tmux_ = *found;
        // A server of this test's own, without the user's configuration.
        socket_ = "horvil-e2e-" + std::to_string(::getpid());
    }
    void TearDown() override {
        // TearDown also runs after a skip, when tmux_ is still empty and there is no server to
        // end.
        if (!tmux_.empty()) {
            Tmux({"kill-server"});
        }
    }
    ProgramResult Tmux(std::vector<std::string> arguments) {
        // The full path goes first because execv does not search PATH; the server options must
        // stand before the tmux command.
        arguments.insert(arguments.begin(), {tmux_, "-L", socket_, "-f", "/dev/null"});
        return RunProgram(arguments, {{"LC_ALL", "C.UTF-8"}, {"TMUX", std::nullopt}});
    }

    std::string tmux_;
    std::string socket_;
};

TEST_F(TmuxSmokeTest, AboutBannerComesUp) {
    TemporaryFolder home;
    const std::string command =
        "env -u HORVIL_MACHINE -u XDG_STATE_HOME -u WINDIR -u windir "
        "-u Y2KXORG -u NO_COLOR HOME='" +
        home.path().string() + "' " + HORVIL_PROGRAM + " /C";
    const ProgramResult started =
        Tmux({"new-session", "-d", "-s", "horvil", "-x", "80", "-y", "25", command});
    ASSERT_EQ(started.exitCode(), 0) << started.err;

    std::string pane;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const ProgramResult captured = Tmux({"capture-pane", "-p", "-t", "horvil"});
        pane = captured.out;
        if (pane.find("Press Any Key To Continue") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string firstRow = pane.substr(0, pane.find('\n'));
    EXPECT_EQ(firstRow,
              "┌──────────────────── Horvil  -  Year 2000 Testing Utility ────────────────────╖")
        << pane;
    EXPECT_NE(pane.find("Press F1 for menu or any other key to begin testing"), std::string::npos)
        << pane;

    // A key begins the run: the login form replaces the banner's question.
    // The question shows while its tone still sounds; the program empties
    // the keyboard buffer when it begins to wait, so a person, who reads the
    // question first, presses the key after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Tmux({"send-keys", "-t", "horvil", "Enter"}).exitCode(), 0);
    bool login = false;
    const auto loginDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!login && std::chrono::steady_clock::now() < loginDeadline) {
        pane = Tmux({"capture-pane", "-p", "-t", "horvil"}).out;
        login = pane.find("Login information for testing") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(login) << pane;
}

}  // namespace
}  // namespace horvil::e2e
