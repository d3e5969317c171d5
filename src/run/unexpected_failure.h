// A failure the run has no handling of its own for: a file write or repair
// that failed where no step of the run deals with it. Such a failure ends the
// program start at the top of the run (`RunHorvil`), as any other unexpected
// failure does there: the clocks set back from the actual-time stamp,
// Autoexec.bat put back, the failure named on the screen and in the log, and
// the run ended through `TerminateRun`.
//
// The steps that write files return a `platform::TextStatus` that names what
// failed ("cannot write C:\Y2K\~Y2KDat.Tmp (Insufficient disk space)"); a
// caller that has no handling for it passes it to `RequireSuccess`.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace horvil {

// The text of a failed file operation: "cannot ACTION PATH (the DOS error)".
platform::ErrorText FileFailure(std::string_view action, std::string_view path,
                                platform::FileError error);
// The status of one file operation, its failure named as FileFailure does.
platform::TextStatus StepOf(const platform::FileStatus& status, std::string_view action,
                            std::string_view path);

// Thrown to the top of the run; its text is the failure's.
class UnexpectedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void FailUnexpectedly(const platform::ErrorText& failure);

// Ends the program start as an unexpected failure when the step failed.
inline void RequireSuccess(const platform::TextStatus& status) {
    if (!status) {
        FailUnexpectedly(status.error());
    }
}
template <typename T>
void RequireSuccess(const platform::TextResult<T>& result) {
    if (!result) {
        FailUnexpectedly(result.error());
    }
}

}  // namespace horvil
