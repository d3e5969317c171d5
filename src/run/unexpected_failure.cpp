/*
 * Words a failed file operation as one sentence with its action, path and error, and turns such a
 * failure into the exception that ends the run.
 */
#include "run/unexpected_failure.h"

namespace horvil {

platform::ErrorText FileFailure(std::string_view action, std::string_view path,
                                platform::FileError error) {
    std::string text = "cannot ";
    text += action;
    text += ' ';
    text += path;
    text += " (";
    text += platform::FileErrorText(error);
    text += ')';
    return platform::ErrorText(std::move(text));
}

platform::TextStatus StepOf(const platform::FileStatus& status, std::string_view action,
                            std::string_view path) {
    if (!status) {
        return FileFailure(action, path, status.error());
    }
    // A default status is success, so no text is built unless the operation failed.
    return {};
}

void FailUnexpectedly(const platform::ErrorText& failure) {
    throw UnexpectedFailure(failure.text());
}

}  // namespace horvil
