// The machine's parallel printer LPT1: the file MACHINE/lpt1.txt (appended
// to), the host's print spooler (`lp`, started without a shell, the code
// page 437 bytes sent raw as one job per document), or none (every print
// fails).
#pragma once

#include <filesystem>
#include <string>

#include "platform/printer.h"
#include "platform/sim/machine/machine_file.h"

namespace horvil::sim {

class Lpt1Printer final : public platform::Printer {
public:
    Lpt1Printer(platform::CallGate& gate, PrinterSetting setting, std::filesystem::path file)
        : Printer(gate), setting_(std::move(setting)), file_(std::move(file)) {}
    ~Lpt1Printer() override;

protected:
    bool DoOpen() override;
    bool DoSendLine(std::string_view bytes) override;
    bool DoSend(std::string_view bytes) override;
    bool DoClose() override;

private:
    bool Emit(std::string_view bytes);
    bool SpoolJob();

    PrinterSetting setting_;
    std::filesystem::path file_;
    int fd_ = -1;
    bool open_ = false;
    std::string job_;  // the spooler's document, sent at Close
};

}  // namespace horvil::sim
