/*
 * Brings the terminal in line with the cell buffer by comparing it with a copy of the cells last
 * sent. The buffer's version decides whether a comparison is worth making, and a pending
 * whole-screen flag overrides it. Update also limits the rate, while RefreshNow and Resize do not.
 */
#include "platform/term/renderer.h"

#include <algorithm>
#include <string>

namespace horvil::term {

namespace {

constexpr int kColumns = platform::kScreenColumns;

}  // namespace

Renderer::Renderer(Terminal& terminal, const platform::TextBuffer& buffer, Clock now)
    : terminal_(terminal), buffer_(buffer), now_(std::move(now)) {}

std::string SizeRequestText(int columns, int rows) {
    return "Horvil needs a terminal of 80 columns by 25 rows; this one is " +
           std::to_string(columns) + "x" + std::to_string(rows);
}

bool Renderer::tooSmall() const {
    return terminal_.rows() < platform::kScreenRows ||
           terminal_.columns() < platform::kScreenColumns;
}

void Renderer::Update() {
    if (buffer_.version() == shownVersion_ && !wholeScreenDue_) {
        return;
    }
    // Returning here leaves the shown version untouched, so the change stays pending for a later
    // call.
    if (now_() - lastRefresh_ < kRefreshInterval) {
        return;
    }
    Draw();
}

void Renderer::RefreshNow() {
    if (buffer_.version() == shownVersion_ && !wholeScreenDue_) {
        return;
    }
    Draw();
}

void Renderer::Resize() {
    wholeScreenDue_ = true;
    // The request names the terminal's size, so a new size needs a new text.
    requestShown_ = false;
    Draw();
}

void Renderer::ShowSizeRequest() {
    terminal_.Erase();
    const std::string text = SizeRequestText(terminal_.columns(), terminal_.rows());
    // A width of at least 1 keeps the loop advancing through the text. At width 40, the 67
    // characters for a 40x12 terminal take rows of 40 and 27.
    const int width = std::max(1, terminal_.columns());
    int row = 0;
    for (std::size_t start = 0; start < text.size() && row < terminal_.rows();
         start += static_cast<std::size_t>(width), ++row) {
        terminal_.DrawText(row, 0, std::string_view(text).substr(start, width));
    }
    terminal_.Refresh();
    requestShown_ = true;
}

void Renderer::Draw() {
    lastRefresh_ = now_();
    shownVersion_ = buffer_.version();
    if (tooSmall()) {
        if (!requestShown_) {
            ShowSizeRequest();
        }
        // Cells are not copied while the request is up, so the first draw at a sufficient size
        // must send them all.
        wholeScreenDue_ = true;
        return;
    }
    const bool whole = wholeScreenDue_;
    if (whole) {
        terminal_.Erase();
        wholeScreenDue_ = false;
        requestShown_ = false;
    }
    // A whole draw has erased the screen, so it must be refreshed whatever the cells hold.
    bool drawn = whole;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
        // Buffer positions count from 1 and terminal positions from 0; the pointer then walks the
        // row's 80 cells.
        const platform::Cell* cells = &buffer_.At(row, 1);
        platform::Cell* shown = &shown_[static_cast<std::size_t>((row - 1) * kColumns)];
        if (!whole && std::equal(cells, cells + kColumns, shown)) {
            continue;
        }
        for (int column = 0; column < kColumns; ++column) {
            if (whole || cells[column] != shown[column]) {
                terminal_.DrawCell(row - 1, column, cells[column]);
                shown[column] = cells[column];
                drawn = true;
            }
        }
    }
    if (drawn) {
        terminal_.Refresh();
    }
}

}  // namespace horvil::term
