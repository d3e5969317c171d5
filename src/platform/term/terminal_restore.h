// Putting the terminal back when the process ends past the terminal's own
// destructor: `std::exit`, the signals that end a process (interrupt,
// terminate, hang-up, quit) and those of a crash (segmentation fault, abort,
// bus error, floating-point and illegal-instruction faults).
//
// The one piece of mutable state of static duration in the program lives
// here, because a signal handler can reach nothing else: the terminal
// settings from before the front end started and the bytes that reset the
// screen, set when the terminal starts and cleared when it is put back. The
// handler uses only async-signal-safe calls (tcsetattr, write, sigaction,
// raise): it puts the settings back, writes the reset bytes and delivers the
// signal again to the action that was in place before.
#pragma once

#include <termios.h>

#include <string_view>

namespace horvil::term {

// Which signals put the terminal back and end the process: all of the
// above, or all but interrupt, terminate and hang-up, which the front end
// then takes as the operator's break while the process runs on.
enum class EndingSignals { restoreAndEnd, breaksLeftToFrontEnd };

// Remembers `saved` as the settings of terminal `fd` and installs the
// handlers (a signal the process ignores stays ignored) and, once per
// process, an exit handler.
void ArmTerminalRestore(int fd, const termios& saved,
                        EndingSignals ending = EndingSignals::restoreAndEnd);
// The bytes that leave the screen mode, reset the video attributes and show
// the cursor again; at most 255 bytes are kept.
void SetTerminalResetBytes(std::string_view bytes);
// The terminal has been put back the ordinary way: the handlers go and the
// previous actions return.
void DisarmTerminalRestore();
// Writes the reset bytes and puts the saved settings back, once; does
// nothing unless armed. Async-signal-safe.
void RestoreTerminalNow();

}  // namespace horvil::term
