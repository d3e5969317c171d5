#include "options/command_line_scan.h"

#include <cstddef>
#include <utility>

namespace horvil {

namespace {

constexpr char kBlank = ' ';
constexpr char kBackslash = '\\';
constexpr char kMappedPathOption = 'M';
constexpr char kTempDirectoryOption = 'T';

bool StartsOptionGroup(char c) {
    return c == '-' || c == '/';
}

bool IsOptionCharacter(char c) {
    return kOptionCharacters.find(c) != std::string_view::npos;
}

// The position of the next blank at or after `from`, or the end of `text`.
std::size_t TokenEnd(std::string_view text, std::size_t from) {
    const std::size_t blank = text.find(kBlank, from);
    return blank == std::string_view::npos ? text.size() : blank;
}

// Scans the option group whose "-" or "/" stands at `position`; returns the
// position after the group (its ending blank not yet skipped).
std::size_t ScanOptionGroup(std::string_view original, std::string_view upper, std::size_t position,
                            CommandLineScan& scan) {
    ++position;
    while (position < upper.size()) {
        const char c = upper[position];
        if (c == kBlank) {
            return position;
        }
        if (!IsOptionCharacter(c)) {
            scan.syntaxError = true;
            return upper.size();
        }
        scan.optionCharacters.push_back(c);
        ++position;
        if (c == kMappedPathOption || c == kTempDirectoryOption) {
            if (position >= upper.size()) {
                scan.syntaxError = true;
                return position;
            }
            // The value runs to the next blank and keeps the case it was
            // given in; it ends the group.
            const std::size_t end = TokenEnd(upper, position);
            std::string value(original.substr(position, end - position));
            if (c == kMappedPathOption) {
                if (value.empty() || value.back() != kBackslash) {
                    value.push_back(kBackslash);
                }
                scan.mappedPath = std::move(value);
            } else {
                scan.workDir = std::move(value);
            }
            return end;
        }
    }
    return position;
}

}  // namespace

std::string UpperCaseLetters(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

CommandLineScan ScanCommandLineText(std::string_view commandLine) {
    const std::string upper = UpperCaseLetters(commandLine);
    CommandLineScan scan;
    std::size_t position = 0;
    while (!scan.syntaxError) {
        while (position < upper.size() && upper[position] == kBlank) {
            ++position;
        }
        if (position >= upper.size()) {
            break;
        }
        if (StartsOptionGroup(upper[position])) {
            position = ScanOptionGroup(commandLine, upper, position, scan);
            continue;
        }
        const std::size_t end = TokenEnd(upper, position);
        // The product's rule: the list holds 50 names, and a line that gives
        // more is refused like any other malformed command line.
        if (scan.reportNames.size() >= static_cast<std::size_t>(ReportFileNames::kCapacity)) {
            scan.syntaxError = true;
            break;
        }
        scan.reportNames.push_back(upper.substr(position, end - position));
        position = end;
    }
    return scan;
}

void ApplyCommandLineScan(const CommandLineScan& scan, RunLocations& locations,
                          ReportFileNames& reportNames) {
    if (scan.workDir) {
        locations.workDir = *scan.workDir;
    }
    if (scan.mappedPath) {
        locations.mappedPath = *scan.mappedPath;
    }
    int entry = 1;
    for (const std::string& name : scan.reportNames) {
        reportNames.SetEntry(entry++, name);
    }
}

}  // namespace horvil
