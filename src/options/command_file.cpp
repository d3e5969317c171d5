/*
 * Looks for the command file and takes the first item from its first line. Both file functions
 * open the file for input and close it again before they return, so no handle outlives a call.
 * Failures come back as a text made by FileFailure.
 */
#include "options/command_file.h"

#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/result.h"
#include "run/unexpected_failure.h"

namespace horvil {

namespace {

constexpr char kBlank = ' ';
constexpr char kItemSeparator = ',';
constexpr char kQuote = '"';

}  // namespace

// A quoted item may hold commas: "A,B",C gives A,B. An unquoted one keeps blanks before its comma.
// With no closing quote or comma, find returns npos and substr takes the rest of the line.
std::string FirstItemOfLine(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && line[start] == kBlank) {
        ++start;
    }
    line.remove_prefix(start);
    if (!line.empty() && line.front() == kQuote) {
        line.remove_prefix(1);
        return std::string(line.substr(0, line.find(kQuote)));
    }
    return std::string(line.substr(0, line.find(kItemSeparator)));
}

platform::TextResult<bool> LookForCommandFile(platform::Pc& pc) {
    using platform::FileError;
    const platform::FileResult<platform::FileHandle> opened =
        pc.files.Open(kCommandFileName, platform::OpenMode::input);
    if (!opened) {
        const FileError error = opened.error();
        // These four errors count as no command file and give false; others are reported as
        // failures.
        if (error == FileError::fileNotFound || error == FileError::pathNotFound ||
            error == FileError::invalidDrive || error == FileError::invalidName) {
            return false;
        }
        return FileFailure("open", kCommandFileName, error);
    }
    // Only looked at: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    return true;
}

platform::TextResult<std::string> ReadCommandFile(platform::Pc& pc) {
    const platform::FileResult<platform::FileHandle> opened =
        pc.files.Open(kCommandFileName, platform::OpenMode::input);
    if (!opened) {
        return FileFailure("open", kCommandFileName, opened.error());
    }
    // The result is examined only after the close, so a failed read releases the handle too.
    const platform::FileResult<std::optional<std::string>> line = pc.files.ReadLine(opened.value());
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    if (!line) {
        return FileFailure("read", kCommandFileName, line.error());
    }
    // Having no line to read is a success with an empty item, the same as a blank line gives.
    if (!line.value()) {
        return std::string();
    }
    return FirstItemOfLine(*line.value());
}

}  // namespace horvil
