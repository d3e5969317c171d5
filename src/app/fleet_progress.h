// The progress display of a fleet run: on a terminal one bar redrawn in
// place (machines done, running, failed, time elapsed); elsewhere one plain
// line for each machine that starts or ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace horvil::app {

class FleetProgress {
public:
    FleetProgress(std::ostream& out, bool terminal, std::size_t machines);

    void Started(const std::string& name);
    void Ended(const std::string& name, bool completed, const std::string& ending);
    // Redraws the bar (on a terminal) with the time elapsed.
    void Tick();
    // Leaves the bar's line for what follows.
    void Finish();

    // The bar's text: "[#####-----] 3/8 done, 2 running, 1 failed, 0:42".
    static std::string BarText(std::size_t machines, std::size_t done, std::size_t running,
                               std::size_t failed, std::chrono::seconds elapsed);

private:
    std::chrono::seconds Elapsed() const;
    void Draw();

    std::ostream& out_;
    bool terminal_;
    std::size_t machines_;
    std::size_t done_ = 0;
    std::size_t running_ = 0;
    std::size_t failed_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace horvil::app
