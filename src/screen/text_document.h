// A text file read line by line with the byte position of every line, so
// that a reader can go back to a line it has seen before. Only a small part
// of the file is held at a time; going back reopens the file and reads up to
// the position again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace horvil {

class TextDocument {
public:
    TextDocument(platform::Files& files, std::string_view name) : files_(files), name_(name) {}
    ~TextDocument() { Close(); }
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // False when the file cannot be opened; it then reads as empty.
    bool Open();
    void Close();

    // The byte position of the next line, 0 for the first.
    std::uint64_t Position() const { return position_; }
    // True when no line is left: the end of the file or a Ctrl-Z.
    bool AtEnd();
    // The next line without its line end (LF, or CR LF); nothing at the end.
    std::optional<std::string> ReadLine();
    // Goes to a position that Position() gave before.
    void MoveTo(std::uint64_t position);

private:
    // Makes sure the buffer holds the byte at `position_`; false at the end.
    bool FillUpToPosition();

    platform::Files& files_;
    std::string name_;
    std::optional<platform::FileHandle> handle_;
    std::string buffer_;             // bytes from bufferStart_ on
    std::uint64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::uint64_t position_ = 0;     // file position of the next byte to read
    bool fileEnded_ = false;         // the file has no bytes beyond the buffer
};

}  // namespace horvil
