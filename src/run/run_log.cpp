#include "run/run_log.h"

#include <string>

#include "platform/result.h"

namespace horvil {

platform::FileStatus RunLog::Open(platform::Files& files, std::string_view path) {
    Close();
    path_ = std::string(path);
    auto opened = files.Open(path, platform::OpenMode::append);
    if (!opened) {
        return opened.error();
    }
    files_ = &files;
    handle_ = opened.value();
    return {};
}

platform::FileStatus RunLog::WriteLine(std::string_view line) {
    if (files_ == nullptr) {
        return {};
    }
    std::string bytes(line);
    bytes += "\r\n";
    // Committed at once: every line is on the disk before the next step,
    // whatever ends the program or restarts the machine afterwards.
    platform::FileStatus written = files_->Write(handle_, bytes);
    if (written) {
        written = files_->Commit(handle_);
    }
    if (!written) {
        Close();
    }
    return written;
}

void RunLog::Close() {
    if (files_ == nullptr) {
        return;
    }
    // Every line was committed to the disk when it was written: the close
    // has nothing left to lose.
    platform::IgnoreResult(files_->Close(handle_));
    files_ = nullptr;
}

}  // namespace horvil
