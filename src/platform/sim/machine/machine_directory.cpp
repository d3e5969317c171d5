#include "platform/sim/machine/machine_directory.h"

#include "platform/sim/dos/host_file_ops.h"
#include "platform/sim/dos/leftover_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace horvil::sim {

namespace {

platform::ErrorText ErrnoText(std::string_view what, const std::filesystem::path& path) {
    return platform::ErrorText(std::string(what) + " " + path.string() + ": " +
                               std::strerror(errno));
}

}  // namespace

unsigned ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

namespace {

// The mode of a file written whole: the mode of the file it replaces, or for
// a new file what the user's umask leaves of 0666.
mode_t ModeForReplacement(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return status.st_mode & 07777;
    }
    return 0666 & ~ProcessUmask();
}

}  // namespace

platform::TextResult<MachineLock> MachineLock::Acquire(const MachineDirectory& directory) {
    const auto path = directory.lockFile();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return ErrnoText("cannot open the machine lock", path);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        platform::ErrorText error =
            errno == EWOULDBLOCK ? platform::ErrorText("the machine " + directory.root().string() +
                                                       " is in use by another run")
                                 : ErrnoText("cannot lock the machine", path);
        ::close(fd);
        return error;
    }
    return MachineLock(fd);
}

MachineLock& MachineLock::operator=(MachineLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

MachineLock::~MachineLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

platform::TextStatus ReplaceFileAtomically(const std::filesystem::path& path,
                                           std::string_view content) {
    const auto folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // Built by appending: GCC 12 misreads `"." + name` as an overlapping copy.
    // The name is exactly one that a later start takes for a dead run's
    // (leftover_files.h); the file is locked while it lives.
    std::string temporaryName(".");
    temporaryName.append(path.filename().string()).append(".horvil-XXXXXX.tmp");
    constexpr int kSuffixLength = 4;  // ".tmp"
    constexpr int kAttempts = 16;
    std::string pattern;
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        pattern = (folder / temporaryName).string();
        fd = ::mkstemps(pattern.data(), kSuffixLength);
        if (fd < 0) {
            return ErrnoText("cannot create a temporary file beside", path);
        }
        if (!HoldNewTemporary(AT_FDCWD, pattern.c_str(), fd)) {
            ::close(fd);  // a start took it for a dead run's: another name
            fd = -1;
        }
    }
    if (fd < 0) {
        return platform::ErrorText("cannot hold a temporary file beside " + path.string());
    }
    const std::filesystem::path temporary = pattern;
    auto fail = [&](std::string_view what) {
        platform::ErrorText text = ErrnoText(what, temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return text;
    };
    if (::fchmod(fd, ModeForReplacement(path)) != 0) {
        return fail("cannot set the mode of");
    }
    if (WriteAll(fd, content) != 0) {
        return fail("cannot write");
    }
    if (::fsync(fd) != 0) {
        return fail("cannot flush");
    }
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return ErrnoText("cannot close", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        platform::ErrorText text = ErrnoText("cannot rename into place", path);
        ::unlink(temporary.c_str());
        return text;
    }
    // The new file is in place once renamed. Flushing the folder makes the
    // rename last through a crash of the host; a folder that cannot be opened
    // or flushed (some file systems refuse) takes nothing from it.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace horvil::sim
