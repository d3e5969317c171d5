/*
 * Shows a form of four values, edits them in place in run.login and repeats until the operator
 * answers Y. F1 in a value field leads to the main menu and then back to the start of the form.
 * The values stay in run.login between rounds, so a repeated form offers what was typed before.
 * They reach the log and the run record after the confirmation.
 */
#include "run/login_form.h"

#include <array>

#include "options/command_line_scan.h"
#include "run/announce_step.h"
#include "screen/boxes.h"
#include "screen/frames.h"
#include "screen/line_editor.h"
#include "run/main_menu.h"
#include "screen/tones.h"

namespace horvil {

namespace {

namespace colour = platform::colour;

constexpr int kPromptColumn = 17;
constexpr int kValueMinimum = 1;
constexpr int kValueMaximum = 30;
constexpr int kConfirmRow = 13;
constexpr int kAnswerLength = 1;
// The results database has no escape for a double quote, so the form does
// not take one.
constexpr std::string_view kRefusedCharacters = "\"";

struct LoginField {
    std::string_view prompt;
    int row;
    // A pointer to the member of run.login, so one table serves both editing and filing.
    std::string LoginValues::*value;
    int recordField;
};

constexpr std::array<LoginField, 4> kFields{{
    {"Name of Installation: ", 9, &LoginValues::installationName, field::installationName},
    {"Name of operator: ", 10, &LoginValues::operatorName, field::contactName},
    {"Your phone and ext.: ", 11, &LoginValues::operatorPhone, field::phoneNumber},
    {"Identify this computer: ", 12, &LoginValues::machineIdentifier, field::machineIdentifier},
}};

void DrawLoginForm(Run& run) {
    run.pc.screen.SetColour(colour::blue, colour::lightGrey);
    DrawFrame(run.pc, 6, 15, 78, 15);
    CentreText(run.pc, 7, "Login information for testing");
    PlayTone(run.pc, tone::attention, run.options);
}

}  // namespace

void CollectLogin(Run& run) {
    ShowPromptBox(run.pc, prompt::menu, run.options, run.status);
    std::string answer;
    while (answer != "Y") {
        DrawLoginForm(run);
        bool menuAsked = false;
        for (const LoginField& entry : kFields) {
            const std::string endKey = EditField(
                run.pc, entry.prompt, entry.row, kPromptColumn, kValueMinimum, kValueMaximum, false,
                run.login.*entry.value, run.options, run.status, kRefusedCharacters);
            if (endKey == kEditEndedByF1) {
                // The break leaves just the loop over the fields, so the flag tells the outer loop
                // to open the menu.
                menuAsked = true;
                break;
            }
        }
        if (menuAsked) {
            MainMenu(run, run.startMode);
            // The menu has reset the screen; any answer but "Y" makes the loop draw the form
            // again.
            answer = "N";
            continue;
        }
        // Removes the answer of the round before, which the editor would otherwise start from.
        answer.clear();
        const std::string endKey = EditField(run.pc, "Is this correct? (Y or N) ", kConfirmRow,
                                             kPromptColumn, kAnswerLength, kAnswerLength, false,
                                             answer, run.options, run.status, kRefusedCharacters);
        if (endKey != kEditEndedByF1) {
            answer = UpperCaseLetters(answer);
        }
    }
    // TraceValue keeps the first text filed in a field, so a value filed before the confirmation
    // could not be corrected.
    for (const LoginField& entry : kFields) {
        TraceValue(run, entry.recordField, run.login.*entry.value);
    }
}

}  // namespace horvil
