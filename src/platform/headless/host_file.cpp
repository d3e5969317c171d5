/*
 * Replaces the content of a host file by writing a temporary file next to it and renaming that
 * over the target. A failure after the temporary is created removes it again and returns the
 * system's error text with the path concerned.
 */
#include "platform/headless/host_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace horvil::headless {

namespace {

platform::ErrorText Failed(const std::string& what, const std::filesystem::path& path, int error) {
    return platform::ErrorText("cannot " + what + " " + path.string() + ": " +
                               std::strerror(error));
}

// Writes all of `content` to `fd`.
bool WriteAll(int fd, std::string_view content) {
    // write may take fewer bytes than it was given, so the rest goes out on the next turn; a call
    // interrupted by a signal is repeated.
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

platform::TextStatus WriteHostFileWhole(const std::filesystem::path& path,
                                        std::string_view content) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    constexpr mode_t kMode = 0644;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kMode);
    if (fd < 0) {
        return Failed("create", temporary, errno);
    }
    const bool written = WriteAll(fd, content);
    // Saved at once, because close may change errno.
    const int writeError = errno;
    // close stands first in the condition so that the descriptor is released after a failed write
    // too.
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        return Failed("write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failed("replace", path, error);
    }
    return {};
}

}  // namespace horvil::headless
