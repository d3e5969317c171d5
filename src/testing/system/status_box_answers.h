// For tests: answers every wait for a key of the program with a key, and
// notes the status box message each wait was made for.
#pragma once

#include <string>
#include <vector>

#include "testing/fakes/fake_pc.h"

namespace horvil::testing {

// The status box's text line: row 20 from column 15, trailing blanks cut.
inline std::string StatusBoxText(FakePc& fake) {
    constexpr std::size_t kStart = 14;
    constexpr std::size_t kWidth = 52;
    std::string text = fake.screen.RowBytes(20).substr(kStart, kWidth);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A key wait (which first empties the buffer, then polls) finds the buffer
// empty on its first poll: a key is pushed then, to arrive two polls later,
// and the message on screen is noted. Programs that poll without waiting
// would be answered too, so this is for code that only waits.
class WaitAnswerer {
public:
    explicit WaitAnswerer(FakePc& fake, char key = 'x') {
        fake.keyboard.onPoll = [this, &fake, key](int /*poll*/) {
            if (fake.keyboard.pending() == 0) {
                waits.push_back(StatusBoxText(fake));
                fake.keyboard.PushCharacter(key, 1);
            }
        };
    }
    std::vector<std::string> waits;
};

}  // namespace horvil::testing
