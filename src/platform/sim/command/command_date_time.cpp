/*
 * Shows and sets the DOS clock for two console commands that share one question loop. Typed text
 * is cut into runs of digits, the runs become numbers, and the numbers are range-checked before
 * they are packed into registers for INT 21h. The answer in AL then decides between leaving the
 * loop and asking again. The parsers touch neither DOS nor the screen, so they can be called with
 * text alone. What differs between the commands sits in one constant record for each, including
 * the function that parses and sets.
 */
#include "platform/sim/command/command_date_time.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/registers.h"
#include "platform/sim/command/command_words.h"
#include "platform/sim/command/line_input.h"
#include "platform/sim/dos/dos_services.h"

namespace horvil::sim {

using platform::Registers;

namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
// Two-digit years from here up are 19xx, below it 20xx.
constexpr int kFirstCenturyNineteenYear = 80;
constexpr int kMaxHours = 23;
constexpr int kMaxMinutesOrSeconds = 59;
constexpr int kMaxHundredths = 99;
constexpr int kMaxMonth = 12;
// One limit for all months: 02-30 passes the parser and is left for DOS to refuse.
constexpr int kMaxDay = 31;
constexpr int kHalfDayHours = 12;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits `text` into runs of digits separated by single characters of
// `separators`; nothing when anything else stands in it.
std::optional<std::vector<std::string_view>> DigitRuns(std::string_view text,
                                                       std::string_view separators) {
    // The parts are views into the caller's text and stay valid only as long as it does.
    std::vector<std::string_view> runs;
    std::size_t start = 0;
    // The index goes one past the last character, so the end of the text closes the final run just
    // as a separator does: "3/12" gives runs at index 1 and at index 4, its size.
    for (std::size_t index = 0; index <= text.size(); ++index) {
        if (index < text.size() && IsDigit(text[index])) {
            continue;
        }
        if (index < text.size() && separators.find(text[index]) == std::string_view::npos) {
            return std::nullopt;
        }
        // True for empty text, a separator at either end and two in a row: in "10--99" the second
        // "-" is met at index 3, where the next run was to start.
        if (index == start) {
            return std::nullopt;  // an empty part
        }
        runs.push_back(text.substr(start, index - start));
        start = index + 1;
    }
    return runs;
}

// Callers limit the length first, to four digits at most, so the value stays far inside int.
int NumberOf(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Narrows without a check, so the range test has to come first.
std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value);
}

Registers Function(std::uint8_t function) {
    Registers in;
    platform::SetHighByte(in.ax, function);
    return in;
}

std::string CurrentDateLine(platform::Interrupts& interrupts) {
    const Registers out = interrupts.Call(platform::kDosInterrupt, Function(kDosGetDate));
    // AL counts weekdays from Sunday as 0. The remainder below keeps any other value inside the
    // table.
    const std::uint8_t weekday = platform::LowByte(out.ax);
    char text[48];
    std::snprintf(text, sizeof text, "Current date is %s %02u-%02u-%04u",
                  std::string(kWeekdays[weekday % kWeekdays.size()]).c_str(),
                  platform::HighByte(out.dx), platform::LowByte(out.dx), out.cx);
    return text;
}

std::string CurrentTimeLine(platform::Interrupts& interrupts) {
    const Registers out = interrupts.Call(platform::kDosInterrupt, Function(kDosGetTime));
    char text[48];
    // The hour is padded with a blank and the other parts with a zero, as in " 9:05:07.03".
    std::snprintf(text, sizeof text, "Current time is %2u:%02u:%02u.%02u",
                  platform::HighByte(out.cx), platform::LowByte(out.cx), platform::HighByte(out.dx),
                  platform::LowByte(out.dx));
    return text;
}

bool SetDosDate(platform::Interrupts& interrupts, const DosDate& date) {
    Registers in = Function(kDosSetDate);
    in.cx = date.year;
    // Month in DH and day in DL: March 12 is 0x030C.
    in.dx = platform::MakeWord(date.month, date.day);
    return platform::LowByte(interrupts.Call(platform::kDosInterrupt, in).ax) == kDosSetAccepted;
}

bool SetDosTime(platform::Interrupts& interrupts, const DosTime& time) {
    Registers in = Function(kDosSetTime);
    in.cx = platform::MakeWord(time.hours, time.minutes);
    in.dx = platform::MakeWord(time.seconds, time.hundredths);
    return platform::LowByte(interrupts.Call(platform::kDosInterrupt, in).ax) == kDosSetAccepted;
}

// What the two commands differ in.
struct ClockCommand {
    std::string_view question;
    std::string_view refusal;
    // Sets DOS from the typed text; false when the text is no value DOS takes.
    bool (*apply)(platform::Interrupts&, std::string_view);
};

// Unreadable text stops at the first test and never reaches DOS. The caller sees the same false
// for both kinds of failure.
bool ApplyDate(platform::Interrupts& interrupts, std::string_view text) {
    const auto date = ParseTypedDate(text);
    return date && SetDosDate(interrupts, *date);
}

bool ApplyTime(platform::Interrupts& interrupts, std::string_view text) {
    const auto time = ParseTypedTime(text);
    return time && SetDosTime(interrupts, *time);
}

