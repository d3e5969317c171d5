// The command file: the input is the content of Y2Kmd.Dat in the current
// directory of a start with an empty command tail, so that its first item
// becomes the command line.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_entry.h"
#include "options/command_file.h"
#include "options/parse_run_options.h"
#include "platform/program_end.h"
#include "testing/fakes/fake_pc.h"

namespace horvil {
namespace {

constexpr std::string_view kCommandFilePath = "C:\\Y2K\\Y2Kmd.Dat";

// A machine started in C:\Y2K with no command tail and this command file.
struct Start {
    explicit Start(std::string_view content) {
        fake.files.AddDirectory("C:\\Y2K");
        fake.files.SetCurrent('C', "\\Y2K");
        fake.files.Put(kCommandFilePath, content);
    }
    testing::FakePc fake;
};

void ReadAlone(std::string_view content) {
    Start start(content);
    // The file is there and readable: its item, whatever the bytes.
    if (!ReadCommandFile(start.fake.pc())) {
        std::abort();
    }
}

void ParseAtStart(std::string_view content) {
    Start start(content);
    RunOptions options;
    RunLocations locations;
    ReportFileNames reportNames;
    try {
        ParseRunOptions(start.fake.pc(), options, locations, reportNames);
    } catch (const platform::ProgramEnd&) {
        // Help, or a line that cannot be used: an ending the program knows.
    }
}

}  // namespace
}  // namespace horvil

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    horvil::ReadAlone(content);
    horvil::ParseAtStart(content);
    return 0;
}
