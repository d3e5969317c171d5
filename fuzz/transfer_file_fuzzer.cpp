// The transfer file: the input is the content of ~Y2KDat.Tmp that the start
// after a restart finds. Its values are read into the run record and, when
// the file was whole, the start goes on as it does after its own restart: the
// after-restart routine takes the values in, draws the results grid from
// them, writes the report from them and ends the program.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_entry.h"
#include "platform/program_end.h"
#include "records/run_record_fill.h"
#include "records/transfer_file.h"
#include "testing/fakes/fake_pc.h"
#include "testing/system/run_setup.h"
#include "testing/system/scripted_answers.h"
#include "y2k/finish.h"
#include "y2k/restart_test.h"

namespace horvil {
namespace {

constexpr std::string_view kPath = "C:\\Y2K\\~Y2KDat.Tmp";

// A machine just restarted by the run: the program in C:\Y2K with its
// category texts, the chip past the rollover, every key wait answered.
struct RestartedMachine {
    RestartedMachine() {
        fake.files.AddDirectory("C:\\Y2K");
        for (int n = 1; n <= 6; ++n) {
            fake.files.Put("C:\\Y2K\\Y2Kat" + std::to_string(n) + ".Dat", "Category text\r\n");
        }
        fake.SetCmosClock(20, 0, 1, 1, 0, 0, 5);
        RunLocations& locations = run.locations;
        testing::SetHomeLocation(locations, "C:", "\\Y2K");
        testing::SetWorkLocation(locations, "C:", "\\Y2K");
        locations.runDrive = "C:";
        locations.mappedPath = "C:\\Y2K\\";
        run.options.restartRun = true;
        run.options.zoomMode = true;
        InitRunTables(run);
        SetRunRecordLabels(run.record);
    }

    testing::FakePc fake;
    Run run{fake.pc()};
    testing::ScriptedAnswers answers{fake};
};

}  // namespace
}  // namespace horvil

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace horvil;
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    RestartedMachine machine;
    machine.fake.files.Put(kPath, content);
    const auto read = ReadTransferFile(machine.run, kPath);
    if (!read.ok()) {
        // The fake deletes every file it holds: no error to expect.
        std::abort();
    }
    // A whole file is deleted once read; a short one stays.
    const bool whole = read.value() == TransferRead::whole;
    if (whole == machine.fake.files.Exists(kPath)) {
        std::abort();
    }
    if (!whole) {
        return 0;
    }
    try {
        AfterRestartRoutine(machine.run);
    } catch (const platform::ProgramEnd&) {
        // The run's end, whatever the values made of it.
    }
    return 0;
}
