// The transfer file "~Y2KDat.Tmp": the run record across a restart.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/result.h"
#include "run/run.h"

namespace horvil {

// Writes the record whole; on a failure the old file stays as it was.
platform::TextStatus WriteTransferFile(Run& run, std::string_view path);
// What reading the transfer file found.
enum class TransferRead : std::uint8_t {
    whole,     // all 33 values read; the file is deleted
    notWhole,  // no file, or a short one, which stays for a later run
};
// The values read into the record; an error when they were read and the file
// could not be deleted: a later start would take it for leftover data.
platform::TextResult<TransferRead> ReadTransferFile(Run& run, std::string_view path);
// The values of a whole transfer file into `record`, the file left where it
// is and no outcome counted: what a start needs to know of it before the
// file goes. False (and `record` as it was) when there is no whole file.
bool PeekTransferFile(platform::Files& files, std::string_view path, RunRecord& record);
// The title banner, the grid and every recorded outcome, from the record.
void RedrawResultsGrid(Run& run);

}  // namespace horvil
