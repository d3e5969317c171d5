#include "platform/call_gate.h"

#include <utility>

namespace horvil::platform {

void TickDelivery::Register(Handler handler, std::chrono::microseconds now) {
    handler_ = std::move(handler);
    start_ = now;
    delivered_ = 0;
    ScheduleNext();
}

void TickDelivery::Unregister() {
    handler_ = nullptr;
    delivered_ = 0;
    ScheduleNext();
}

void TickDelivery::ScheduleNext() {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    // Second n + 1 is due when a whole n + 1 seconds have passed since the
    // start; a start so late that it has no such moment has none due.
    const std::int64_t limit = microseconds::max().count();
    const std::int64_t offset = (delivered_ + 1) * microseconds(seconds(1)).count();
    if (!handler_ || start_.count() > limit - offset) {
        nextDue_ = microseconds::max();
        return;
    }
    nextDue_ = start_ + microseconds(offset);
}

void TickDelivery::DeliverSeconds(std::chrono::microseconds now) {
    if (!handler_ || running_) {
        return;
    }
    // The flag is cleared on every way out, the handler's non-returning
    // program ends included.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running{running_};
    while (handler_) {
        const auto due = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
        if (delivered_ >= due) {
            break;
        }
        ++delivered_;
        ScheduleNext();
        Handler current = handler_;  // the handler may unregister itself
        current();
    }
}

}  // namespace horvil::platform
