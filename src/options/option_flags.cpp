/*
 * Turns option letters into flags of RunOptions and judges whether the flags set there may stand
 * together. SetOptionFlags goes through a table that pairs a letter with a member pointer.
 * IsRefusedCombination looks at flags and not at letters, so it also takes in what a caller has
 * changed between the two calls.
 */
#include "options/option_flags.h"

#include <array>

namespace horvil {

namespace {

struct OptionLetter {
    char letter;
    bool RunOptions::*flag;
};

// Holds 3 and the capitals without R, which makes 26. The size has to follow the list: a larger
// one would leave entries with a null member pointer.
constexpr std::array<OptionLetter, 26> kOptionLetters = {{
    {'3', &RunOptions::threeMinuteDelay},
    {'A', &RunOptions::disketteRun},
    {'B', &RunOptions::restartRun},
    {'C', &RunOptions::fixedDiskRun},
    {'D', &RunOptions::dumbMode},
    {'E', &RunOptions::networkReboot},
    {'F', &RunOptions::forceCommandLine},
    {'G', &RunOptions::getFromNetwork},
    {'H', &RunOptions::helpOnly},
    {'I', &RunOptions::invisibleMode},
    {'J', &RunOptions::justData},
    {'K', &RunOptions::cleanUpMode},
    {'L', &RunOptions::logAll},
    {'M', &RunOptions::mappedDrive},
    {'N', &RunOptions::noRebootTest},
    {'O', &RunOptions::overrideWindows},
    {'P', &RunOptions::personalUse},
    {'Q', &RunOptions::quickMode},
    {'S', &RunOptions::silentMode},
    {'T', &RunOptions::tempDirectory},
    {'U', &RunOptions::userReboots},
    {'V', &RunOptions::viewSavedReports},
    {'W', &RunOptions::waitEveryMessage},
    {'X', &RunOptions::extraReboot},
    {'Y', &RunOptions::specialInstructions},
    {'Z', &RunOptions::zoomMode},
}};

}  // namespace

void SetOptionFlags(std::string_view optionCharacters, RunOptions& options) {
    for (const OptionLetter& option : kOptionLetters) {
        // The match is exact, so letters must arrive in capitals. Repeats and order make no
        // difference: "CCC" sets fixedDiskRun just as "C" does.
        if (optionCharacters.find(option.letter) != std::string_view::npos) {
            options.*option.flag = true;
        }
    }
}

bool IsRefusedCombination(const RunOptions& o, bool diskOptionRequired) {
    const bool exclusive = (o.personalUse && o.justData) || (o.personalUse && o.networkReboot) ||
                           (o.quickMode && o.zoomMode) || (o.quickMode && o.waitEveryMessage) ||
                           (o.waitEveryMessage && o.zoomMode) || (o.disketteRun && o.fixedDiskRun);
    const bool noDiskOption = !o.disketteRun && !o.fixedDiskRun;
    return exclusive || (diskOptionRequired && noDiskOption);
}

}  // namespace horvil
