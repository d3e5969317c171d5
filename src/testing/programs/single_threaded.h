// For tests that fork without exec: the wait until the process has one
// thread again.
//
// A machine's end closes its folder watches on a short-lived thread of its
// own (the kernel takes some milliseconds over it). A fork while such a
// thread is starting or ending can copy a lock the sanitizer's allocator
// holds for it, and the child then waits on that lock for ever. Waiting for
// those threads to be gone before a fork keeps the child's memory whole.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace horvil::test_support {

// The threads of this process, from /proc/self/task; 0 when unreadable.
inline int ThreadCount() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(tasks);
    return count;
}

// Waits until this process runs on one thread, for `limit` at most; whether
// it does.
inline bool WaitUntilSingleThreaded(
    std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (ThreadCount() > 1) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace horvil::test_support
