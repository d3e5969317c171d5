#include "app/headless_front_end.h"

#include <iostream>

#include "platform/headless/screen_dump.h"

namespace horvil::app {

HeadlessFrontEnd::HeadlessFrontEnd(sim::Machine& machine, headless::ScriptPlayer& player,
                                   std::optional<std::filesystem::path> screenFile)
    : machine_(machine),
      player_(player),
      screenFile_(std::move(screenFile)),
      keyboard_(
          machine.gate(), player, machine.screen(), [&machine] { return machine.clock().Now(); },
          [&machine](std::chrono::microseconds duration) { machine.clock().Idle(duration); },
          [&machine] { return machine.NextClockChange(); }),
      speaker_(
          machine.gate(), tones_, [&machine] { return machine.clock().Now(); },
          [&machine](std::chrono::microseconds duration) { machine.clock().LetPass(duration); }) {}

void HeadlessFrontEnd::ProgramStartEnded() {
    if (screenFile_) {
        // The run goes on without the screen file; the one who asked for it
        // is told that it is missing or old.
        if (const platform::TextStatus written =
                headless::WriteScreenDump(machine_.screen(), *screenFile_);
            !written) {
            std::cerr << "horvil-pc: " << written.error().text() << "\n";
        }
    }
    keyboard_.CheckAtProgramEnd();
}

}  // namespace horvil::app
