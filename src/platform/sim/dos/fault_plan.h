// A plan of faults for tests of what a program does when its files fail or
// its process dies: every file operation of the simulated PC consults it.
//
// The plan counts the operations, so a clean run tells how many there are
// (N); then a test fails operation k with a given error (that one only, or
// every operation from k on), or ends the process at operation k, before the
// operation has any effect or right after it. A failed operation has no
// effect; the plan tells which operation it was. With no fault planned the
// plan only counts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace horvil::sim {

enum class FaultTiming : std::uint8_t {
    before,  // the process ends before the operation does anything
    after,   // the process ends once the operation is done
};

class FaultPlan {
public:
    // The exit status of a process ended by the plan, as after SIGKILL.
    static constexpr int kCrashStatus = 137;

    // Operation `k` (counted from 1) fails with `error`; with `persistent`
    // every later operation fails too. Forgets the operation failed before.
    void FailAt(std::int64_t k, platform::FileError error, bool persistent = false);
    // The process ends with kCrashStatus at operation `k`.
    void CrashAt(std::int64_t k, FaultTiming timing);
    // Runs while an appended record holds its lock, before it writes: a test
    // stands a writer still there (to kill it) or writes a torn record on the
    // locked descriptor.
    void WhileAppendLocked(std::function<void(int fd)> hook) { appendLocked_ = std::move(hook); }
    // Keeps the name of every operation from now on, for `operations`.
    void RecordOperations() { recording_ = true; }
    // The operations begun while recording, as `firstFailed` names them.
    const std::vector<std::string>& operations() const { return operations_; }
    // No fault planned; the count goes on.
    void Clear();

    // The number of operations begun so far.
    std::int64_t count() const { return count_; }
    // The first operation the plan failed, as "Close C:\AUTOEXEC.BAT"; empty
    // while none has failed.
    const std::string& firstFailed() const { return firstFailed_; }

    // For the file service: operation `name` on `path` (empty for one that
    // names no file) begins. Counts it, ends the process when planned, and
    // returns the error the operation must fail with.
    std::optional<platform::FileError> BeginOperation(std::string_view name, std::string_view path);
    // For the file service: the operation begun last has done its work.
    void EndOperation() const;
    // For the file service: an append holds its lock on `fd`.
    void AppendLocked(int fd) const;

private:
    std::int64_t count_ = 0;
    std::int64_t failAt_ = 0;
    platform::FileError failure_ = platform::FileError::ioError;
    bool persistent_ = false;
    std::int64_t crashAt_ = 0;
    FaultTiming crashTiming_ = FaultTiming::before;
    std::function<void(int fd)> appendLocked_;
    std::string firstFailed_;
    bool recording_ = false;
    std::vector<std::string> operations_;
};

}  // namespace horvil::sim
