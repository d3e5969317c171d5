// The log file of a program start: opened for appending once, every line
// written to the disk as it is written, closed when the program ends or
// restarts the machine. Without an open log, lines go nowhere.
#pragma once

#include <string_view>

#include "platform/files.h"

namespace horvil {

class RunLog {
public:
    // Opens `path` for appending (creating it when missing); false when the
    // file cannot be opened. A log that is open already is closed first.
    bool Open(platform::Files& files, std::string_view path);
    // Writes the line and its CR LF and commits it to the disk.
    void WriteLine(std::string_view line);
    void Close();
    bool isOpen() const { return files_ != nullptr; }

private:
    platform::Files* files_ = nullptr;
    platform::FileHandle handle_;
};

}  // namespace horvil
