// A whole machine of fakes for unit tests of the system: it owns the one fake
// of every platform service, the time base, the tick delivery and the call
// gate they share, and hands the system its `platform::Pc`. As on a new
// simulated PC, the model byte is FCh and DOS's current drive is the files'.
//
//     horvil::testing::FakePc fake;
//     fake.ports.SetRegister(0x00, 0x59);
//     EXPECT_EQ(ReadCmosRegister(fake.pc(), 0x00), "59");
#pragma once

#include "platform/call_gate.h"
#include "platform/pc.h"
#include "testing/fakes/fake_environment.h"
#include "testing/fakes/fake_memory.h"
#include "testing/fakes/fake_ports.h"
#include "testing/fakes/fake_printer.h"
#include "testing/fakes/fake_screen.h"
#include "testing/fakes/in_memory_files.h"
#include "testing/fakes/queued_keyboard.h"
#include "testing/fakes/recording_commands.h"
#include "testing/fakes/recording_interrupts.h"
#include "testing/fakes/recording_speaker.h"
#include "testing/fakes/stepped_time.h"

namespace horvil::testing {

class FakePc {
public:
    FakePc();
    FakePc(const FakePc&) = delete;
    FakePc& operator=(const FakePc&) = delete;

    platform::Pc& pc() { return pc_; }

    // Sets the chip's clock registers from plain numbers (stored as BCD).
    void SetCmosClock(int century, int year, int month, int day, int hours, int minutes,
                      int seconds);

    SteppedTime time;
    platform::TickDelivery ticks;
    platform::CallGate gate;
    FakePorts ports;
    RecordingInterrupts interrupts;
    FakeMemory memory;
    InMemoryFiles files;
    FakeEnvironment environment;
    RecordingCommands commands;
    FakeScreen screen;
    QueuedKeyboard keyboard;
    RecordingSpeaker speaker;
    FakePrinter printer;

private:
    platform::Pc pc_;
};

}  // namespace horvil::testing
