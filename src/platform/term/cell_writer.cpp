#include "platform/term/cell_writer.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/text_buffer.h"

namespace horvil::term {

namespace {

// The sequence `step` `count` times; nothing when it is missing.
std::optional<std::string> Repeated(const std::string& step, int count) {
    if (count > 0 && step.empty()) {
        return std::nullopt;
    }
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += step;
    }
    return bytes;
}

// The ways to reach `to` from `from` along one axis: not at all, by the
// absolute sequence, or step by step (up to four steps).
std::vector<std::string> Ways(int from, int to, const std::function<std::string(int)>& absolute,
                              const std::string& forward, const std::string& backward) {
    if (from == to) {
        return {std::string()};
    }
    std::vector<std::string> ways;
    if (absolute) {
        if (std::string bytes = absolute(to); !bytes.empty()) {
            ways.push_back(std::move(bytes));
        }
    }
    constexpr int kMostSteps = 4;
    if (std::abs(to - from) <= kMostSteps) {
        if (const std::optional<std::string> steps =
                Repeated(to > from ? forward : backward, std::abs(to - from))) {
            ways.push_back(*steps);
        }
    }
    return ways;
}

}  // namespace

std::string CursorMove(const CursorSequences& sequences, int fromRow, int fromColumn, int row,
                       int column) {
    std::string best = sequences.address(row, column);
    if (fromRow < 0 || fromColumn < 0) {
        return best;
    }
    // Downward steps are left out: the line feed is not one on every output.
    for (const std::string& vertical : Ways(fromRow, row, sequences.row, "", sequences.up)) {
        for (const std::string& horizontal :
             Ways(fromColumn, column, sequences.column, sequences.right, sequences.left)) {
            if (vertical.size() + horizontal.size() < best.size()) {
                best = vertical + horizontal;
            }
        }
    }
    return best;
}

CellWriter::CellWriter(CellWriterOutput output, ColourDepth depth, int columns)
    : output_(std::move(output)), depth_(depth), columns_(columns) {}

void CellWriter::Put(int row, int column, const platform::Cell& cell) {
    std::string bytes;
    if (row != row_ || column != column_) {
        bytes = CursorMove(output_.cursor, row_, column_, row, column);
    }
    const CellLook look = LookOf(cell.attribute, depth_);
    bytes += LookChange(look);
    look_ = look;
    bytes += cell.character == 0 ? std::string_view(" ") : platform::Cp437ToUtf8(cell.character);
    output_.write(bytes);
    row_ = row;
    column_ = column + 1;
    // After the last column the cursor waits to wrap: where it stands
    // depends on the terminal.
    if (column_ >= columns_) {
        row_ = -1;
        column_ = -1;
    }
}

void CellWriter::Forget() {
    row_ = -1;
    column_ = -1;
    look_.reset();
}

void CellWriter::Settle(const CellLook& normal) {
    std::string bytes = output_.sequences.reset;
    if (depth_ != ColourDepth::monochrome) {
        bytes += Colours(normal);
    }
    output_.write(bytes);
    output_.home();
    Forget();
}

std::string CellWriter::Colours(const CellLook& look) const {
    const PairColours colours = ColoursOfPair(look.pair, depth_);
    return output_.sequences.foreground(colours.foreground) +
           output_.sequences.background(colours.background);
}

std::string CellWriter::LookChange(const CellLook& look) const {
    if (look_ && *look_ == look) {
        return {};
    }
    // An attribute is switched off only by the reset, which takes the
    // colours with it.
    const bool reset = !look_ || (look_->bold && !look.bold) || (look_->reverse && !look.reverse);
    std::string bytes = reset ? output_.sequences.reset : std::string();
    if (look.bold && (reset || !look_->bold)) {
        bytes += output_.sequences.bold;
    }
    if (look.reverse && (reset || !look_->reverse)) {
        bytes += output_.sequences.reverse;
    }
    if (depth_ == ColourDepth::monochrome || (!reset && look_->pair == look.pair)) {
        return bytes;
    }
    if (reset) {
        return bytes + Colours(look);
    }
    const PairColours from = ColoursOfPair(look_->pair, depth_);
    const PairColours to = ColoursOfPair(look.pair, depth_);
    if (from.foreground != to.foreground) {
        bytes += output_.sequences.foreground(to.foreground);
    }
    if (from.background != to.background) {
        bytes += output_.sequences.background(to.background);
    }
    return bytes;
}

}  // namespace horvil::term
