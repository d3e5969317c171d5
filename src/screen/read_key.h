// Reading one key from the operator as its key code text: the hexadecimal
// code of its character in upper case without leading zeros ("1B" Escape,
// "D" Enter, "79" a lower-case y), or "0" and the scan code of an extended key
// ("03B" F1, "048" Up).
#pragma once

#include <string>
#include <string_view>

#include "run_data/clock_stamp.h"
#include "run_data/run_options.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "run_data/run_status.h"

namespace horvil {

// The key code texts the system compares against.
namespace keycode {
inline constexpr std::string_view escape = "1B";
inline constexpr std::string_view enter = "D";
inline constexpr std::string_view f1 = "03B";
inline constexpr std::string_view f2 = "03C";
inline constexpr std::string_view f3 = "03D";
inline constexpr std::string_view f4 = "03E";
inline constexpr std::string_view f5 = "03F";
inline constexpr std::string_view f6 = "040";
inline constexpr std::string_view f7 = "041";
inline constexpr std::string_view f8 = "042";
inline constexpr std::string_view f9 = "043";
inline constexpr std::string_view f10 = "044";
inline constexpr std::string_view home = "047";
inline constexpr std::string_view up = "048";
inline constexpr std::string_view pageUp = "049";
inline constexpr std::string_view end = "04F";
inline constexpr std::string_view down = "050";
inline constexpr std::string_view pageDown = "051";
}  // namespace keycode

// Empties the keyboard buffer, then waits for a key pressed after the call
// and returns its key code text. While `gridShown` is set, the clock values
// of the results grid (with `stamp` as the actual time) are refreshed between
// polls. The options are not used.
std::string ReadKey(platform::Pc& pc, RunStatus& status, const ClockStamp& stamp,
                    const RunOptions& options);
// The key code text of one key.
std::string KeyCodeText(const platform::KeyPress& key);

}  // namespace horvil
