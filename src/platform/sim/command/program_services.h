// The services a real-mode program on the x86 core reaches through its
// software interrupts, served by the simulated PC in C++:
//
// INT 20h ends the program (error level 0). INT 21h is DOS: 02h and 09h
// (output to the screen), 19h, 2Ah-2Dh and 30h (the machine's DOS clock and
// version, as the system calls them), 25h/35h (set and get a vector),
// 3Ch-3Fh, 40h and 42h (files on the machine's drives only, by handle; 1
// and 2 write to the screen, reading 0-4 gives no bytes), 4Ch (end with an error level), 4Dh (the
// error level of the last program COMMAND ran: 0). INT 1Ah is the machine's BIOS clock. INT 16h
// 00h/10h waits for a key, 01h/11h looks for one (ZF set when none). INT 10h 0Eh is teletype
// output; 02h/03h set and read the cursor; 0Fh the video mode (80-column colour text). Any other
// service ends the program with "Unsupported DOS service 21h/AH=xxh at ssss:oooo" (or "BIOS
// service" with its interrupt, or "interrupt xxh" where the machine has none) and error level 255.
//
// A file opened for writing (3Dh AL=1 or 2) writes after the end of the
// file; 42h moves within a file opened for reading, and tells the position
// of any file. Every file the program left open is closed when it ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sim/cpu/x86_core.h"

namespace horvil::sim {

// The error level of a program ended for a service the machine lacks.
inline constexpr int kUnsupportedServiceLevel = 255;

// What the program's services use of the machine.
struct ProgramMachine {
    platform::Files& files;
    platform::Interrupts& interrupts;  // INT 1Ah and DOS's clock services
    platform::Screen& screen;
    platform::Keyboard& keyboard;
};

class ProgramServices final : public InterruptServices {
public:
    explicit ProgramServices(ProgramMachine machine) : machine_(machine) {}
    ~ProgramServices() override;
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    bool Serve(std::uint8_t vector, platform::FarAddress caller, X86Core& core) override;

    // The error level the program ended with, once a service ended it.
    std::optional<int> errorLevel() const { return errorLevel_; }
    // Why the program ended, when a service ended it for a reason to show.
    const std::string& message() const { return message_; }
    // Closes every file the program left open.
    void CloseAll();

private:
    struct OpenFile {
        platform::FileHandle handle;
        std::string path;
        bool reading = false;
        std::uint32_t position = 0;
    };

    bool Dos(CpuRegisters& r, platform::FarAddress caller, X86Core& core);
    bool Video(CpuRegisters& r, platform::FarAddress caller);
    bool Keys(CpuRegisters& r, platform::FarAddress caller);
    bool Unsupported(const std::string& what, std::uint8_t ah, platform::FarAddress caller);
    void Teletype(std::uint8_t character);
    std::optional<platform::KeyPress> NextKey(bool wait);
    std::string ReadName(X86Core& core, platform::FarAddress at);
    void OpenFileHandle(CpuRegisters& r, const std::string& path, platform::OpenMode mode,
                        bool reading);
    void ReadHandle(CpuRegisters& r, X86Core& core);
    void WriteHandle(CpuRegisters& r, X86Core& core);
    void Seek(CpuRegisters& r);
    void Fail(CpuRegisters& r, std::uint16_t code);

    ProgramMachine machine_;
    std::map<std::uint16_t, OpenFile> open_;
    std::optional<platform::KeyPress> pendingKey_;
    std::optional<int> errorLevel_;
    std::string message_;
};

}  // namespace horvil::sim
