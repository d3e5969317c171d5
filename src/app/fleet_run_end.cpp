#include "app/fleet_run_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace horvil::app {

bool SayToFleet(int fd, char what, int status) {
    const char word[2] = {what, static_cast<char>(status)};
    ssize_t said = -1;
    do {
        said = ::write(fd, word, sizeof word);
    } while (said < 0 && errno == EINTR);
    return said == static_cast<ssize_t>(sizeof word);
}

RunEndReport RunEndReport::FromEnvironment() {
    const char* named = std::getenv(kRunEndVariable);
    if (named == nullptr) {
        return RunEndReport(-1);
    }
    char* end = nullptr;
    const long fd = std::strtol(named, &end, 10);
    const bool number = end != named && *end == '\0' && fd > STDERR_FILENO && fd < 1024;
    ::unsetenv(kRunEndVariable);
    // Only a pipe is taken for the fleet's: a number that names anything
    // else is left alone.
    struct stat status {};
    if (!number || ::fstat(static_cast<int>(fd), &status) != 0 || !S_ISFIFO(status.st_mode) ||
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0) {
        return RunEndReport(-1);
    }
    return RunEndReport(static_cast<int>(fd));
}

RunEndReport::RunEndReport(RunEndReport&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunEndReport::~RunEndReport() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RunEndReport::Tell(int status) {
    if (fd_ < 0) {
        return;
    }
    // A pipe the fleet no longer reads leaves it the process's end to go by.
    static_cast<void>(SayToFleet(fd_, fleetword::ranTo, status));
    ::close(fd_);
    fd_ = -1;
}

}  // namespace horvil::app
