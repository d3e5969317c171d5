/*
 * Reads a text file through a sliding buffer that starts at bufferStart_ and is refilled in
 * chunks. AtEnd and ReadLine both call FillUpToPosition before they look at a byte, and it drops
 * what was consumed. MoveTo only records the target; the next read does the skipping. position_
 * must not fall below bufferStart_, since their unsigned difference is the index into the buffer.
 */
#include "screen/text_document.h"

#include "platform/result.h"

namespace horvil {

namespace {

constexpr std::size_t kChunkBytes = 4096;
constexpr char kEndOfFileMark = '\x1A';  // Ctrl-Z
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

}  // namespace

bool TextDocument::Open() {
    Close();
    buffer_.clear();
    bufferStart_ = 0;
    position_ = 0;
    fileEnded_ = false;
    auto opened = files_.Open(name_, platform::OpenMode::input);
    if (!opened) {
        fileEnded_ = true;
        return false;
    }
    handle_ = opened.value();
    return true;
}

void TextDocument::Close() {
    if (handle_) {
        // Only read: the close cannot lose anything.
        platform::IgnoreResult(files_.Close(*handle_));
        handle_.reset();
    }
}

bool TextDocument::FillUpToPosition() {
    // Bytes before the position are not needed any more.
    const std::uint64_t consumed = position_ - bufferStart_;
    if (consumed > 0 && consumed <= buffer_.size()) {
        buffer_.erase(0, static_cast<std::size_t>(consumed));
        bufferStart_ = position_;
    }
    // Moving to 5000 from an empty buffer at 0 takes two full chunks: the first is dropped whole
    // and bufferStart_ becomes 4096, then 904 bytes of the second go and it becomes 5000.
    while (position_ - bufferStart_ >= buffer_.size()) {
        if (fileEnded_ || !handle_) {
            return false;
        }
        auto bytes = files_.Read(*handle_, kChunkBytes);
        // A failed read counts as the end of the file.
        if (!bytes || bytes.value().empty()) {
            fileEnded_ = true;
            return false;
        }
        buffer_ += bytes.value();
        const std::uint64_t skip = position_ - bufferStart_;
        if (skip > 0) {
            // Moving forward to a position beyond what was read so far.
            const std::size_t dropped =
                static_cast<std::size_t>(std::min<std::uint64_t>(skip, buffer_.size()));
            buffer_.erase(0, dropped);
            bufferStart_ += dropped;
        }
    }
    return true;
}

bool TextDocument::AtEnd() {
    if (!FillUpToPosition()) {
        return true;
    }
    return buffer_[static_cast<std::size_t>(position_ - bufferStart_)] == kEndOfFileMark;
}

std::optional<std::string> TextDocument::ReadLine() {
    if (AtEnd()) {
        return std::nullopt;
    }
    std::string line;
    while (FillUpToPosition()) {
        const char byte = buffer_[static_cast<std::size_t>(position_ - bufferStart_)];
        if (byte == kEndOfFileMark) {
            break;  // the mark stays unread: the file ends there
        }
        ++position_;
        if (byte == kLineFeed) {
            break;
        }
        line += byte;
    }
    // Only one carriage return directly before the line end goes; others stay in the text.
    if (!line.empty() && line.back() == kCarriageReturn) {
        line.pop_back();
    }
    return line;
}

void TextDocument::MoveTo(std::uint64_t position) {
    if (position < bufferStart_) {
        // Dropped bytes can only be read again from the start. Open sets position_ to 0, so the
        // target is stored after it.
        Open();
    }
    position_ = position;
}

}  // namespace horvil
