// For the end-to-end tests: the built (or installed) programs started as a
// user would start them, with their output and exit status, and temporary
// folders that go away with the test.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/programs/host_folders.h"

namespace horvil::e2e {

namespace fs = std::filesystem;

// An environment variable for a started program: a value, or unset.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

struct ProgramResult {
    int status = -1;  // the wait status
    std::string out;
    std::string err;
    bool exited() const { return WIFEXITED(status); }
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

using test_support::FileNamesIn;
using test_support::FindIgnoringCase;
using test_support::ReadWholeFile;
using test_support::TemporaryFolder;

// Applies the changes to this process's environment (in a child only).
inline void ApplyEnvironment(const std::vector<EnvironmentChange>& changes) {
    for (const auto& [name, value] : changes) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

// Replaces this process (a child) with `arguments[0]`; returns only when
// that fails, with the exit code a shell gives a program it cannot start.
inline int ExecuteProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    return 127;
}

// Runs the program `arguments[0]` with no terminal (standard input from
// /dev/null) and waits for it.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments,
                                const std::vector<EnvironmentChange>& environment = {}) {
    TemporaryFolder folder;
    const fs::path outPath = folder.path() / "out";
    const fs::path errPath = folder.path() / "err";
    ProgramResult result;
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) {
            ::_exit(126);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setsid();  // no controlling terminal either
        ApplyEnvironment(environment);
        ::_exit(ExecuteProgram(arguments));
    }
    if (child > 0) {
        ::waitpid(child, &result.status, 0);
    }
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

}  // namespace horvil::e2e
