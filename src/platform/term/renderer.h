// Shows the 80x25 cell buffer on the terminal: only the cells that changed,
// only when the buffer's version moved, and at most about 60 times a second
// unless a key is about to be read. A terminal smaller than 80x25 shows a
// request to enlarge it instead, and the screen comes back on the resize; the
// program runs on meanwhile.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/term/terminal.h"
#include "platform/text_buffer.h"

namespace horvil::term {

class Renderer {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The least time between two refreshes that `Update` makes.
    static constexpr std::chrono::microseconds kRefreshInterval{16'667};

    Renderer(Terminal& terminal, const platform::TextBuffer& buffer,
             Clock now = &std::chrono::steady_clock::now);

    // Shows what changed, unless the last refresh was less than
    // `kRefreshInterval` ago; cheap when nothing changed.
    void Update();
    // Shows what changed now (before a key is read).
    void RefreshNow();
    // The terminal's size changed: everything is drawn again.
    void Resize();
    bool tooSmall() const;

private:
    void Draw();
    void ShowSizeRequest();

    Terminal& terminal_;
    const platform::TextBuffer& buffer_;
    Clock now_;
    std::chrono::steady_clock::time_point lastRefresh_{};
    std::array<platform::Cell, platform::kScreenRows * platform::kScreenColumns> shown_{};
    std::uint64_t shownVersion_ = 0;
    bool wholeScreenDue_ = true;
    bool requestShown_ = false;
};

// The request a terminal of `columns` x `rows` shows instead of the screen.
std::string SizeRequestText(int columns, int rows);

}  // namespace horvil::term
