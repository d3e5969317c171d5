#include "platform/keyboard.h"

#include "platform/program_end.h"

namespace horvil::platform {

namespace {

// Marks the handler as running for the life of the object, however the
// handler leaves.
class HandlingBreak {
public:
    explicit HandlingBreak(bool& flag) : flag_(flag) { flag_ = true; }
    ~HandlingBreak() { flag_ = false; }
    HandlingBreak(const HandlingBreak&) = delete;
    HandlingBreak& operator=(const HandlingBreak&) = delete;

private:
    bool& flag_;
};

}  // namespace

std::optional<KeyPress> Keyboard::TakeBreak(std::optional<KeyPress> key) {
    const bool breakKey = key && IsBreakKey(*key);
    const BreakKind kind = breakWatch_ != nullptr ? breakWatch_->Check(breakKey)
                           : breakKey             ? BreakKind::once
                                                  : BreakKind::none;
    if (kind == BreakKind::none) {
        return key;
    }
    if (kind == BreakKind::repeated) {
        throw ProgramStop{};
    }
    if (breakHandler_ && !handlingBreak_) {
        const HandlingBreak handling(handlingBreak_);
        // A copy: the handler may clear its own registration.
        const std::function<void()> handler = breakHandler_;
        handler();
    }
    if (breakKey) {
        return key;
    }
    switch (declinedHostBreaks_++ % 4) {
        case 0:
            return KeyPress{ascii::escape, 0};
        case 2:
            return KeyPress{ascii::enter, 0};
        default:
            return std::nullopt;
    }
}

}  // namespace horvil::platform
