#include "records/transfer_file.h"

#include <optional>
#include <string>

#include "platform/result.h"
#include "records/whole_file.h"
#include "run/unexpected_failure.h"
#include "screen/file_checks.h"

namespace horvil {

namespace {

constexpr char kQuote = '"';
// A double quote cannot stand inside a quoted item: it is written as this.
constexpr char kQuoteStandIn = '\'';
constexpr std::string_view kLineEnd = "\r\n";

// The field numbers of tests 1 to 10, whose outcomes are counted on reading.
constexpr int kFirstCountedField = field::firstTest;
constexpr int kLastCountedField = field::firstTest + 9;

// Reads the file's items one after the other: a quoted item is the text
// between its quotes (whatever follows up to the next comma or line end is
// dropped); an unquoted item ends at a comma or the line end, its outer
// blanks dropped. Items never span lines.
class ItemReader {
public:
    ItemReader(platform::Files& files, platform::FileHandle handle)
        : files_(files), handle_(handle) {}

    // The next item; nothing at the end of the file.
    std::optional<std::string> Next() {
        if (!hasLine_ && !FetchLine()) {
            return std::nullopt;
        }
        std::string item;
        SkipBlanks();
        if (position_ < line_.size() && line_[position_] == kQuote) {
            const std::size_t close = line_.find(kQuote, position_ + 1);
            const std::size_t stop = close == std::string::npos ? line_.size() : close;
            item = line_.substr(position_ + 1, stop - position_ - 1);
            position_ = stop == line_.size() ? stop : stop + 1;
            const std::size_t comma = line_.find(',', position_);
            FinishItemAt(comma);
        } else {
            const std::size_t comma = line_.find(',', position_);
            const std::size_t stop = comma == std::string::npos ? line_.size() : comma;
            item = line_.substr(position_, stop - position_);
            while (!item.empty() && item.back() == ' ') {
                item.pop_back();
            }
            FinishItemAt(comma);
        }
        return item;
    }

private:
    bool FetchLine() {
        auto read = files_.ReadLine(handle_);
        if (!read.ok() || !read.value().has_value()) {
            return false;
        }
        line_ = std::move(*read.value());
        position_ = 0;
        hasLine_ = true;
        return true;
    }
    void SkipBlanks() {
        while (position_ < line_.size() && line_[position_] == ' ') {
            ++position_;
        }
    }
    // The item ended at `comma` (npos: at the line end).
    void FinishItemAt(std::size_t comma) {
        if (comma == std::string::npos) {
            hasLine_ = false;
        } else {
            position_ = comma + 1;
        }
    }

    platform::Files& files_;
    platform::FileHandle handle_;
    std::string line_;
    std::size_t position_ = 0;
    bool hasLine_ = false;
};

void CountOutcome(OutcomeCounts& counts, std::string_view value) {
    if (value.empty()) {
        return;
    }
    switch (value.front()) {
        case 'P':
            ++counts[outcome::pass];
            break;
        case 'F':
            ++counts[outcome::fail];
            break;
        case 'S':
            ++counts[outcome::skip];
            break;
        case 'N':
            ++counts[outcome::notApplicable];
            break;
        default:
            break;
    }
}

}  // namespace

platform::TextStatus WriteTransferFile(Run& run, std::string_view path) {
    std::string content;
    for (int number = 1; number <= field::count; ++number) {
        std::string value = run.record.Value(number);
        for (char& character : value) {
            if (character == kQuote) {
                character = kQuoteStandIn;
            }
        }
        content += kQuote;
        content += value;
        content += kQuote;
        content += kLineEnd;
    }
    // The old file stays whole until the new one is complete.
    return WriteWholeFile(run.pc.files, path, content);
}

platform::TextResult<TransferRead> ReadTransferFile(Run& run, std::string_view path) {
    if (!FileExists(run.pc, path)) {
        return TransferRead::notWhole;
    }
    auto opened = run.pc.files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return TransferRead::notWhole;
    }
    ItemReader reader(run.pc.files, opened.value());
    for (int number = 1; number <= field::count; ++number) {
        const auto item = reader.Next();
        if (!item) {
            // A short file stays for a later run; it was only read.
            platform::IgnoreResult(run.pc.files.Close(opened.value()));
            return TransferRead::notWhole;
        }
        run.record.ReplaceValue(number, *item);
        if (number >= kFirstCountedField && number <= kLastCountedField) {
            CountOutcome(run.outcomeCounts, *item);
        }
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(run.pc.files.Close(opened.value()));
    if (const platform::FileStatus deleted = run.pc.files.Delete(path); !deleted) {
        return FileFailure("delete", path, deleted.error());
    }
    return TransferRead::whole;
}

bool PeekTransferFile(platform::Files& files, std::string_view path, RunRecord& record) {
    auto opened = files.Open(path, platform::OpenMode::input);
    if (!opened) {
        return false;
    }
    ItemReader reader(files, opened.value());
    RunRecord read = record;
    bool whole = true;
    for (int number = 1; number <= field::count && whole; ++number) {
        const auto item = reader.Next();
        whole = item.has_value();
        if (whole) {
            read.ReplaceValue(number, *item);
        }
    }
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(files.Close(opened.value()));
    if (whole) {
        record = std::move(read);
    }
    return whole;
}

}  // namespace horvil
