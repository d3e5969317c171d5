/*
 * Listens on the pipe of a started process and owns its read end. Listen gathers the two bytes of
 * a word, over several calls if need be, and closes the pipe at the word or at its end. From then
 * on report_ is -1 and further calls return at once.
 */
#include "app/fleet_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/fleet_run_end.h"

namespace horvil::app {

MachineProcess::MachineProcess(pid_t id, int report) : id_(id), report_(report) {
    if (report_ >= 0) {
        const int flags = ::fcntl(report_, F_GETFL);
        // A pipe left blocking only makes Listen wait for the word.
        static_cast<void>(::fcntl(report_, F_SETFL, flags | O_NONBLOCK));
    }
}

// The source gives up the descriptor, so its destructor does not close it a second time.
MachineProcess::MachineProcess(MachineProcess&& other) noexcept
    : id_(other.id_),
      report_(std::exchange(other.report_, -1)),
      heard_(std::move(other.heard_)),
      word_(other.word_) {}

MachineProcess& MachineProcess::operator=(MachineProcess&& other) noexcept {
    if (this != &other) {
        Close();
        id_ = other.id_;
        report_ = std::exchange(other.report_, -1);
        heard_ = std::move(other.heard_);
        word_ = other.word_;
    }
    return *this;
}

MachineProcess::~MachineProcess() {
    Close();
}

void MachineProcess::Close() {
    if (report_ >= 0) {
        ::close(report_);
        report_ = -1;
    }
}

bool MachineProcess::Listen() {
    while (report_ >= 0 && !word_) {
        char bytes[2];
        // Asks only for the bytes still missing: with one held, it reads one.
        const ssize_t got = ::read(report_, bytes, sizeof bytes - heard_.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return false;
        }
        if (got <= 0) {
            Close();  // closed without a word (or unreadable): nothing more comes
            break;
        }
        heard_.append(bytes, static_cast<std::size_t>(got));
        if (heard_.size() == 2) {
            // Where char is signed, the cast keeps a status of 200 from becoming -56.
            word_ = Word{heard_[0], static_cast<unsigned char>(heard_[1])};
            Close();
        }
    }
    return true;
}

std::string MachineProcess::TakeStop() {
    Listen();
    if (word_ && word_->what == fleetword::notStarted) {
        return "could not be started";
    }
    return {};
}

}  // namespace horvil::app
