/*
 * Sends the bytes of a print document to a host file, to the `lp` command, or nowhere, as the
 * setting says. DoOpen prepares the target, Emit carries the bytes of both send methods, and
 * DoClose finishes the document. For a file the bytes go out as they come, while for the spooler
 * they gather in job_ and leave at the close, so a spooler failure shows only there.
 */
#include "platform/sim/machine/lpt1_printer.h"

#include "platform/sim/dos/host_file_ops.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace horvil::sim {

Lpt1Printer::~Lpt1Printer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Lpt1Printer::DoOpen() {
    switch (setting_.kind) {
        case PrinterSetting::Kind::none:
            return false;
        case PrinterSetting::Kind::file:
            if (fd_ < 0) {
                fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            }
            open_ = fd_ >= 0;
            return open_;
        case PrinterSetting::Kind::spooler:
            job_.clear();
            open_ = true;
            return true;
    }
    return false;
}

bool Lpt1Printer::Emit(std::string_view bytes) {
    if (!open_) {
        return false;
    }
    if (setting_.kind == PrinterSetting::Kind::spooler) {
        job_ += bytes;
        return true;
    }
    return WriteAll(fd_, bytes) == 0;
}

bool Lpt1Printer::DoSendLine(std::string_view bytes) {
    return Emit(bytes) && Emit("\r\n");
}

bool Lpt1Printer::DoSend(std::string_view bytes) {
    return Emit(bytes);
}

bool Lpt1Printer::SpoolJob() {
    int pipeFds[2];
    // Close-on-exec keeps the write end out of the child; if `lp` held a copy, it would wait
    // forever for the end of its input.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    std::vector<std::string> arguments = {"lp", "-s", "-o", "raw"};
    if (!setting_.destination.empty()) {
        arguments.push_back("-d");
        arguments.push_back(setting_.destination);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // The spooler is found on PATH and started directly: no shell sees the
    // document or the destination.
    const int spawned = ::posix_spawnp(&child, "lp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    if (spawned != 0) {
        ::close(pipeFds[1]);
        return false;
    }
    // The write end is closed before the wait, as `lp` reads until that end.
    const bool written = WriteAll(pipeFds[1], job_) == 0;
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    job_.clear();
    // A job counts as printed only when all bytes were written and `lp` exited with 0.
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Lpt1Printer::DoClose() {
    if (!open_) {
        return false;
    }
    open_ = false;
    if (setting_.kind == PrinterSetting::Kind::spooler) {
        return SpoolJob();
    }
    const bool synced = ::fsync(fd_) == 0;
    ::close(fd_);
    fd_ = -1;
    return synced;
}

}  // namespace horvil::sim
