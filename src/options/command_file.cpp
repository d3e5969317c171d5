/*
 * Opens the command file, reads one line, closes the file again and cuts the first item out of
 * that line. Callers can tell a file that did not open (no value) from one without a usable line
 * (an empty string).
 */
#include "options/command_file.h"

#include <cstddef>

#include "platform/files.h"
#include "platform/result.h"

namespace horvil {

namespace {

constexpr char kBlank = ' ';
constexpr char kItemSeparator = ',';
constexpr char kQuote = '"';

}  // namespace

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
    // Without a comma find gives npos and substr takes the whole rest. Blanks before the comma
    // stay: "AB ,C" gives "AB ".
    return std::string(line.substr(0, line.find(kItemSeparator)));
}

std::optional<std::string> ReadCommandFile(platform::Pc& pc) {
    const platform::FileResult<platform::FileHandle> opened =
        pc.files.Open(kCommandFileName, platform::OpenMode::input);
    if (!opened) {
        return std::nullopt;
    }
    const platform::FileResult<std::optional<std::string>> line = pc.files.ReadLine(opened.value());
    // Only read: the close cannot lose anything.
    platform::IgnoreResult(pc.files.Close(opened.value()));
    // A failed read and a file without a line end the same way.
    if (!line || !line.value()) {
        return std::string();
    }
    return FirstItemOfLine(*line.value());
}

}  // namespace horvil