constexpr ClockCommand kDateCommand{"Enter new date (mm-dd-yy): ", "Invalid date", ApplyDate};
constexpr ClockCommand kTimeCommand{"Enter new time: ", "Invalid time", ApplyTime};

// Returns 0 on both ways out, an accepted value or an empty line. A refused value never ends the
// command.
int RunClockCommand(const ClockCommand& command, std::string_view currentLine,
                    platform::Interrupts& interrupts, platform::Keyboard& keyboard,
                    platform::Screen& screen, std::string_view arguments) {
    std::string_view given = TrimBlanks(arguments);
    if (!given.empty()) {
        if (command.apply(interrupts, given)) {
            return 0;
        }
        screen.Print(command.refusal, true);
    } else {
        screen.Print(currentLine, true);
    }
    for (;;) {
        screen.Print(command.question, false);
        const std::string typed = ReadTypedLine(keyboard, screen);
        // This view points into `typed`, which lives for one round only, so it is used up before
        // the next question.
        given = TrimBlanks(typed);
        if (given.empty() || command.apply(interrupts, given)) {
            return 0;
        }
        screen.Print(command.refusal, true);
    }
}

}  // namespace

std::optional<DosDate> ParseTypedDate(std::string_view text) {
    const auto runs = DigitRuns(TrimBlanks(text), "-/.");
    if (!runs || runs->size() != 3) {
        return std::nullopt;
    }
    const auto& parts = *runs;
    // Lengths are tested, not values, so a three-digit year such as "199" is refused.
    if (parts[0].size() > 2 || parts[1].size() > 2 ||
        (parts[2].size() > 2 && parts[2].size() != 4)) {
        return std::nullopt;
    }
    const int month = NumberOf(parts[0]);
    const int day = NumberOf(parts[1]);
    int year = NumberOf(parts[2]);
    // The number of digits decides whether a century is added: "5" becomes 2005 and "80" becomes
    // 1980, while "1979" is kept as typed and left to DOS.
    if (parts[2].size() <= 2) {
        year += year >= kFirstCenturyNineteenYear ? 1900 : 2000;
    }
    if (month < 1 || month > kMaxMonth || day < 1 || day > kMaxDay) {
        return std::nullopt;
    }
    return DosDate{static_cast<std::uint16_t>(year), Byte(month), Byte(day)};
}

std::optional<DosTime> ParseTypedTime(std::string_view text) {
    text = TrimBlanks(text);
    // Empty stands for 24-hour time, false for a closing "a" and true for a closing "p".
    std::optional<bool> afternoon;
    if (!text.empty() &&
        (text.back() == 'a' || text.back() == 'A' || text.back() == 'p' || text.back() == 'P')) {
        afternoon = text.back() == 'p' || text.back() == 'P';
        // Trimming again allows a blank before the letter, as in "1:15 P".
        text = TrimBlanks(text.substr(0, text.size() - 1));
    }
    const auto runs = DigitRuns(text, ":.");
    if (!runs || runs->empty() || runs->size() > 4) {
        return std::nullopt;
    }
    // Parts that are not typed stay zero: "7:5" is 07:05:00.00.
    std::array<int, 4> values{};
    for (std::size_t index = 0; index < runs->size(); ++index) {
        if ((*runs)[index].size() > 2) {
            return std::nullopt;
        }
        values[index] = NumberOf((*runs)[index]);
    }
    if (afternoon) {
        // Must come before the remainder below, which would turn "13p" into a valid 13.
        if (values[0] < 1 || values[0] > kHalfDayHours) {
            return std::nullopt;
        }
        // Twelve counts as zero here: 12:00a gives 0 + 0 = 0, 12:30p gives 0 + 12 = 12 and 1:15p
        // gives 1 + 12 = 13.
        values[0] = values[0] % kHalfDayHours + (*afternoon ? kHalfDayHours : 0);
    }
    // Upper limits are enough, since digit runs carry no sign.
    if (values[0] > kMaxHours || values[1] > kMaxMinutesOrSeconds ||
        values[2] > kMaxMinutesOrSeconds || values[3] > kMaxHundredths) {
        return std::nullopt;
    }
    return DosTime{Byte(values[0]), Byte(values[1]), Byte(values[2]), Byte(values[3])};
}

int RunDateCommand(platform::Interrupts& interrupts, platform::Keyboard& keyboard,
                   platform::Screen& screen, std::string_view arguments) {
    // DOS is asked for the date only when it will be shown. The temporary string lives until the
    // call returns, so the view passed on stays valid throughout the loop.
    return RunClockCommand(kDateCommand,
                           TrimBlanks(arguments).empty() ? CurrentDateLine(interrupts) : "",
                           interrupts, keyboard, screen, arguments);
}

int RunTimeCommand(platform::Interrupts& interrupts, platform::Keyboard& keyboard,
                   platform::Screen& screen, std::string_view arguments) {
    return RunClockCommand(kTimeCommand,
                           TrimBlanks(arguments).empty() ? CurrentTimeLine(interrupts) : "",
                           interrupts, keyboard, screen, arguments);
}

}  // namespace horvil::sim
