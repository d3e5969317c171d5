// For the sweeps of whole runs: child processes that run side by side, a
// few at a time, each ending with its result as exit status. A child may end
// the process at any point (as a crash planted by the fault plan does): the
// parent only reads the status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "testing/programs/single_threaded.h"

namespace horvil::test_support {

class ChildPool {
public:
    explicit ChildPool(int width) : width_(width) {}

    // Runs `work` in a child that ends with its result as exit status; the
    // child's number for `Status`.
    int Start(const std::function<int()>& work) {
        while (static_cast<int>(running_.size()) >= width_) {
            Reap();
        }
        // A process that keeps other threads for good is waited for once.
        if (!threadsStay_) {
            threadsStay_ = !WaitUntilSingleThreaded();
        }
        const pid_t child = ::fork();
        if (child < 0) {
            statuses_.push_back(-1);  // no child to be had: the case fails
            return static_cast<int>(statuses_.size()) - 1;
        }
        if (child == 0) {
            ::_exit(work());
        }
        const int number = static_cast<int>(statuses_.size());
        statuses_.push_back(-1);
        running_[child] = number;
        return number;
    }
    void WaitAll() {
        while (!running_.empty()) {
            Reap();
        }
    }
    // The exit status of a child that ended; -1 for one ended by a signal.
    int Status(int number) const { return statuses_[static_cast<std::size_t>(number)]; }

    // Half the host's cores, at least one and at most eight: the sweeps run
    // alone, and a child is a whole machine.
    static int Workers() {
        const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
        return static_cast<int>(std::clamp(cores / 2, 1L, 8L));
    }

private:
    void Reap() {
        int status = 0;
        const pid_t child = ::waitpid(-1, &status, 0);
        const auto found = running_.find(child);
        if (found == running_.end()) {
            return;
        }
        statuses_[static_cast<std::size_t>(found->second)] =
            WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        running_.erase(found);
    }
    int width_;
    bool threadsStay_ = false;
    std::map<pid_t, int> running_;
    std::vector<int> statuses_;
};

}  // namespace horvil::test_support
