/*
 * Gives the run record its field labels and the opening values of a new test. The values come from
 * the run's locations, the environment, the CMOS clock, a DOS call and one memory byte, and go in
 * through TraceValue, which also writes the log lines. Those lines carry the labels, so
 * SetRunRecordLabels has to run before a logged start.
 */
#include "records/run_record_fill.h"

#include <array>
#include <string>

#include "clock/clock_access.h"
#include "clock/clock_numbers.h"
#include "run/announce_step.h"

namespace horvil {

namespace {

constexpr std::uint8_t kDosVersionService = 0x30;

// Position decides the field: the first entry labels field 1, the last field 33. An entry too few
// still compiles and leaves the last label empty.
constexpr std::array<std::string_view, field::count> kLabels = {
    "Init. Field",      "Command line",      "Win. Dir.",
    "Cur. Disk",        "Current Directory", "Installation Name",
    "Contact Name",     "Phone Number",      "Machine Identifier",
    "Temp. Directory",  "Init. Date/Time",   "OS Ver.",
    "Prog. Ver.",       "Mach. Type",        "BIOS Date",
    "Test #1",          "Test #2",           "Test #3",
    "Test #4",          "Test #5",           "Test #6",
    "Test #7",          "Test #8",           "Test #9",
    "Test #10",         "Boot Disk",         "Temp File",
    "Reboot date/time", "Test #11",          "Finish Date and Time",
    "Category Report",  "Finish Flag",       "Finish Message",
};

// "6.22", "4.1", "7.10": major and minor number as plain decimal text.
std::string OsVersionText(platform::Pc& pc) {
    platform::Registers in;
    in.ax = platform::MakeWord(kDosVersionService, 0);
    const platform::Registers out = pc.interrupts.Call(platform::kDosInterrupt, in);
    // DOS answers with the major number in AL and the minor in AH: AX = 1606h gives "6.22".
    return std::to_string(platform::LowByte(out.ax)) + "." +
           std::to_string(platform::HighByte(out.ax));
}

}  // namespace

void SetRunRecordLabels(RunRecord& record) {
    for (int number = 1; number <= field::count; ++number) {
        record.SetLabel(number, kLabels[static_cast<std::size_t>(number - 1)]);
    }
}

void StartNewRunRecord(Run& run) {
    platform::Pc& pc = run.pc;
    const RunLocations& locations = run.locations;
    // The order of these calls is the order of the log lines. A field that already holds a value
    // keeps it.
    TraceValue(run, field::initField, "New Test");
    TraceValue(run, field::commandLine, locations.commandLine);
    TraceValue(run, field::winDir, pc.environment.Get("WINDIR").value_or(""));
    TraceValue(run, field::curDisk, locations.homeDrive);
    TraceValue(run, field::currentDirectory, locations.homeDir);
    TraceValue(run, field::tempDirectory, locations.workDrive + locations.workDir);
    TraceValue(run, field::initDateTime, CmosDateText(pc) + "/" + CmosTimeText(pc));
    TraceValue(run, field::osVersion, OsVersionText(pc));
    TraceValue(run, field::programVersion, "2.0");
    TraceValue(run, field::machineType, HexText(pc.memory.ReadByte(platform::kModelByteAddress)));
    TraceValue(run, field::biosDate, "N/A");
}

}  // namespace horvil
