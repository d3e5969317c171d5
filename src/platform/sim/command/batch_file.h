// Batch files of the simulated PC, run line by line as DOS runs them.
//
// DOS opens the file again for every line and reads on from where the last
// line ended, so a program that replaces the batch file while it runs
// (Horvil puts the machine's own AUTOEXEC.BAT back) makes the batch go on in
// the new file at that byte offset; a file that is gone ends the batch with
// "Batch file missing". A Ctrl-Z ends the file.
//
// Each line: leading blanks dropped; "@" hides the line; a label line
// (":" first) does nothing; %0 to %9 stand for the batch name and its
// parameters, %NAME% for a variable, %% for %. Lines are shown after the
// prompt ("C:\>") while echo is on; "echo off" turns it off. Running another
// batch file without Call ends this one when that one ends. Lines may be of
// any length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/sim/dos/sim_environment.h"

namespace horvil::sim {

class SimCommandInterpreter;

// What one running batch file carries from line to line.
struct BatchState {
    bool echoOn = true;
    bool ended = false;               // another batch file took its place
    std::vector<std::string> params;  // %0 (the name as typed), %1 ...
};

// Reads the lines of a batch file by byte offset, opening it for each line.
class BatchLineReader {
public:
    BatchLineReader(platform::Files& files, std::string path)
        : files_(files), path_(std::move(path)) {}

    // The next line without its CR LF; nothing at the end of the file or
    // when the file cannot be opened or read (then `missing` is true).
    std::optional<std::string> NextLine();
    bool missing() const { return missing_; }
    std::size_t offset() const { return offset_; }

private:
    platform::Files& files_;
    std::string path_;
    std::size_t offset_ = 0;
    bool atEnd_ = false;
    bool missing_ = false;
};

// The line with %0-%9, %NAME% and %% replaced.
std::string ExpandBatchLine(std::string_view line, const BatchState& state,
                            const EnvironmentBlock& environment);

// Runs the batch file at `path` (an absolute DOS path), `typedName` as the
// line named it, with the command tail `tail`. The error level of its last
// command.
int RunBatchFile(SimCommandInterpreter& interpreter, std::string_view path,
                 std::string_view typedName, std::string_view tail);

}  // namespace horvil::sim
