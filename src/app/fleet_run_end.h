// How a process a fleet started tells the fleet how it ended before the
// process is gone. The end of a process waits until the kernel is done with
// everything it held (the watches of a machine's folder listings take tens
// of milliseconds to go); the fleet goes on at the word of the process and
// reaps it later. Each process has a pipe to the fleet on which it says one
// word of two bytes once everything it does is done: what it is about and
// its status.
//
// A run learns the pipe's descriptor from HORVIL_RUN_END_FD, and says its
// end once its files are written and its output is flushed.
#pragma once

namespace horvil::app {

inline constexpr const char* kRunEndVariable = "HORVIL_RUN_END_FD";

// The first byte of a word; the second is the status.
namespace fleetword {
inline constexpr char ranTo = 'e';       // the run ended with the exit status
inline constexpr char notStarted = 's';  // the run could not be started (status 0)
inline constexpr char making = 'm';      // the making ended: 0 made, 1 not
}  // namespace fleetword

// Says `what` and `status` on `fd`; false when the pipe did not take both.
bool SayToFleet(int fd, char what, int status);

// The run's side: the pipe named in the environment, taken out of it at
// the start so that nothing the run starts inherits it.
class RunEndReport {
public:
    static RunEndReport FromEnvironment();
    RunEndReport(const RunEndReport&) = delete;
    RunEndReport& operator=(const RunEndReport&) = delete;
    RunEndReport(RunEndReport&& other) noexcept;
    RunEndReport& operator=(RunEndReport&&) = delete;
    ~RunEndReport();

    // Tells the fleet the run ended with `status` (nothing when no fleet
    // started it), and closes the pipe.
    void Tell(int status);

private:
    explicit RunEndReport(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace horvil::app
