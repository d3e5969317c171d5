/*
 * Connects a simulated machine to a terminal: renderer, keyboard and speaker share the machine's
 * gate, clock or screen, and the speaker's hooks refresh the screen before a tone. The hooks hold
 * references to the machine, the terminal and this object, so the first two must outlive it.
 */
#include "app/terminal_front_end.h"

namespace horvil::app {

namespace {

term::SoundChoice SoundChoiceOf(const std::string& sound) {
    if (sound.empty()) {
        return term::SoundChoice{};
    }
    // A text that does not parse gives the same default choice as an empty one.
    return term::ParseSoundChoice(sound).value_or(term::SoundChoice{});
}

}  // namespace

bool OutcomeToneBell::operator()(int frequencyHz, int ticks) {
    // A 37 Hz pause rings only straight after a one-tick note of 1000 or 1500 Hz. In 1000, 37,
    // 1000, each one tick, only the 37 rings.
    const bool afterOutcomeNote =
        previousTicks_ == 1 && (previousFrequency_ == 1000 || previousFrequency_ == 1500);
    const bool rings =
        (frequencyHz == 37 && ticks == 1 && afterOutcomeNote) || (frequencyHz == 150 && ticks == 4);
    // Stored for every tone, ringing or not, and only after the test has used the old values.
    previousFrequency_ = frequencyHz;
    previousTicks_ = ticks;
    return rings;
}

TerminalFrontEnd::TerminalFrontEnd(sim::Machine& machine, term::Terminal& terminal,
                                   const std::string& sound, std::function<void()> onTerminalGone)
    : machine_(machine),
      terminal_(terminal),
      renderer_(terminal, machine.screen()),
      keyboard_(machine.gate(), renderer_, std::move(onTerminalGone),
                [&machine] { return machine.clock().HostTimeUntil(machine.NextClockChange()); }),
      speaker_(machine.gate(), SoundChoiceOf(sound),
               term::SpeakerHooks{
                   .beforeTone = [this] { renderer_.RefreshNow(); },
                   .letTimePass =
                       [&machine](std::chrono::microseconds duration) {
                           machine.clock().LetPass(duration);
                       },
                   .machineTime = [&machine] { return machine.clock().Now(); },
                   .ringsBell = sound.empty() ? std::function<bool(int, int)>(OutcomeToneBell{})
                                              : std::function<bool(int, int)>{},
                   .ringBell = [&terminal] { terminal.Bell(); },
                   .notice = [&terminal](std::string_view notice) { terminal.AddNotice(notice); },
               }) {}

void TerminalFrontEnd::BeforeWait() {
    renderer_.RefreshNow();
}

void TerminalFrontEnd::ProgramStartEnded() {
    renderer_.RefreshNow();
    terminal_.KeepScreen(machine_.screen());
}

}  // namespace horvil::app
