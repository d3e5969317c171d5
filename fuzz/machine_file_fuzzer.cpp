// The machine file: the input is the text of machine.toml. A file that reads
// is written out and read again: what the machine writes it must be able to
// read, with the same text.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_entry.h"
#include "platform/sim/machine/machine_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace horvil::sim;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = ParseMachineFile(text, "machine.toml");
    if (!read.ok()) {
        return 0;
    }
    const std::string written = MachineFileText(read.value());
    const auto again = ParseMachineFile(written, "machine.toml");
    if (!again.ok() || MachineFileText(again.value()) != written) {
        std::abort();
    }
    return 0;
}
