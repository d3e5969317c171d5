// Measures the terminal front end through a pty: the processor time a key
// wait takes, and the bytes the terminal receives while only clock digits
// change, for a probe that stands for the key reader. Prints the figures; it
// asserts nothing. (scripts/bench measures the program itself.)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "testing/term/probe_program.h"
#include "testing/term/pty_harness.h"

namespace {

using namespace horvil;
using namespace std::chrono;

// The clock texts go on rows 5 to 12, from column 40.
constexpr int kClockRows = 8;
// The window is both the length of the capture loop and the divisor of the byte rate, so the two
// stay in step.
constexpr auto kWindow = seconds(10);

// User and system time of the whole process, in seconds: 1 s 250000 us of user time and 0 s 500000
// us of system time give 1.75.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A clock that moves on 1193182 / 65536 times a second, as the BIOS's tick
// count does: the host time from now until it next moves.
nanoseconds UntilNextTick(steady_clock::time_point start) {
    constexpr nanoseconds kTick(54'925'494);
    const nanoseconds since = steady_clock::now() - start;
    return (since / kTick + 1) * kTick - since;
}

// Waits for keys; with `clock`, reads a clock and rewrites eight clock texts
// on every poll, as the key reader does while the results grid is shown, and
// a poll waits for the next tick of the clock. Key 'r' shows the processor
// share since the first poll on row 25.
int WaitForKeys(bool clock) {
    const auto start = steady_clock::now();
    const double startCpu = CpuSeconds();
    long polls = 0;
    return term::testing::RunProbe(
        [](platform::TextBuffer& buffer) {
            buffer.SetColour(platform::colour::yellow, platform::colour::blue);
            buffer.Clear();
        },
        [&](platform::TextBuffer& buffer, platform::KeyPress key) {
            if (key.character == 'r') {
                const double wall = duration<double>(steady_clock::now() - start).count();
                char text[80];
                std::snprintf(text, sizeof text, "RESULT cpu %.2f%% polls/s %.0f",
                              100.0 * (CpuSeconds() - startCpu) / wall, polls / wall);
                buffer.Locate(25, 1);
                buffer.Print(text, false);
            }
            return key.character != 'q';
        },
        [&](platform::TextBuffer& buffer) {
            ++polls;
            if (!clock) {
                return;
            }
            const long elapsed = duration_cast<seconds>(steady_clock::now() - start).count();
            for (int row = 0; row < kClockRows; ++row) {
                char text[16];
                std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", (12 + elapsed / 3600) % 24,
                              (elapsed / 60) % 60, elapsed % 60);
                buffer.Locate(5 + row, 40);
                buffer.Print(text, false);
            }
        },
        clock ? term::testing::ProbeClock{[start] { return UntilNextTick(start); }}
              : term::testing::ProbeClock{});
}

void Measure(const char* name, bool clock, const char* terminalType) {
    term::testing::PtySession session(25, 80, {{"TERM", terminalType}, {"LC_ALL", "C.UTF-8"}},
                                      [clock] { return WaitForKeys(clock); });
    // The first painting of the screen must be over before the byte count starts, or it would be
    // charged to the waiting.
    session.PumpUntilQuiet(milliseconds(300));
    const std::size_t before = session.bytesRead();
    const auto end = steady_clock::now() + kWindow;
    session.StartCapture();
    while (steady_clock::now() < end) {
        session.ReadOutput(milliseconds(10));
    }
    const std::string sample = session.TakeCaptured().substr(0, 120);
    // The count is taken before 'r' is typed, so the bytes that draw the result row stay out of
    // the rate.
    const std::size_t bytes = session.bytesRead() - before;
    session.TypeCharacter(U'r');
    // The probe prints on row 25 counted from 1; RowText counts from 0, hence 24.
    session.PumpUntil([&] { return session.RowText(24).starts_with("RESULT"); });
    std::printf("%-28s %-15s %s, terminal received %.1f bytes/s\n", name, terminalType,
                session.RowText(24).c_str(),
                static_cast<double>(bytes) / duration<double>(kWindow).count());
    std::printf("  a sample of what it received: ");
    for (const char c : sample) {
        // Control bytes and those from 0x7F up are shown in hex, so an escape prints as \x1B and
        // cannot act on the terminal that shows the figures.
        std::printf(c >= ' ' && c < 0x7F ? "%c" : "\\x%02X", static_cast<unsigned char>(c));
    }
    std::printf("\n");
    session.TypeCharacter(U'q');
    session.WaitForExit();
}

}  // namespace

// The wait without clocks is the baseline for the two clock runs, which differ in terminal type
// alone.
int main() {
    Measure("key wait", false, "xterm-256color");
    Measure("key wait, 8 clocks ticking", true, "xterm-256color");
    Measure("key wait, 8 clocks ticking", true, "screen");
    return 0;
}
