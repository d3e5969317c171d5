// Everything a program start may use of the machine it runs on.
//
// The system reaches the machine only through these services. One `Pc` is
// made per program start; its services share one call gate, so every call
// delivers the timer ticks that are due (see call_gate.h).
#pragma once

#include <utility>

#include "platform/call_gate.h"
#include "platform/command_interpreter.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace horvil::platform {

struct Pc {
    Ports& ports;
    Interrupts& interrupts;
    Memory& memory;
    Files& files;
    Environment& environment;
    CommandInterpreter& commands;
    Screen& screen;
    Keyboard& keyboard;
    Speaker& speaker;
    Printer& printer;
    CallGate& gate;

    // Starts the once-a-second tick now.
    void StartTicks(TickDelivery::Handler handler) {
        gate.ticks().Register(std::move(handler), gate.realTime().Elapsed());
    }
    RealTime& realTime() { return gate.realTime(); }
};

}  // namespace horvil::platform
