#include "run/run_log.h"

#include <string>

namespace horvil {

bool RunLog::Open(platform::Files& files, std::string_view path) {
    Close();
    auto opened = files.Open(path, platform::OpenMode::append);
    if (!opened) {
        return false;
    }
    files_ = &files;
    handle_ = opened.value();
    return true;
}

void RunLog::WriteLine(std::string_view line) {
    if (files_ == nullptr) {
        return;
    }
    std::string bytes(line);
    bytes += "\r\n";
    // Committed at once: every line is on the disk before the next step,
    // whatever ends the program or restarts the machine afterwards.
    files_->Write(handle_, bytes);
    files_->Commit(handle_);
}

void RunLog::Close() {
    if (files_ == nullptr) {
        return;
    }
    files_->Close(handle_);
    files_ = nullptr;
}

}  // namespace horvil
