// The command line: the input is the command tail a program start receives.
// It goes through the scanner alone and through the whole reading of the
// options at start-up, which ends the program on a line it cannot use.
#include <cstdlib>
#include <string_view>

#include "fuzz_entry.h"
#include "options/command_line_scan.h"
#include "options/parse_run_options.h"
#include "platform/program_end.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

// The most report-file names a command line may give.
constexpr std::size_t kMaxReportNames = 50;

void ScanAlone(std::string_view line) {
    const CommandLineScan scan = ScanCommandLineText(line);
    if (scan.reportNames.size() > kMaxReportNames) {
        std::abort();
    }
    for (const char option : scan.optionCharacters) {
        if (kOptionCharacters.find(option) == std::string_view::npos) {
            std::abort();
        }
    }
    RunLocations locations;
    ReportFileNames reportNames;
    ApplyCommandLineScan(scan, locations, reportNames);
}

void ParseAtStart(std::string_view tail) {
    testing::FakePc fake;
    fake.files.AddDirectory("C:\\Y2K");
    fake.files.SetCurrent('C', "\\Y2K");
    fake.environment.SetTail(tail);
    RunOptions options;
    RunLocations locations;
    ReportFileNames reportNames;
    try {
        ParseRunOptions(fake.pc(), options, locations, reportNames);
    } catch (const platform::ProgramEnd&) {
        // Help, or a line that cannot be used: an ending the program knows.
    }
}

}  // namespace
}  // namespace horvil

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    horvil::ScanAlone(text);
    horvil::ParseAtStart(text);
    return 0;
}
