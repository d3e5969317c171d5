// A process the fleet started (the making of a machine, or its run) as the
// fleet sees it: its id and the read end of its pipe, on which it says one
// word when it is done (fleet_run_end.h). The fleet listens without waiting
// and goes on at the word; the process's end (waitpid) comes after it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace horvil::app {

class MachineProcess {
public:
    // Takes `report`, made non-blocking here.
    MachineProcess(pid_t id, int report);
    MachineProcess(MachineProcess&& other) noexcept;
    MachineProcess& operator=(MachineProcess&& other) noexcept;
    MachineProcess(const MachineProcess&) = delete;
    MachineProcess& operator=(const MachineProcess&) = delete;
    ~MachineProcess();

    pid_t id() const { return id_; }
    // The read end, to wait on (poll); -1 once all is heard.
    int report() const { return report_; }

    // Reads what has come without waiting; true once the word is heard or
    // the pipe closed without one.
    bool Listen();

    // The word heard, as its two bytes (what, status).
    struct Word {
        char what = 0;
        int status = 0;
    };
    std::optional<Word> word() const { return word_; }

    // After the process ended: the reason it stopped before the run, or
    // empty when it became the run.
    std::string TakeStop();

private:
    void Close();

    pid_t id_;
    int report_;
    std::string heard_;
    std::optional<Word> word_;
};

}  // namespace horvil::app
