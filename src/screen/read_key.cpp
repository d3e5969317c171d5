#include "screen/read_key.h"

#include "clock/clock_numbers.h"
#include "screen/clock_display.h"

namespace horvil {

std::string KeyCodeText(const platform::KeyPress& key) {
    std::string text = HexText(key.character);
    // F1 gives "0" and then "3B", so it cannot be mistaken for a character.
    if (key.extended()) {
        text += HexText(key.scanCode);
    }
    return text;
}

std::string ReadKey(platform::Pc& pc, RunStatus& status, const ClockStamp& stamp,
                    const RunOptions& /*options*/) {
    // Only a key pressed after the call counts. Emptying the buffer is part
    // of the wait for the key: the prompt is shown, and nothing else goes on.
    while (pc.keyboard.Poll(platform::KeyRead::awaited)) {
    }
    for (;;) {
        if (status.gridShown) {
            ShowClockValues(pc, stamp, status.shownClocks);
        }
        if (const auto key = pc.keyboard.Poll(platform::KeyRead::awaited)) {
            return KeyCodeText(*key);
        }
    }
}

}  // namespace horvil
