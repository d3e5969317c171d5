// The log file of a program start: opened for appending once, every line
// written to the disk as it is written, closed when the program ends or
// restarts the machine. Without an open log, lines go nowhere.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace horvil {

class RunLog {
public:
    // Opens `path` for appending (creating it when missing). A log that is
    // open already is closed first.
    platform::FileStatus Open(platform::Files& files, std::string_view path);
    // Writes the line and its CR LF and commits it to the disk. A line that
    // cannot be written closes the log: the failure is the result, and the
    // lines after it go nowhere.
    platform::FileStatus WriteLine(std::string_view line);
    void Close();
    bool isOpen() const { return files_ != nullptr; }
    // The file the log is (or was last) open on.
    const std::string& path() const { return path_; }

private:
    platform::Files* files_ = nullptr;
    platform::FileHandle handle_;
    std::string path_;
};

}  // namespace horvil
