// The transfer file: the input is the content of ~Y2KDat.Tmp that a start
// after a restart finds. Its values are read into the run record and the
// results grid is drawn from them, as the start after a restart does.
#include <cstdlib>
#include <string_view>

#include "fuzz_entry.h"
#include "records/transfer_file.h"
#include "testing/fakes/fake_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::string_view kPath = "C:\\Y2K\\~Y2KDat.Tmp";
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    horvil::testing::FakePc fake;
    fake.files.Put(kPath, content);
    horvil::Run run{fake.pc()};
    const auto read = horvil::ReadTransferFile(run, kPath);
    if (!read.ok()) {
        // The fake deletes every file it holds: no error to expect.
        std::abort();
    }
    // A whole file is deleted once read; a short one stays.
    const bool whole = read.value() == horvil::TransferRead::whole;
    if (whole == fake.files.Exists(kPath)) {
        std::abort();
    }
    if (whole) {
        horvil::RedrawResultsGrid(run);
    }
    return 0;
}
