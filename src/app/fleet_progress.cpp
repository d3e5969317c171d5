/*
 * Counts the machines that start and end and shows the counts on a stream. Started and Ended
 * change the counts, then either redraw the one bar line or write a line of their own. Tick and
 * Finish only redraw, so without a terminal they write nothing.
 */
#include "app/fleet_progress.h"

#include <cstdio>

namespace horvil::app {

namespace {

constexpr std::size_t kBarWidth = 30;

std::string ElapsedText(std::chrono::seconds elapsed) {
    const long long seconds = elapsed.count();
    char text[32];
    // Minutes do not roll over into hours: 3725 seconds give 62:05.
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

FleetProgress::FleetProgress(std::ostream& out, bool terminal, std::size_t machines)
    : out_(out),
      terminal_(terminal),
      machines_(machines),
      start_(std::chrono::steady_clock::now()) {}

std::string FleetProgress::BarText(std::size_t machines, std::size_t done, std::size_t running,
                                   std::size_t failed, std::chrono::seconds elapsed) {
    // No machines give a full bar instead of a division by zero; 3 of 8 fill 90 / 8 = 11 places.
    // `done` must not exceed `machines`, or the width left over wraps.
    const std::size_t filled = machines == 0 ? kBarWidth : done * kBarWidth / machines;
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
           std::to_string(done) + "/" + std::to_string(machines) + " done, " +
           std::to_string(running) + " running, " + std::to_string(failed) + " failed, " +
           ElapsedText(elapsed);
}

std::chrono::seconds FleetProgress::Elapsed() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            start_);
}

void FleetProgress::Draw() {
    // The erase to the line's end removes what a longer earlier text left.
    out_ << "\r" << BarText(machines_, done_, running_, failed_, Elapsed()) << "\x1b[K"
         << std::flush;
}

void FleetProgress::Started(const std::string& name) {
    ++running_;
    if (terminal_) {
        Draw();
    } else {
        out_ << name << ": started\n" << std::flush;
    }
}

void FleetProgress::Ended(const std::string& name, bool completed, const std::string& ending) {
    // An end without a start must not wrap the unsigned count.
    if (running_ > 0) {
        --running_;
    }
    ++done_;
    if (!completed) {
        ++failed_;
    }
    if (terminal_) {
        Draw();
    } else {
        out_ << name << ": " << ending << " (" << done_ << "/" << machines_ << " done, " << failed_
             << " failed, " << ElapsedText(Elapsed()) << ")\n"
             << std::flush;
    }
}

void FleetProgress::Tick() {
    if (terminal_) {
        Draw();
    }
}

void FleetProgress::Finish() {
    if (terminal_) {
        Draw();
        out_ << "\n" << std::flush;
    }
}

}  // namespace horvil::app
