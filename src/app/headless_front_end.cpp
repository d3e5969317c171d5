#include "app/headless_front_end.h"

#include "platform/headless/screen_dump.h"

namespace horvil::app {

HeadlessFrontEnd::HeadlessFrontEnd(sim::Machine& machine, headless::ScriptPlayer& player,
                                   std::optional<std::filesystem::path> screenFile)
    : machine_(machine),
      player_(player),
      screenFile_(std::move(screenFile)),
      keyboard_(machine.gate(), player, machine.screen(),
                [&machine] { return machine.clock().Now(); }),
      speaker_(
          machine.gate(), tones_, [&machine] { return machine.clock().Now(); },
          [&machine](std::chrono::microseconds duration) { machine.clock().LetPass(duration); }) {}

void HeadlessFrontEnd::ProgramStartEnded() {
    if (screenFile_) {
        headless::WriteScreenDump(machine_.screen(), *screenFile_);
    }
    keyboard_.CheckAtProgramEnd();
}

}  // namespace horvil::app
